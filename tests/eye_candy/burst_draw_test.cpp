// Mine and harvesting bursts ticked and drawn through the effect interface on Mesa's real
// context under the test X server, seen from above: an explosion lights its point in fire
// colours, a harvesting core burst lights its own, and the ground between them stays dark.
#include <array>
#include <cstdlib>

#include "settable_effect.h"
#include "top_down_draw.h"

namespace {

constexpr double VIEW_X = 80.0, VIEW_Y = 60.0;
constexpr float HALF_SPAN = 5.0f;
constexpr float MINE_X = 77.0f, HARVEST_X = 83.0f, ROW_Y = 60.0f;

class BurstDraw : public ec_test::TopDownDraw {
 protected:
  BurstDraw() : TopDownDraw(VIEW_X, VIEW_Y, HALF_SPAN) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    use_eye_candy = 1;
    // Whatever an earlier case left in the manager (its cap, its level, live effects) must not
    // thin these bursts.
    ec_destroy_all_effects();
    ec_test::restore_manager_defaults(ec_manager);
    ec::set_time_source(nullptr);
    ec_last_tick = 0;
    centre_camera();
    srand(105);
  }
  // The brightest sum of red, green and blue in the square around a world point reaching
  // half_units to each side, and the most that red there exceeds blue by.
  std::array<float, 2> around(float x, float y, float half_units) const {
    const float at[3] = {x, y, 0.0f};
    const std::array<int, 2> s = screen_of(at);
    const int half = static_cast<int>(half_units * height / (2 * HALF_SPAN));
    std::array<float, 2> best{0.0f, 0.0f};
    for (int py = s[1] - half; py <= s[1] + half; ++py)
      for (int px = s[0] - half; px <= s[0] + half; ++px) {
        uint8_t p[4];
        glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        best[0] = std::max(best[0], (p[0] + p[1] + p[2]) / 255.0f);
        best[1] = std::max(best[1], (p[0] - p[2]) / 255.0f);
      }
    return best;
  }
};

TEST_F(BurstDraw, ExplosionAndHarvestingBurstShowAtTheirPoints) {
  ASSERT_NE(ec_add_mine_effect(2, 10, MINE_X, ROW_Y, 0.0f), nullptr);
  ASSERT_NE(ec_add_harvesting_effect_kind5(10, HARVEST_X, ROW_Y, 0.0f), nullptr);
  frames(3);
  const std::array<float, 2> fire = around(MINE_X, ROW_Y, 0.8f);
  EXPECT_GT(fire[0], 0.5f) << "the explosion";
  EXPECT_GT(fire[1], 0.3f) << "in fire colours";
  EXPECT_GT(around(HARVEST_X, ROW_Y, 0.6f)[0], 0.5f) << "the harvesting core";
  EXPECT_LT(around(static_cast<float>(VIEW_X), ROW_Y + 4.0f, 0.3f)[0], 0.05f) << "the ground away from both";
}

}  // namespace
