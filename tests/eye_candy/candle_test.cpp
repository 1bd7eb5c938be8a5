// The candle: refilled at once to 10 particles per level of detail and by chance up to 20, a
// step of no time only to 10, about one particle in three without burn, sizes and alpha by
// the particle's level, and a particle gone at the step its alpha drops below 0.02.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_fixture.h"
#include "eye_candy/effect_candle.h"

namespace {

using ec::CandleEffect;
using ec::CandleParticle;

class Candle : public ec_test::EffectKindTest {
 protected:
  CandleEffect* make(uint16_t level, float scale = 0.7f) {
    ec_manager.last_forced_LOD = level;
    handle = ec_add_candle_effect(level, 1.0f, 2.0f, 0.5f, 0.0f, 1.0f, scale);
    EXPECT_NE(handle, nullptr);
    return handle ? static_cast<CandleEffect*>(handle->effect) : nullptr;
  }
  ec_effect_handle* handle = nullptr;
};

struct FillCase {
  uint16_t level;
  ec::Usec step;
  size_t least, most;  // particles after the first step
};

class CandleFill : public Candle, public testing::WithParamInterface<FillCase> {};

TEST_P(CandleFill, FirstStepRefillsToTenPerLevelAndAtMostTwenty) {
  const FillCase c = GetParam();
  CandleEffect* candle = make(c.level);
  ASSERT_NE(candle, nullptr);
  EXPECT_TRUE(candle->particles.empty()) << "the constructor makes none";
  candle->step(c.step);
  EXPECT_GE(candle->particles.size(), c.least);
  EXPECT_LE(candle->particles.size(), c.most);
  for (int i = 0; i < 20; ++i) candle->step(c.step);
  EXPECT_LE(candle->particles.size(), 20u * c.level);
}

INSTANTIATE_TEST_SUITE_P(Levels, CandleFill,
                         testing::Values(FillCase{10, 100000, 100, 200},  // a first tick
                                         FillCase{10, 0, 100, 100},       // no time: only the sure ten
                                         FillCase{1, 0, 10, 10},
                                         FillCase{1, 100000, 10, 20}));

TEST_F(Candle, ALongStepFillsToTwentyPerLevel) {
  CandleEffect* candle = make(10);
  ASSERT_NE(candle, nullptr);
  candle->step(1000000);
  EXPECT_GE(candle->particles.size(), 190u) << "the chance grows with the step's length";
  EXPECT_LE(candle->particles.size(), 200u);
}

TEST_F(Candle, AboutAThirdBurnNot) {
  CandleEffect* candle = make(10);
  ASSERT_NE(candle, nullptr);
  candle->step(0);
  for (CandleParticle* p : particles_of<CandleParticle>(candle)) EXPECT_EQ(p->burn_amount(), p->state ? 0.0f : 1.0f);
  constexpr int MADE = 3000;
  int without = 0;
  for (int i = 0; i < MADE; ++i) {
    CandleParticle p(candle, &candle->mover, ec::Vec3(), ec::Vec3(), 10, 0.0f, 1.0f, 0.7f);
    if (p.burn_amount() == 0.0f) ++without;
    candle->particles.erase(&p);
  }
  EXPECT_NEAR(static_cast<double>(without) / MADE, 1.0 / 3.0, 0.03);
}

struct LookCase {
  uint16_t level;
  float size_low, size_high;  // times the scale
};

class CandleLook : public Candle, public testing::WithParamInterface<LookCase> {};

TEST_P(CandleLook, SizeByLevelAlphaTheSameAtEveryLevel) {
  const LookCase c = GetParam();
  CandleEffect* candle = make(10);
  ASSERT_NE(candle, nullptr);
  for (int i = 0; i < 200; ++i) {
    CandleParticle p(candle, &candle->mover, ec::Vec3(), ec::Vec3(), c.level, 0.0f, 1.0f, 0.7f);
    ASSERT_GE(p.size, 0.7f * c.size_low - 1e-5f);
    ASSERT_LE(p.size, 0.7f * c.size_high + 1e-5f);
    ASSERT_GE(p.alpha, 2.0f / 18.0f - 1e-5f);
    ASSERT_LE(p.alpha, 2.0f / 12.0f + 1e-5f);
    // Flame colours: a little past red towards yellow, bright.
    ASSERT_GE(p.color[0], p.color[1]);
    ASSERT_GE(p.color[1], p.color[2]);
    candle->particles.erase(&p);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, CandleLook,
                         testing::Values(LookCase{10, 1.0f, 1.5f}, LookCase{1, 4.0f, 6.0f}));

TEST_F(Candle, AParticleFadesByItsLevelAndGoesBelowTheLeastAlpha) {
  CandleEffect* candle = make(10);
  ASSERT_NE(candle, nullptr);
  CandleParticle p(candle, &candle->mover, ec::Vec3(), ec::Vec3(), 10, 0.0f, 1.0f, 0.7f);
  p.alpha = 0.6f;
  // At level 10 the alpha loses a half in 4.2 seconds' worth of exponent.
  ASSERT_TRUE(p.step(4200000));
  EXPECT_NEAR(p.alpha, 0.1f, 1e-6f);
  p.alpha = 0.0201f;
  EXPECT_FALSE(p.step(10000)) << "below 0.02 after the loss";
  candle->particles.erase(&p);
}

}  // namespace
