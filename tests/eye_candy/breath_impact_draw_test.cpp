// Breath and impacts ticked and drawn through the effect interface on Mesa's real context
// under the test X server: a row of the six breath kinds, each blown downward from a mouth,
// lights the way to its target and not the space between the rows; a row of the four impact
// bursts that no message starts lights where each stands, and blood shows red.
#include <array>
#include <cstdlib>

#include "top_down_draw.h"

namespace {

constexpr double VIEW_X = 60.0, VIEW_Y = 40.0;
constexpr float HALF_SPAN = 5.0f;
constexpr float SPACING = 1.6f;
// The breath blows from MOUTH_Y down to TARGET_Y; both points rise by the mouth's quarter unit.
constexpr float MOUTH_Y = 43.5f, TARGET_Y = 42.0f, MOUTH_RISE = 0.25f;
constexpr float IMPACT_Y = 38.0f;
constexpr int BREATH_KINDS = 6;
constexpr int IMPACT_KINDS = 4;

using BreathCall = ec_effect_handle* (*)(int, float, float, float, float, float, float, float);
constexpr BreathCall BREATH_CALLS[] = {ec_add_breath_effect_kind0, ec_add_breath_effect_kind1,
                                       ec_add_breath_effect_kind2, ec_add_breath_effect_kind3,
                                       ec_add_breath_effect_kind4, ec_add_breath_effect_kind5};
using ImpactCall = ec_effect_handle* (*)(int, float, float, float, float, float, float, float);
constexpr ImpactCall IMPACT_CALLS[] = {ec_add_impact_effect_kind0, ec_add_impact_effect_kind1,
                                       ec_add_impact_effect_kind2, ec_add_impact_effect_kind3};

class BreathImpactDraw : public ec_test::TopDownDraw {
 protected:
  BreathImpactDraw() : TopDownDraw(VIEW_X, VIEW_Y, HALF_SPAN) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    use_eye_candy = 1;
    centre_camera();
    srand(106);
  }
  static float column_x(int index, int count) {
    return static_cast<float>(VIEW_X + (index - (count - 1) / 2.0) * SPACING);
  }
};

TEST_F(BreathImpactDraw, EachBreathLightsTheWayToItsTarget) {
  for (int kind = 0; kind < BREATH_KINDS; ++kind) {
    const float x = column_x(kind, BREATH_KINDS);
    ASSERT_NE(BREATH_CALLS[kind](10, x, MOUTH_Y, 0.0f, x, TARGET_Y, 0.0f, 1.0f), nullptr) << kind;
  }
  frames(3);
  for (int kind = 0; kind < BREATH_KINDS; ++kind) {
    const std::array<float, 3> way{column_x(kind, BREATH_KINDS), (MOUTH_Y + TARGET_Y) / 2 + MOUTH_RISE, 0.0f};
    EXPECT_GT(around(way, 0.5f)[0], 0.3f) << "breath " << kind;
  }
  // Below the targets, above the impacts' row: nothing.
  EXPECT_LT(around({static_cast<float>(VIEW_X), 40.0f, 0.0f}, 0.3f)[0], 0.05f);
}

TEST_F(BreathImpactDraw, ImpactBurstsShowWhereTheyStandAndBloodIsRed) {
  for (int kind = 0; kind < IMPACT_KINDS; ++kind) {
    const float x = column_x(kind, IMPACT_KINDS + 1);
    ASSERT_NE(IMPACT_CALLS[kind](10, x, IMPACT_Y, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f), nullptr) << kind;
  }
  const float blood_x = column_x(IMPACT_KINDS, IMPACT_KINDS + 1);
  ASSERT_NE(ec_add_damage_impact_effect(10, blood_x, IMPACT_Y, 0.0f, 0.0f, 0.0f, 0.0f, 12.0f), nullptr);
  frames(2);
  for (int kind = 0; kind < IMPACT_KINDS; ++kind)
    EXPECT_GT(around({column_x(kind, IMPACT_KINDS + 1), IMPACT_Y, 0.0f}, 0.6f)[0], 0.3f) << "impact " << kind;
  EXPECT_GT(around({blood_x, IMPACT_Y, 0.0f}, 0.6f)[1], 0.15f) << "blood";
  EXPECT_LT(around({static_cast<float>(VIEW_X), 40.0f, 0.0f}, 0.3f)[0], 0.05f);
}

}  // namespace
