// Self magic and ongoing auras ticked and drawn through the effect interface on Mesa's real
// context under the test X server: a row of the eleven self-magic kinds and a row of the five
// ongoing kinds, each an additive blob where it stands, dark between the rows. The kinds that
// no message starts (self magic 1, 7 and 9) show here.
#include <array>
#include <cstdlib>

#include "eye_candy/effect_ongoing.h"
#include "eye_candy/effect_selfmagic.h"
#include "top_down_draw.h"

namespace {

constexpr double VIEW_X = 60.0, VIEW_Y = 40.0;
constexpr float HALF_SPAN = 5.0f;
constexpr float SPACING = 1.2f;
constexpr float SELF_ROW_Y = 41.5f;
constexpr float ONGOING_ROW_Y = 38.0f;
constexpr int SELF_KINDS = ec::SELFMAGIC_LAST_KIND + 1;
constexpr int ONGOING_KINDS = static_cast<int>(ec::ONGOING_LAST_KIND) + 1;

class MagicDraw : public ec_test::TopDownDraw {
 protected:
  MagicDraw() : TopDownDraw(VIEW_X, VIEW_Y, HALF_SPAN) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    use_eye_candy = 1;
    centre_camera();
    srand(95);
  }

  static std::array<float, 3> self_at(int kind) {
    return {static_cast<float>(VIEW_X + (kind - (SELF_KINDS - 1) / 2.0) * SPACING), SELF_ROW_Y, 0.0f};
  }
  static std::array<float, 3> ongoing_at(int kind) {
    return {static_cast<float>(VIEW_X + (kind - (ONGOING_KINDS - 1) / 2.0) * SPACING * 2), ONGOING_ROW_Y, 0.0f};
  }
  // The brightest sum of red, green and blue in the square around a point that reaches half
  // world units to each side.
  float brightest_around(std::array<float, 3> at, float half_units) const {
    const std::array<int, 2> s = screen_of(at.data());
    const int half = static_cast<int>(half_units * height / (2 * HALF_SPAN));
    float best = 0.0f;
    for (int y = s[1] - half; y <= s[1] + half; ++y)
      for (int x = s[0] - half; x <= s[0] + half; ++x) {
        uint8_t p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        best = std::max(best, (p[0] + p[1] + p[2]) / 255.0f);
      }
    return best;
  }
};

// The between point: far from every effect of both rows.
constexpr std::array<float, 3> BETWEEN{static_cast<float>(VIEW_X + 5.5), 36.0f, 0.0f};

TEST_F(MagicDraw, EverySelfMagicKindGlowsWhereItStands) {
  for (int kind = 0; kind < SELF_KINDS; ++kind) {
    const auto at = self_at(kind);
    ASSERT_NE(ec_start_effect(ec_point_e(at[0], at[1], at[2]),
                              [&](ec_effect_handle& h) {
                                return new ec::SelfMagicEffect(&ec_manager, &h.dead, &h.position, kind, 10);
                              }),
              nullptr);
  }
  frames(4);
  for (int kind = 0; kind < SELF_KINDS; ++kind)
    EXPECT_GT(brightest_around(self_at(kind), SPACING / 2), 0.3f) << "self " << kind;
  EXPECT_LT(brightest_around(BETWEEN, 0.1f), 0.05f);
}

// Alone: under the eleven glows' thousands of particles the engine's level of detail falls,
// and the auras would come slowly.
TEST_F(MagicDraw, EveryOngoingKindGlowsWhereItStands) {
  for (int kind = 0; kind < ONGOING_KINDS; ++kind) {
    const auto at = ongoing_at(kind);
    ASSERT_NE(ec_start_effect(ec_point_e(at[0], at[1], at[2]),
                              [&](ec_effect_handle& h) {
                                return new ec::OngoingEffect(&ec_manager, &h.dead, &h.position,
                                                             static_cast<uint32_t>(kind), 10, 1.0f, 1.0f, 1.0f, 0);
                              }),
              nullptr);
  }
  frames(8);
  for (int kind = 0; kind < ONGOING_KINDS; ++kind)
    EXPECT_GT(brightest_around(ongoing_at(kind), SPACING), 0.3f) << "ongoing " << kind;
  EXPECT_LT(brightest_around(BETWEEN, 0.1f), 0.05f);
}

}  // namespace
