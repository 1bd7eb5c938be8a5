// The creation calls of fountains, smoke and candles: what they refuse (a level of detail
// below 1 or a zero scale where the kind divides by it, a negative scale), the tick's rule that
// fountains and smoke follow "poor_man", and recall, after which every particle goes at the
// next step and the effect ends with its particles.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_fixture.h"
#include "eye_candy/effect_candle.h"
#include "eye_candy/effect_fountain.h"
#include "eye_candy/effect_smoke.h"
#include "gfx/video_options.h"

namespace {

enum class Kind { FOUNTAIN, SMOKE, CANDLE };

ec_effect_handle* add(Kind kind, int level, float scale) {
  switch (kind) {
    case Kind::FOUNTAIN: return ec_add_fountain_effect(0, level, 1.0f, 2.0f, 0.5f, 0.0f, 1.0f, 0.0f, scale);
    case Kind::SMOKE: return ec_add_smoke_effect(level, 1.0f, 2.0f, 0.5f, 0.0f, 1.0f, scale);
    case Kind::CANDLE: return ec_add_candle_effect(level, 1.0f, 2.0f, 0.5f, 0.0f, 1.0f, scale);
  }
  return nullptr;
}

struct CallCase {
  Kind kind;
  int level;
  float scale;
  bool made;
};

class PointEffectCalls : public ec_test::EffectKindTest, public testing::WithParamInterface<CallCase> {};

TEST_P(PointEffectCalls, RefuseWhatTheKindCannotDivideBy) {
  const CallCase c = GetParam();
  const size_t handles = references.size();
  ec_effect_handle* h = add(c.kind, c.level, c.scale);
  EXPECT_EQ(h != nullptr, c.made);
  EXPECT_EQ(references.size(), handles + (c.made ? 1 : 0));
  if (!h) return;
  // A made effect steps whatever it was given.
  ec_manager.time_diff = 100000;
  ec_manager.advance();
  for (const auto& entry : h->effect->particles) {
    ASSERT_TRUE(std::isfinite(entry.first->alpha));
    ASSERT_TRUE(std::isfinite(entry.first->size));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, PointEffectCalls,
    testing::Values(CallCase{Kind::FOUNTAIN, 10, 1.0f, true}, CallCase{Kind::FOUNTAIN, 0, 1.0f, false},
                    CallCase{Kind::FOUNTAIN, -3, 1.0f, false}, CallCase{Kind::FOUNTAIN, 65536, 1.0f, false},
                    CallCase{Kind::FOUNTAIN, 10, 0.0f, false}, CallCase{Kind::FOUNTAIN, 10, -1.0f, false},
                    CallCase{Kind::SMOKE, 6, 0.3f, true}, CallCase{Kind::SMOKE, 0, 1.0f, false},
                    CallCase{Kind::SMOKE, 10, 0.0f, false}, CallCase{Kind::SMOKE, 10, NAN, false},
                    CallCase{Kind::CANDLE, 10, 0.7f, true}, CallCase{Kind::CANDLE, 10, 0.0f, true},
                    CallCase{Kind::CANDLE, 10, -0.7f, false}));

// The tick gives fountains and smoke level 6 while "poor_man" is on and 10 while it is off,
// whatever their creator asked, before the engine steps them: the first tick's tenth of a
// second makes a drop every 4 x 1,500 microseconds under poor_man, every 3 x 1,500 without.
struct PoorManCase {
  int poor_man;
  size_t drops;
  float smoke_owed;  // the smoke's count after its one puff
};

class PoorManTick : public ec_test::EffectKindTest, public testing::WithParamInterface<PoorManCase> {};

TEST_P(PoorManTick, FountainsAndSmokeFollowPoorMan) {
  const PoorManCase c = GetParam();
  const int saved = poor_man;
  poor_man = c.poor_man;
  ec_effect_handle* fountain = add(Kind::FOUNTAIN, 10, 1.0f);
  ec_effect_handle* smoke = add(Kind::SMOKE, 10, 1.0f);
  ASSERT_NE(fountain, nullptr);
  ASSERT_NE(smoke, nullptr);
  ec_update_effects();
  poor_man = saved;
  EXPECT_EQ(fountain->effect->particles.size(), c.drops);
  EXPECT_EQ(smoke->effect->particles.size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<ec::SmokeEffect*>(smoke->effect)->count, c.smoke_owed);
}

INSTANTIATE_TEST_SUITE_P(Options, PoorManTick,
                         testing::Values(PoorManCase{1, 17, 100000.0f - 4 * 50000.0f},
                                         PoorManCase{0, 23, 100000.0f - 3 * 50000.0f}));

class PointEffectRecall : public ec_test::EffectKindTest, public testing::WithParamInterface<Kind> {};

TEST_P(PointEffectRecall, EveryParticleGoesAtTheNextStepAndTheEffectEnds) {
  ec_effect_handle* h = add(GetParam(), 10, 1.0f);
  ASSERT_NE(h, nullptr);
  ec_manager.time_diff = 200000;
  for (int i = 0; i < 3; ++i) ec_manager.advance();
  ASSERT_FALSE(h->effect->particles.empty());
  ec_recall_effect(h);
  ec_manager.advance();
  EXPECT_TRUE(h->effect->particles.empty());
  EXPECT_FALSE(h->dead) << "the effect ends at the step after its particles";
  ec_manager.advance();
  EXPECT_TRUE(h->dead);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PointEffectRecall, testing::Values(Kind::FOUNTAIN, Kind::SMOKE, Kind::CANDLE));

}  // namespace
