// A fountain, chimney smoke and a candle made by their creation calls, ticked and drawn through
// the effect interface on Mesa's real context under the test X server, seen from above over a
// blue ground: the fountain's pale drops, the smoke's grey haze and the candle's warm flame
// each show where they stand, and nothing shows between them.
#include <array>
#include <cmath>
#include <cstdlib>

#include "top_down_draw.h"

namespace {

// The view's centre (world units) and its half height; fountain, smoke and candle stand from
// left to right.
constexpr double VIEW_X = 60.0, VIEW_Y = 20.0;
constexpr float HALF_SPAN = 2.5f;
constexpr float FOUNTAIN_AT[3] = {57.5f, 20.0f, 0.5f};
constexpr float SMOKE_AT[3] = {60.0f, 20.0f, 0.0f};
constexpr float CANDLE_AT[3] = {62.5f, 20.0f, 0.0f};
constexpr float BETWEEN[2][3] = {{58.75f, 21.8f, 0.0f}, {61.25f, 18.2f, 0.0f}};
// The ground the effects are drawn over.
constexpr float GROUND[3] = {0.1f, 0.25f, 0.6f};

class WaterSmokeCandleDraw : public ec_test::TopDownDraw {
 protected:
  WaterSmokeCandleDraw() : TopDownDraw(VIEW_X, VIEW_Y, HALF_SPAN) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    use_eye_candy = 1;
    centre_camera();
    srand(61);
  }
  void place_all() {
    ASSERT_NE(ec_add_fountain_effect(0, 10, FOUNTAIN_AT[0], FOUNTAIN_AT[1], FOUNTAIN_AT[2], 0.0f, 1.0f, 0.0f, 1.0f),
              nullptr);
    ASSERT_NE(ec_add_smoke_effect(10, SMOKE_AT[0], SMOKE_AT[1], SMOKE_AT[2], 0.0f, 1.0f, 1.1f), nullptr);
    ASSERT_NE(ec_add_candle_effect(10, CANDLE_AT[0], CANDLE_AT[1], CANDLE_AT[2], 0.0f, 1.0f, 0.7f), nullptr);
  }
  static bool is_ground(const colour& c) {
    return std::fabs(c.r - GROUND[0]) < 0.01f && std::fabs(c.g - GROUND[1]) < 0.01f && std::fabs(c.b - GROUND[2]) < 0.01f;
  }
};

TEST_F(WaterSmokeCandleDraw, EachShowsWhereItStands) {
  place_all();
  frames(40, GROUND[0], GROUND[1], GROUND[2]);
  // The drops: pale blue brightened past white.
  const colour fountain = mean_around(screen_of(FOUNTAIN_AT), 3);
  EXPECT_GT(fountain.r, 0.8f);
  EXPECT_GT(fountain.g, 0.8f);
  EXPECT_GT(fountain.b, 0.8f);
  // The smoke: a grey haze that lightens every channel of the ground alike.
  const colour smoke = mean_around(screen_of(SMOKE_AT), 3);
  const float dr = smoke.r - GROUND[0], dg = smoke.g - GROUND[1], db = smoke.b - GROUND[2];
  EXPECT_GT(dr, 0.04f);
  EXPECT_NEAR(dg, dr, 0.04f);
  EXPECT_NEAR(db, dr, 0.04f);
  // The flame: warm, red over blue.
  const colour candle = mean_around(screen_of(CANDLE_AT), 2);
  EXPECT_GT(candle.r, 0.5f);
  EXPECT_GT(candle.r, candle.b + 0.3f);
  for (const auto& at : BETWEEN) EXPECT_TRUE(is_ground(mean_around(screen_of(at), 3))) << at[0];
}

TEST_F(WaterSmokeCandleDraw, NothingShowsWithEyeCandyOff) {
  place_all();
  use_eye_candy = 0;
  frames(20, GROUND[0], GROUND[1], GROUND[2]);
  use_eye_candy = 1;
  for (const float* at : {FOUNTAIN_AT, SMOKE_AT, CANDLE_AT}) EXPECT_TRUE(is_ground(mean_around(screen_of(at), 3))) << at[0];
}

}  // namespace
