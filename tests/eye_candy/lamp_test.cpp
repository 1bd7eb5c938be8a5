// The lamp: its glow and flame counts by level of detail, the glow's bounds (also when the
// manager refuses particles), halo or none, white at saturation 0, recall within one step,
// and the tick's halo refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "effect_fixture.h"
#include "eye_candy/effect_lamp.h"

namespace {

using ec::LampBigParticle;
using ec::LampEffect;
using ec::LampFlareParticle;
using ec::LampParticle;

// A step so long that every refill pass goes on (U^p falls to the floor).
constexpr ec::Usec LONG_STEP = 1000000000;

class Lamp : public ec_test::EffectKindTest {
 protected:
  LampEffect* make(uint16_t level, float hue = 0.0f, float saturation = 1.0f, float scale = 1.0f) {
    ec_manager.last_forced_LOD = level;
    handle = ec_add_lamp_effect(level, 1.0f, 2.0f, 0.0f, hue, saturation, scale);
    EXPECT_NE(handle, nullptr);
    return static_cast<LampEffect*>(handle->effect);
  }
  // The lamp's count of glow particles is the number it holds.
  static void expect_glow_counted(const LampEffect* lamp) {
    EXPECT_EQ(lamp->glow_count, static_cast<int>(particles_of<LampBigParticle>(lamp).size()));
    EXPECT_GE(lamp->glow_count, 0);
  }
  ec_effect_handle* handle = nullptr;
};

struct LevelCase {
  uint16_t level;
  int first_glow;  // ceil(level / 2)
};

class LampLevels : public Lamp, public testing::WithParamInterface<LevelCase> {};

TEST_P(LampLevels, FirstGlowThenFlamesToFifteenAndGlowToSevenPerLevel) {
  const LevelCase c = GetParam();
  LampEffect* lamp = make(c.level);
  EXPECT_EQ(lamp->glow_count, c.first_glow);
  expect_glow_counted(lamp);
  ASSERT_TRUE(lamp->step(LONG_STEP));
  // Flames stop at 15 L particles in all; the glow refill after them goes to 7 L.
  EXPECT_EQ(lamp->glow_count, 7 * c.level);
  EXPECT_EQ(particles_of<LampParticle>(lamp).size(), static_cast<size_t>(15 * c.level - c.first_glow));
  expect_glow_counted(lamp);
}

INSTANTIATE_TEST_SUITE_P(Levels, LampLevels, testing::Values(LevelCase{10, 5}, LevelCase{7, 4}, LevelCase{1, 1}));

TEST_F(Lamp, ShortFirstStepBringsGlowToFourPerLevel) {
  LampEffect* lamp = make(10);
  ASSERT_TRUE(lamp->step(1000));
  EXPECT_GE(lamp->glow_count, 40);
  EXPECT_LE(lamp->glow_count, 70);
  expect_glow_counted(lamp);
}

// The glow particles fade in one to two seconds; while the manager runs the lamp, the refill
// keeps at most 7 L of them, and every step of the lamp brings them back to at least 4 L.
TEST_F(Lamp, GlowStaysBetweenFourAndSevenPerLevelAsParticlesDie) {
  LampEffect* lamp = make(10);
  ec_manager.framerate = 100.0f;
  int lowest = 70;
  for (int i = 0; i < 200; ++i) {
    now += 50000;
    ec_manager.time_diff = 50000;
    ec_manager.advance();
    ASSERT_LE(lamp->glow_count, 70) << "step " << i;
    expect_glow_counted(lamp);
    lowest = std::min(lowest, lamp->glow_count);
    lamp->step(1);
    ASSERT_GE(lamp->glow_count, 40) << "step " << i;
  }
  // Glow particles did die on the way.
  EXPECT_LT(lowest, 70);
}

// At the manager's cap the refused glow particle is deleted at once; its destructor used to
// lower a count that was never raised for it, until the count went negative and the refill
// made glow without end.
TEST_F(Lamp, RefusedGlowIsNeverCounted) {
  ec_manager.set_thresholds(3, 15.0f, 45.0f);
  LampEffect* lamp = make(10);
  EXPECT_EQ(lamp->glow_count, 3);
  expect_glow_counted(lamp);
  lamp->step(LONG_STEP);
  EXPECT_EQ(lamp->glow_count, 3);
  expect_glow_counted(lamp);
  ec_manager.set_thresholds(0, 15.0f, 45.0f);
  ec_manager.time_diff = 50000;
  for (int i = 0; i < 60; ++i) {
    now += 50000;
    ec_manager.advance();
    expect_glow_counted(lamp);
  }
}

TEST_F(Lamp, HaloOnlyWithOptionAndSmallerFlamesThen) {
  LampEffect* plain = make(10, 0.0f, 1.0f, 2.0f);
  EXPECT_FALSE(plain->halo);
  EXPECT_FLOAT_EQ(plain->flame_scale, 2.5f);
  EXPECT_TRUE(particles_of<LampFlareParticle>(plain).empty());

  use_lamp_halo = 1;
  LampEffect* haloed = make(10, 0.0f, 1.0f, 2.0f);
  EXPECT_TRUE(haloed->halo);
  EXPECT_FLOAT_EQ(haloed->flame_scale, 2.0f);
  const auto halos = particles_of<LampFlareParticle>(haloed);
  ASSERT_EQ(halos.size(), 1u);
  EXPECT_FALSE(halos[0]->removable());
  EXPECT_FLOAT_EQ(halos[0]->size, 9.5f * 0.65f * std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(halos[0]->pos.y, handle->position.y + 0.15f * std::sqrt(2.0f));
}

TEST_F(Lamp, SaturationZeroIsWhite) {
  LampEffect* lamp = make(10, 0.3f, 0.0f);
  lamp->step(LONG_STEP);
  for (const auto& entry : lamp->particles) {
    if (dynamic_cast<LampFlareParticle*>(entry.first)) continue;
    for (float c : entry.first->color) EXPECT_FLOAT_EQ(c, 1.0f);
  }
}

TEST_F(Lamp, FlamesFollowHueGlowKeepsOrange) {
  LampEffect* lamp = make(10, 0.6f, 1.0f);
  lamp->step(LONG_STEP);
  for (const LampParticle* flame : particles_of<LampParticle>(lamp)) EXPECT_GT(flame->color[2], flame->color[0]);
  for (const LampBigParticle* glow : particles_of<LampBigParticle>(lamp)) {
    EXPECT_FLOAT_EQ(glow->color[0], 1.0f);
    EXPECT_GT(glow->color[0], glow->color[2]);
    EXPECT_GT(glow->alpha, 0.25f);
    EXPECT_LT(glow->alpha, 0.4f);
  }
}

// Each fade holds to its rate whatever the lengths of the steps and the levels the particles
// were made at, in any order: a flame's alpha halves every 0.4 s, and a glow particle loses
// 1 - 2^(-level x usec / 32 s) of alpha a step. (Particles that ask with the same length and
// level share the factor: one kept from another length or level would show here.)
TEST_F(Lamp, FadesFollowEachStepsLengthAndTheLevelAtBirth) {
  LampEffect* fine = make(10);
  fine->step(LONG_STEP);
  LampEffect* coarse = make(4);
  coarse->step(LONG_STEP);
  // The two lamps' particles taken in turn, so that the level changes from one to the next.
  std::vector<LampParticle*> flames;
  std::vector<LampBigParticle*> glows;
  const auto fine_flames = particles_of<LampParticle>(fine), coarse_flames = particles_of<LampParticle>(coarse);
  const auto fine_glows = particles_of<LampBigParticle>(fine), coarse_glows = particles_of<LampBigParticle>(coarse);
  for (size_t i = 0; i < std::max(fine_flames.size(), coarse_flames.size()); ++i) {
    if (i < fine_flames.size()) flames.push_back(fine_flames[i]);
    if (i < coarse_flames.size()) flames.push_back(coarse_flames[i]);
  }
  for (size_t i = 0; i < std::max(fine_glows.size(), coarse_glows.size()); ++i) {
    if (i < fine_glows.size()) glows.push_back(fine_glows[i]);
    if (i < coarse_glows.size()) glows.push_back(coarse_glows[i]);
  }
  ASSERT_FALSE(flames.empty());
  ASSERT_GT(glows.size(), 2u);
  size_t stepped = 0;
  for (const ec::Usec usec : {25000u, 100000u, 25000u, 7u, 400000u}) {
    for (LampParticle* flame : flames) {
      if (flame->alpha < 0.02f) continue;
      const auto expected = static_cast<float>(flame->alpha * std::exp2(-static_cast<double>(usec) / 400000.0));
      ASSERT_TRUE(flame->step(usec));
      EXPECT_EQ(flame->alpha, expected) << "a step of " << usec << " us";
      ++stepped;
    }
    for (LampBigParticle* glow : glows) {
      if (glow->alpha < 0.03f) continue;
      const auto expected = static_cast<float>(
          glow->alpha - (1.0 - std::exp2(-static_cast<double>(glow->level) * static_cast<double>(usec) / 32000000.0)));
      EXPECT_EQ(glow->step(usec), expected >= 0.03f);
      EXPECT_EQ(glow->alpha, expected) << "level " << glow->level << ", a step of " << usec << " us";
      ++stepped;
    }
  }
  EXPECT_GT(stepped, flames.size() + glows.size());
}

TEST_F(Lamp, RecalledLampIsGoneWithinOneStep) {
  use_lamp_halo = 1;
  LampEffect* lamp = make(10);
  lamp->step(LONG_STEP);
  ec_recall_effect(handle);
  ec_manager.time_diff = 50000;
  // No thinning, so that the step reaches every particle (one passed over would wait a step).
  ec_manager.framerate = std::numeric_limits<float>::infinity();
  ec_manager.advance();
  EXPECT_TRUE(lamp->particles.empty());
  ec_manager.advance();
  EXPECT_TRUE(handle->dead);
}

// Switching the halo on replaces every lamp of your cluster at the next tick: the old one is
// recalled and a new one of the same place, level, colour and scale takes the halo. (The
// replacement used to take hue 0 and saturation 1 whatever the old lamp's colour.)
TEST_F(Lamp, HaloToggleReplacesLampKeepingItsColour) {
  ec_manager.last_forced_LOD = 7;
  ec_effect_handle* old = ec_add_lamp_effect(7, 4.0f, 5.0f, 0.25f, 0.6f, 0.3f, 1.6f);
  ASSERT_NE(old, nullptr);
  auto* old_lamp = static_cast<LampEffect*>(old->effect);
  const size_t handles = references.size();
  use_lamp_halo = 1;
  ec_update_effects();
  EXPECT_TRUE(old_lamp->recall || old->dead);
  ASSERT_EQ(references.size(), handles + 1);
  ec_effect_handle* fresh = references.back().get();
  auto* lamp = static_cast<LampEffect*>(fresh->effect);
  EXPECT_TRUE(lamp->halo);
  EXPECT_FLOAT_EQ(lamp->hue, 0.6f);
  EXPECT_FLOAT_EQ(lamp->saturation, 0.3f);
  EXPECT_FLOAT_EQ(lamp->scale, 1.6f);
  EXPECT_EQ(lamp->desired_LOD, 7);
  EXPECT_EQ(fresh->position.x, 4.0f);
  EXPECT_EQ(fresh->position.y, 0.25f);
  EXPECT_EQ(fresh->position.z, -5.0f);
  // Once replaced, the next tick leaves it be.
  now += 100000;
  ec_update_effects();
  EXPECT_EQ(references.back().get(), fresh);
  EXPECT_FALSE(lamp->recall);
}

}  // namespace
