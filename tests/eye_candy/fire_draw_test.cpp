// A lamp and a campfire made by their creation calls, ticked and drawn through the effect
// interface at night on Mesa's real context under the test X server: warm additive blobs show
// where they stand and nowhere else, and nothing shows with "use_eye_candy" off.
#include <array>
#include <cstdlib>

#include "top_down_draw.h"

namespace {

// The view's centre (world units) and its half height; the lamp stands left of the centre,
// the campfire right of it.
constexpr double VIEW_X = 40.0, VIEW_Y = 50.0;
constexpr float HALF_SPAN = 2.5f;
constexpr float LAMP_AT[3] = {38.75f, 50.0f, 0.0f};
constexpr float FIRE_AT[3] = {41.25f, 50.0f, 0.0f};

class FireDraw : public ec_test::TopDownDraw {
 protected:
  FireDraw() : TopDownDraw(VIEW_X, VIEW_Y, HALF_SPAN) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    sun_is_up = 0;  // night
    use_eye_candy = 1;
    // Both effects near the camera centre.
    centre_camera();
    srand(52);
  }
  void TearDown() override {
    use_eye_candy = 1;
    TopDownDraw::TearDown();
  }

  void place_both() {
    ASSERT_NE(ec_add_lamp_effect(10, LAMP_AT[0], LAMP_AT[1], LAMP_AT[2], 0.0f, 1.0f, 1.6f), nullptr);
    ASSERT_NE(ec_add_campfire_effect(10, FIRE_AT[0], FIRE_AT[1], FIRE_AT[2], 0.0f, 1.0f, 1.5f), nullptr);
  }
};

TEST_F(FireDraw, LampAndCampfireGlowWarmWhereTheyStand) {
  place_both();
  frames(20);
  const float far_corner[3] = {static_cast<float>(VIEW_X), static_cast<float>(VIEW_Y + 2.2), 0.0f};
  for (const float* at : {LAMP_AT, FIRE_AT}) {
    const colour c = mean_around(screen_of(at), 3);
    EXPECT_GT(c.r, 0.25f) << at[0];
    EXPECT_GT(c.r, c.b + 0.1f) << at[0];  // warm: red over blue
    EXPECT_GE(c.g, c.b) << at[0];
  }
  const colour dark = mean_around(screen_of(far_corner), 3);
  EXPECT_LT(dark.r + dark.g + dark.b, 0.1f);
}

TEST_F(FireDraw, NothingShowsWithEyeCandyOff) {
  place_both();
  use_eye_candy = 0;
  frames(20);
  for (const float* at : {LAMP_AT, FIRE_AT}) {
    const colour c = mean_around(screen_of(at), 3);
    EXPECT_LT(c.r + c.g + c.b, 0.02f) << at[0];
  }
}

}  // namespace
