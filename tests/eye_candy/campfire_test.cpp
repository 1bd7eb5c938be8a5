// The campfire: twenty glow particles that nothing but recall takes, at most 100 particles per
// level of detail, the alpha of new flames and smoke by level, grey at saturation 0, and the
// smoke pushed around an object standing over the fire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effect_fixture.h"
#include "eye_candy/effect_campfire.h"
#include "eye_candy/obstructions.h"

namespace {

using ec::CampfireBigParticle;
using ec::CampfireEffect;
using ec::CampfireParticle;

constexpr ec::Usec LONG_STEP = 1000000000;

class Campfire : public ec_test::EffectKindTest {
 protected:
  CampfireEffect* make(uint16_t level, float hue = 0.0f, float saturation = 1.0f, float scale = 1.0f) {
    ec_manager.last_forced_LOD = level;
    handle = ec_add_campfire_effect(level, 1.0f, 2.0f, 0.0f, hue, saturation, scale);
    EXPECT_NE(handle, nullptr);
    return static_cast<CampfireEffect*>(handle->effect);
  }
  ec_effect_handle* handle = nullptr;
};

struct LevelCase {
  uint16_t level;
};

class CampfireLevels : public Campfire, public testing::WithParamInterface<LevelCase> {};

TEST_P(CampfireLevels, TwentyGlowThenAtMostHundredPerLevel) {
  const uint16_t level = GetParam().level;
  CampfireEffect* fire = make(level);
  EXPECT_EQ(fire->particles.size(), 20u);
  EXPECT_EQ(particles_of<CampfireBigParticle>(fire).size(), 20u);
  for (int i = 0; i < 5; ++i) fire->step(LONG_STEP);
  EXPECT_EQ(fire->particles.size(), 100u * level);
  EXPECT_EQ(particles_of<CampfireBigParticle>(fire).size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Levels, CampfireLevels, testing::Values(LevelCase{10}, LevelCase{1}));

struct AlphaCase {
  uint16_t level;
  uint16_t state;
  float lowest, highest;
};

class CampfireAlpha : public Campfire, public testing::WithParamInterface<AlphaCase> {};

TEST_P(CampfireAlpha, NewParticleStartsWithinItsBand) {
  const AlphaCase c = GetParam();
  CampfireEffect* fire = make(c.level);
  for (int i = 0; i < 400; ++i) {
    CampfireParticle p(fire, &fire->flame_mover, ec::Vec3(), ec::Vec3(0.0f, 0.2f, 0.0f), c.state, 0.0f, 1.0f,
                       fire->scaled_size, fire->root_size, c.level);
    ASSERT_GE(p.alpha, c.lowest);
    ASSERT_LE(p.alpha, c.highest);
    fire->particles.erase(&p);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, CampfireAlpha,
    testing::Values(AlphaCase{10, CampfireParticle::FLAME, 0.5f, 1.0f},
                    // 0.65 to 1.15 at level 1, brought below 1 by steps of x 0.7.
                    AlphaCase{1, CampfireParticle::FLAME, 0.65f * 0.7f, 1.0f},
                    AlphaCase{10, CampfireParticle::SMOKE, 0.0f, 0.3f + 1e-6f}));

TEST_F(Campfire, SaturationZeroIsGrey) {
  CampfireEffect* fire = make(10, 0.4f, 0.0f);
  fire->step(LONG_STEP);
  for (const auto& entry : fire->particles) {
    const float* c = entry.first->color;
    EXPECT_FLOAT_EQ(c[0], c[1]);
    EXPECT_FLOAT_EQ(c[1], c[2]);
    if (entry.first->state == CampfireParticle::SMOKE && !dynamic_cast<CampfireBigParticle*>(entry.first))
      EXPECT_LE(c[0], 0.2f);
  }
}

// The flames', cores' and smoke's fades hold to their rates whatever the lengths of the steps
// and the levels the particles were made at, in any order: f = (2^(-usec / (3 s - 0.2 s x
// level)))^2 sets the alpha's factor of each sort, the sideways slowing of flames and cores,
// and the growth. (Particles that ask with the same length and level share f: one kept from
// another length or level would show here.)
TEST_F(Campfire, FadesFollowEachStepsLengthAndTheLevelAtBirth) {
  CampfireEffect* fine = make(10);
  fine->step(LONG_STEP);
  CampfireEffect* coarse = make(3);
  coarse->step(LONG_STEP);
  const auto fine_flames = particles_of<CampfireParticle>(fine);
  const auto coarse_flames = particles_of<CampfireParticle>(coarse);
  std::vector<CampfireParticle*> flames;  // the two fires' in turn: the level changes each time
  for (size_t i = 0; i < std::max(fine_flames.size(), coarse_flames.size()); ++i) {
    if (i < fine_flames.size()) flames.push_back(fine_flames[i]);
    if (i < coarse_flames.size()) flames.push_back(coarse_flames[i]);
  }
  ASSERT_GT(coarse_flames.size(), 2u);
  size_t stepped = 0;
  for (const ec::Usec usec : {25000u, 100000u, 25000u, 7u, 400000u}) {
    for (CampfireParticle* p : flames) {
      if (p->alpha < 0.12f - 0.01f * p->level) continue;
      const double half = std::exp2(-static_cast<double>(usec) / (3000000.0 - 200000.0 * p->level));
      const auto f = static_cast<float>(half * half);
      const float factor = p->state == CampfireParticle::FLAME  ? 0.4f + 0.6f * f * f
                           : p->state == CampfireParticle::CORE ? f
                                                                : 0.55f + 0.45f * f;
      const float alpha = p->alpha * factor;
      const float vx = p->state == CampfireParticle::SMOKE ? p->velocity.x : p->velocity.x * f;
      const float size = std::min(p->size_cap, 0.7f * p->size + 0.3f * p->size / f);
      ASSERT_TRUE(p->step(usec));
      EXPECT_EQ(p->alpha, alpha) << "level " << p->level << ", a step of " << usec << " us";
      EXPECT_EQ(p->velocity.x, vx);
      EXPECT_EQ(p->size, size);
      ++stepped;
    }
  }
  EXPECT_GT(stepped, flames.size());
}

TEST_F(Campfire, GlowGoesOnlyOnRecall) {
  CampfireEffect* fire = make(10);
  for (const CampfireBigParticle* glow : particles_of<CampfireBigParticle>(fire)) {
    EXPECT_FALSE(const_cast<CampfireBigParticle*>(glow)->removable());
  }
  ec_manager.framerate = 100.0f;
  ec_manager.time_diff = 50000;
  for (int i = 0; i < 100; ++i) {
    now += 50000;
    ec_manager.advance();
  }
  EXPECT_EQ(particles_of<CampfireBigParticle>(fire).size(), 20u);
  ec_recall_effect(handle);
  ec_manager.advance();
  EXPECT_TRUE(fire->particles.empty());
}

// The flames and smoke of a fire under a chimney are pushed out of the chimney's box: the push
// grows with the depth, so some still enter, but clearly fewer than when the box does not
// obstruct.
class CampfireChimney : public Campfire {
 protected:
  // Particle sightings inside a box over the fire, over three seconds of steps.
  int sightings_inside(bool obstructing) {
    srand(1234);
    CampfireEffect* fire = make(10);
    EXPECT_EQ(fire->obstructions, &ec_fire_obstructions);
    // A box from 0.3 to 1.5 above the fire, 0.6 on each side of it.
    ec::Vec3 centre(1.0f, 0.9f, -2.0f);
    float turn[12] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    ec::BoxObstruction box(ec::Vec3(-0.6f, -0.6f, -0.6f), ec::Vec3(0.6f, 0.6f, 0.6f), &centre, 3.0f, &turn[0],
                           &turn[1], &turn[2], &turn[3], &turn[4], &turn[5], &turn[6], &turn[7], &turn[8],
                           &turn[9], &turn[10], &turn[11]);
    if (obstructing) ec_fire_obstructions.push_back(&box);
    ec_manager.framerate = 100.0f;
    ec_manager.time_diff = 20000;
    int inside = 0;
    for (int i = 0; i < 150; ++i) {
      now += 20000;
      ec_manager.advance();
      for (const CampfireParticle* p : particles_of<CampfireParticle>(fire)) {
        const ec::Vec3 d = p->pos - centre;
        if (std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) < 0.5f) ++inside;
      }
    }
    ec_fire_obstructions.clear();
    ec_recall_effect(handle);
    ec_manager.advance();
    ec_manager.advance();
    return inside;
  }
};

TEST_F(CampfireChimney, ParticlesArePushedOutOfTheBoxOverTheFire) {
  const int free_inside = sightings_inside(false);
  const int pushed_inside = sightings_inside(true);
  ASSERT_GT(free_inside, 1000);
  EXPECT_LT(pushed_inside * 4, free_inside * 3) << pushed_inside << " of " << free_inside;
}

}  // namespace
