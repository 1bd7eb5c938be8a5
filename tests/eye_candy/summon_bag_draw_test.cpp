// Summons and bags ticked and drawn through the effect interface on Mesa's real context under
// the test X server, seen from above: a green summon (kind 12) and a red one (kind 30) light
// their patterns in their colours where they were called, a landing bag sparkles warm at its
// cell, and the ground between them stays dark.
#include <algorithm>
#include <array>

#include "top_down_draw.h"

namespace {

constexpr double VIEW_X = 30.0, VIEW_Y = 20.0;
constexpr float HALF_SPAN = 4.0f;
constexpr float GREEN_X = 28.0f, RED_X = 32.0f, SUMMON_Y = 21.0f;
constexpr float BAG_X = 30.0f, BAG_Y = 18.0f;

class SummonBagDraw : public ec_test::TopDownDraw {
 protected:
  SummonBagDraw() : TopDownDraw(VIEW_X, VIEW_Y, HALF_SPAN) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    use_eye_candy = 1;
    centre_camera();
    srand(100);
  }
};

TEST_F(SummonBagDraw, SummonsShowTheirColoursAndABagItsSparkles) {
  ASSERT_NE(ec_add_summon_effect(12, GREEN_X, SUMMON_Y, 0.0f, 10), nullptr);
  ASSERT_NE(ec_add_summon_effect(30, RED_X, SUMMON_Y, 0.0f, 10), nullptr);
  ASSERT_NE(ec_add_bag_appear_effect(10, BAG_X, BAG_Y, 0.0f), nullptr);
  frames(3);

  const float green_light = around({GREEN_X, SUMMON_Y, 0.0f}, 0.8f)[0];
  const float red_light = around({RED_X, SUMMON_Y, 0.0f}, 0.8f)[0];
  EXPECT_GT(green_light, 0.3f) << "the green summon";
  EXPECT_GT(red_light, 0.3f) << "the red summon";
  const float green[3] = {GREEN_X, SUMMON_Y, 0.0f}, red[3] = {RED_X, SUMMON_Y, 0.0f};
  const colour g = mean_around(screen_of(green), 20), r = mean_around(screen_of(red), 20);
  EXPECT_GT(g.g, g.r) << "kind 12 is green";
  EXPECT_GT(r.r, r.g) << "kind 30 is red";

  const std::array<float, 2> bag = around({BAG_X, BAG_Y, 0.0f}, 0.4f);
  EXPECT_GT(bag[0], 0.3f) << "the bag's sparkles";
  const float bag_point[3] = {BAG_X, BAG_Y, 0.0f};
  const colour b = mean_around(screen_of(bag_point), 8);
  EXPECT_GT(b.r, b.b) << "warm";

  // A stray spark of either pattern may cross the middle, by the random numbers earlier
  // tests left: the ground there stays dark beside the summons' own light.
  EXPECT_LT(around({static_cast<float>(VIEW_X), SUMMON_Y, 0.0f}, 0.3f)[0], 0.1f * std::min(green_light, red_light))
      << "between the summons";
}

}  // namespace
