// The fountain: its drop sizes and spawn interval at a desired level, a drop every
// max(3, 10 - level) intervals, the owed time dropped when the manager refuses a drop, the
// base flag's faint burning drops, the level's change by the manager (with the requested level
// itself and 6 where the constructor has 4.5), and a drop that falls through the surface
// splashing in that same step.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_fixture.h"
#include "eye_candy/effect_fountain.h"

namespace {

using ec::FountainEffect;
using ec::FountainParticle;

constexpr float ELEVATION = 0.4f;

class Fountain : public ec_test::EffectKindTest {
 protected:
  FountainEffect* make(uint16_t level, int base = 0, float saturation = 1.0f, float scale = 1.0f) {
    ec_manager.last_forced_LOD = level;
    handle = ec_add_fountain_effect(base, level, 1.0f, 2.0f, 1.2f, 0.0f, saturation, ELEVATION, scale);
    EXPECT_NE(handle, nullptr);
    return handle ? static_cast<FountainEffect*>(handle->effect) : nullptr;
  }
  static size_t drops_of_step(FountainEffect* fountain, ec::Usec usec) {
    const size_t before = fountain->particles.size();
    fountain->step(usec);
    return fountain->particles.size() - before;
  }
  ec_effect_handle* handle = nullptr;
};

TEST_F(Fountain, ScaleOneAtLevelTenDropsEveryFourAndAHalfMilliseconds) {
  FountainEffect* fountain = make(10);
  ASSERT_NE(fountain, nullptr);
  EXPECT_FLOAT_EQ(fountain->drop_size_cap, 13.5f);
  EXPECT_FLOAT_EQ(fountain->drop_size_base, 0.3f);
  EXPECT_EQ(fountain->spawn_interval, 1500u);
  EXPECT_FLOAT_EQ(fountain->splash_height, ELEVATION + 0.1f);
  EXPECT_TRUE(fountain->particles.empty()) << "the constructor makes none";
  EXPECT_EQ(drops_of_step(fountain, 45000), 10u);
  EXPECT_EQ(drops_of_step(fountain, 0), 0u);
  EXPECT_EQ(drops_of_step(fountain, 4500), 1u);
  for (const FountainParticle* p : particles_of<FountainParticle>(fountain)) {
    EXPECT_EQ(p->state, FountainParticle::FLYING);
    EXPECT_FLOAT_EQ(p->velocity.y, 1.2f);
    const float sideways = std::hypot(p->velocity.x, p->velocity.z);
    EXPECT_GE(sideways, 0.15f - 1e-5f);
    EXPECT_LT(sideways, 0.25f + 1e-5f);
    EXPECT_GE(p->size, 0.15f - 1e-6f);
    EXPECT_LT(p->size, 1.65f + 1e-6f);
  }
}

struct RateCase {
  uint16_t level;  // desired, and the manager's
  ec::Usec step;
  size_t drops;
};

class FountainRate : public Fountain, public testing::WithParamInterface<RateCase> {};

TEST_P(FountainRate, DropsComeEveryFewIntervals) {
  const RateCase c = GetParam();
  FountainEffect* fountain = make(c.level);
  ASSERT_NE(fountain, nullptr);
  EXPECT_EQ(drops_of_step(fountain, c.step), c.drops);
}

INSTANTIATE_TEST_SUITE_P(Levels, FountainRate,
                         testing::Values(RateCase{10, 100000, 23},  // every 3 x 1,500
                                         RateCase{5, 150000, 10},   // every 5 x 3,000
                                         RateCase{6, 100000, 10},   // every 4 x 2,500
                                         RateCase{1, 135000, 1}));  // every 9 x 15,000

TEST_F(Fountain, ARefusedDropDropsTheOwedTime) {
  FountainEffect* fountain = make(10);
  ASSERT_NE(fountain, nullptr);
  ec_manager.max_particles = 0;
  EXPECT_EQ(drops_of_step(fountain, 1000000), 0u);
  EXPECT_EQ(fountain->spawn_time, 0.0f);
  ec_manager.max_particles = 15000;
  EXPECT_EQ(drops_of_step(fountain, 0), 0u) << "no burst of the drops once owed";
  EXPECT_EQ(drops_of_step(fountain, 1), 1u);
}

// The same random numbers make the same drop but for the base flag: nine times fainter (below
// the cap at 1) and burning. Saturation 0 gives a grey of 0.85 doubled.
TEST_F(Fountain, TheBaseFlagMakesFaintBurningDrops) {
  FountainEffect* fountain = make(10, 0, 0.0f);
  ASSERT_NE(fountain, nullptr);
  for (int i = 0; i < 50; ++i) {
    const unsigned seed = 500 + static_cast<unsigned>(i);
    srand(seed);
    FountainParticle plain(fountain, &fountain->mover, ec::Vec3(), ec::Vec3(), false, 0.0f, 0.0f, 0.5f, 1.0f,
                           13.5f, 0.3f);
    srand(seed);
    FountainParticle faint(fountain, &fountain->mover, ec::Vec3(), ec::Vec3(), true, 0.0f, 0.0f, 0.5f, 1.0f,
                           13.5f, 0.3f);
    ASSERT_FLOAT_EQ(plain.size, faint.size);
    ASSERT_FLOAT_EQ(std::min(1.0f, 3.5f / plain.size), plain.alpha);
    ASSERT_FLOAT_EQ(std::min(1.0f, 3.5f / plain.size / 9.0f), faint.alpha);
    EXPECT_EQ(plain.burn_amount(), 0.0f);
    EXPECT_EQ(faint.burn_amount(), 1.0f);
    for (float c : plain.color) ASSERT_FLOAT_EQ(c, 1.7f);
    fountain->particles.erase(&plain);
    fountain->particles.erase(&faint);
  }
}

// The manager's level: R itself for the sizes and 6 for the base, where the constructor has
// the desired level and 4.5; the interval from the new, rounded level.
TEST_F(Fountain, TheManagersLevelResizesTheDropsFromTheRequestedLevel) {
  ec_manager.last_forced_LOD = 7;
  handle = ec_add_fountain_effect(0, 10, 1.0f, 2.0f, 1.2f, 0.0f, 1.0f, ELEVATION, 1.0f);
  ASSERT_NE(handle, nullptr);
  auto* fountain = static_cast<FountainEffect*>(handle->effect);
  EXPECT_EQ(fountain->LOD, 7);
  EXPECT_FLOAT_EQ(fountain->drop_size_base, 0.3f) << "4.5 / (10 + 5)";
  fountain->set_detail_level(9.6f);
  EXPECT_EQ(fountain->LOD, 10);
  EXPECT_FLOAT_EQ(fountain->drop_size_cap, static_cast<float>(270.0 / (9.6f + 10.0)));
  EXPECT_FLOAT_EQ(fountain->drop_size_base, static_cast<float>(6.0 / (9.6f + 5.0)));
  EXPECT_EQ(fountain->spawn_interval, 1500u);
  // Within one of the level nothing changes; a lower level never exceeds the desired one.
  fountain->set_detail_level(9.2f);
  EXPECT_FLOAT_EQ(fountain->drop_size_base, static_cast<float>(6.0 / (9.6f + 5.0)));
  fountain->set_detail_level(4.0f);
  EXPECT_EQ(fountain->LOD, 4);
  EXPECT_EQ(fountain->spawn_interval, 3750u);
}

TEST_F(Fountain, ADropFallingThroughTheSurfaceSplashesInTheSameStep) {
  FountainEffect* fountain = make(10);
  ASSERT_NE(fountain, nullptr);
  const float surface = fountain->splash_height;
  FountainParticle drop(fountain, &fountain->mover, ec::Vec3(0.0f, surface + 0.01f, 0.0f),
                        ec::Vec3(0.1f, -1.0f, 0.0f), false, 0.0f, 1.0f, surface, 1.0f, 13.5f, 0.3f);
  // The mover first, then the particle's step: the engine's order within one step.
  fountain->mover.advance_particle(&drop, 20000);
  ASSERT_LT(drop.pos.y, surface);
  ASSERT_TRUE(drop.step(20000));
  EXPECT_EQ(drop.state, FountainParticle::SPLASHED);
  EXPECT_EQ(drop.pos.y, surface);
  EXPECT_LE(std::fabs(drop.velocity.y), 0.1f + 1e-6f) << "sideways along the surface";
  // A splash fades with a half-life of 0.2 s and grows, and goes below 0.02.
  drop.alpha = 0.5f;
  const float size = drop.size;
  ASSERT_TRUE(drop.step(200000));
  EXPECT_NEAR(drop.alpha, 0.25f, 1e-6f);
  EXPECT_NEAR(drop.size, size * 1.25f, 1e-5f);
  drop.alpha = 0.019f;
  EXPECT_FALSE(drop.step(1000));
  fountain->particles.erase(&drop);
}

TEST_F(Fountain, ADropFliesAboveTheSurface) {
  FountainEffect* fountain = make(10);
  ASSERT_NE(fountain, nullptr);
  FountainParticle drop(fountain, &fountain->mover, ec::Vec3(0.0f, 2.0f, 0.0f), ec::Vec3(0.0f, 1.0f, 0.0f), false,
                        0.0f, 1.0f, fountain->splash_height, 1.0f, 13.5f, 0.3f);
  drop.alpha = 0.5f;
  ASSERT_TRUE(drop.step(2500000));
  EXPECT_EQ(drop.state, FountainParticle::FLYING);
  EXPECT_NEAR(drop.alpha, 0.25f, 1e-6f) << "a half-life of 2.5 s in flight";
  fountain->particles.erase(&drop);
}

}  // namespace
