// The smoke: its sizes, opacity and spawn rate at a desired level, the level's change by the
// manager (with 6.5 where the constructor has 5.5, and the requested level unrounded), no puff
// from a step of no time, the owed time dropped when the manager refuses a puff, grey at
// saturation 0, and a puff's fading, growth to its cap and wander.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_fixture.h"
#include "eye_candy/effect_smoke.h"

namespace {

using ec::SmokeEffect;
using ec::SmokeParticle;

class Smoke : public ec_test::EffectKindTest {
 protected:
  SmokeEffect* make(uint16_t level, float hue = 0.0f, float saturation = 1.0f, float scale = 1.0f) {
    ec_manager.last_forced_LOD = level;
    handle = ec_add_smoke_effect(level, 1.0f, 2.0f, 0.0f, hue, saturation, scale);
    EXPECT_NE(handle, nullptr);
    return handle ? static_cast<SmokeEffect*>(handle->effect) : nullptr;
  }
  // Puffs a step of that many microseconds makes.
  static size_t puffs_of_step(SmokeEffect* smoke, ec::Usec usec) {
    const size_t before = smoke->particles.size();
    smoke->step(usec);
    return smoke->particles.size() - before;
  }
  ec_effect_handle* handle = nullptr;
};

TEST_F(Smoke, ScaleOneAtLevelTenMakesFaintPuffsOfItsSizes) {
  SmokeEffect* smoke = make(10);
  ASSERT_NE(smoke, nullptr);
  EXPECT_FLOAT_EQ(smoke->max_size, 13.5f);
  EXPECT_FLOAT_EQ(smoke->size_scalar, 5.0f);
  EXPECT_FLOAT_EQ(smoke->alpha_scalar, static_cast<float>(5.5 / (std::sqrt(10.0) + 1.0)));
  EXPECT_NEAR(smoke->alpha_scalar, 1.32f, 0.005f);
  EXPECT_EQ(smoke->interval, 50000u);
  for (int i = 0; i < 200; ++i) smoke->step(150000);
  ASSERT_EQ(smoke->particles.size(), 200u) << "one puff every 3 x 50,000 microseconds";
  for (SmokeParticle* p : particles_of<SmokeParticle>(smoke)) {
    // 0.05 to 0.15 times 1.3213: about 0.066 to 0.198.
    EXPECT_GE(p->alpha, 0.05f * smoke->alpha_scalar - 1e-6f);
    EXPECT_LT(p->alpha, 0.15f * smoke->alpha_scalar + 1e-6f);
    EXPECT_GE(p->size, 2.5f);
    EXPECT_LT(p->size, 7.5f);
    EXPECT_EQ(p->burn_amount(), 0.0f);
  }
}

struct RateCase {
  uint16_t desired;
  float manager_level;  // passed to set_detail_level; 0: none
  ec::Usec step;
  size_t puffs;
};

class SmokeRate : public Smoke, public testing::WithParamInterface<RateCase> {};

// A puff every max(10 - level, 3) x 500,000 / level microseconds, counted from the first puff
// that each step's owed time pays for at once.
TEST_P(SmokeRate, PuffsComeEveryFewIntervals) {
  const RateCase c = GetParam();
  SmokeEffect* smoke = make(c.desired);
  ASSERT_NE(smoke, nullptr);
  if (c.manager_level > 0.0f) smoke->set_detail_level(c.manager_level);
  EXPECT_EQ(puffs_of_step(smoke, c.step), c.puffs);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SmokeRate,
    testing::Values(RateCase{10, 0.0f, 1000000, 7},     // every 150,000
                    RateCase{10, 6.0f, 1000000, 4},     // every 4 x 83,333
                    RateCase{10, 6.0f, 333332, 1},      // the second puff is owed 333,332 later
                    RateCase{10, 6.0f, 333333, 2},
                    RateCase{1, 0.0f, 9000000, 2},      // level 1 kept by the manager: every 4.5 s
                    RateCase{10, 0.0f, 0, 0}));

TEST_F(Smoke, AStepOfNoTimeMakesNoPuff) {
  SmokeEffect* smoke = make(10);
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(puffs_of_step(smoke, 0), 0u) << "nothing is owed yet";
  EXPECT_EQ(puffs_of_step(smoke, 200000), 2u);
  EXPECT_LE(smoke->count, 0.0f);
  EXPECT_EQ(puffs_of_step(smoke, 0), 0u) << "the last puff paid ahead";
}

// The manager's level changes the look: the level-of-detail change takes the requested level
// itself for the sizes (not the rounded one) and 6.5 for the opacity, where the constructor
// takes 5.5: from 10 down to 6, puffs come larger and denser than a fresh effect's at 6.
TEST_F(Smoke, TheManagersLevelMakesLargerDenserPuffs) {
  SmokeEffect* smoke = make(10);
  ASSERT_NE(smoke, nullptr);
  smoke->set_detail_level(6.0f);
  EXPECT_EQ(smoke->LOD, 6);
  EXPECT_EQ(smoke->interval, 83333u);
  EXPECT_FLOAT_EQ(smoke->size_scalar, 75.0f / 11.0f);
  EXPECT_FLOAT_EQ(smoke->max_size, 270.0f / 16.0f);
  EXPECT_FLOAT_EQ(smoke->alpha_scalar, static_cast<float>(6.5 / (std::sqrt(6.0) + 1.0)));
  SmokeEffect* fresh = make(6);
  EXPECT_GT(smoke->alpha_scalar, fresh->alpha_scalar) << "6.5 against the constructor's 5.5";
  EXPECT_FLOAT_EQ(fresh->alpha_scalar, static_cast<float>(5.5 / (std::sqrt(6.0) + 1.0)));

  // Unrounded: 6.4 gives level 6 but sizes from 6.4.
  smoke->set_detail_level(10.0f);
  EXPECT_EQ(smoke->LOD, 10);
  smoke->set_detail_level(6.4f);
  EXPECT_EQ(smoke->LOD, 6);
  EXPECT_FLOAT_EQ(smoke->size_scalar, 75.0f / 11.4f);
  EXPECT_FLOAT_EQ(smoke->max_size, 270.0f / 16.4f);
  // Within one of the level nothing changes; never above the desired level.
  smoke->set_detail_level(6.9f);
  EXPECT_FLOAT_EQ(smoke->size_scalar, 75.0f / 11.4f);
  fresh->set_detail_level(10.0f);
  EXPECT_EQ(fresh->LOD, 6);
  EXPECT_EQ(fresh->interval, 83333u);
}

TEST_F(Smoke, ARefusedPuffDropsTheOwedTime) {
  SmokeEffect* smoke = make(10);
  ASSERT_NE(smoke, nullptr);
  ec_manager.max_particles = 0;
  EXPECT_EQ(puffs_of_step(smoke, 3000000), 0u);
  EXPECT_EQ(smoke->count, 0.0f);
  ec_manager.max_particles = 15000;
  EXPECT_EQ(puffs_of_step(smoke, 0), 0u) << "no burst of the twenty puffs once owed";
  EXPECT_EQ(puffs_of_step(smoke, 1), 1u);
}

TEST_F(Smoke, SaturationZeroIsGreyWhateverTheHue) {
  SmokeEffect* smoke = make(10, 0.4f, 0.0f);
  ASSERT_NE(smoke, nullptr);
  for (int i = 0; i < 50; ++i) smoke->step(150000);
  ASSERT_EQ(smoke->particles.size(), 50u);
  for (const SmokeParticle* p : particles_of<SmokeParticle>(smoke)) {
    EXPECT_FLOAT_EQ(p->color[0], p->color[1]);
    EXPECT_FLOAT_EQ(p->color[1], p->color[2]);
    // Value (0.15 U)^2 + (0.6 U)^2 + 0.15: dark grey to a middle grey.
    EXPECT_GE(p->color[0], 0.15f);
    EXPECT_LE(p->color[0], 0.15f + 0.0225f + 0.36f);
  }
}

TEST_F(Smoke, APuffFadesGrowsToItsCapAndWanders) {
  SmokeEffect* smoke = make(10);
  ASSERT_NE(smoke, nullptr);
  smoke->step(1);
  ASSERT_EQ(smoke->particles.size(), 1u);
  SmokeParticle* puff = particles_of<SmokeParticle>(smoke).front();
  puff->alpha = 0.1f;
  const float size = puff->size;
  const ec::Vec3 velocity = puff->velocity;
  ASSERT_TRUE(puff->step(1000000));
  // About 0.0116 of alpha a second at root scale 1.
  EXPECT_NEAR(puff->alpha, 0.1f - (1.0f - std::exp2(-1.0f / 60.0f)), 1e-6f);
  EXPECT_NEAR(puff->size, std::min(13.5f, size * (0.75f + 0.25f * std::exp2(1.0f / 1.5f))), 1e-4f);
  // The wander adds 0.00002 x sqrt(usec) to the velocity.
  EXPECT_NEAR((puff->velocity - velocity).magnitude(), 0.02f, 1e-5f);
  puff->alpha = 1.0f;
  for (int i = 0; i < 30; ++i) puff->step(1000000);
  EXPECT_FLOAT_EQ(puff->size, 13.5f);
  // A faint puff lives a few seconds more; below 0.006 it goes.
  puff->alpha = 0.0065f;
  EXPECT_FALSE(puff->step(100000));
}

TEST_F(Smoke, RecallTakesEveryPuffAtTheNextStep) {
  SmokeEffect* smoke = make(10);
  ASSERT_NE(smoke, nullptr);
  smoke->step(1000000);
  ASSERT_FALSE(smoke->particles.empty());
  ec_recall_effect(handle);
  for (SmokeParticle* p : particles_of<SmokeParticle>(smoke)) EXPECT_FALSE(p->step(1000));
  EXPECT_TRUE(smoke->step(1000)) << "the effect waits for its puffs";
  EXPECT_EQ(puffs_of_step(smoke, 1000000), 0u);
}

}  // namespace
