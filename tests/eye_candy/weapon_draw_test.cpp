// A swinging sword ticked and drawn through the effect interface on Mesa's real context under
// the test X server, seen from above: its white sparks light the blade, brightest towards the
// tip, the ground beside the blade stays dark, and once the sword is recalled (its weapon
// taken off) the sparks are gone at the next frame.
#include <array>

#include "eye_candy/effect_sword.h"
#include "frame_rate_sample.h"
#include "top_down_draw.h"

namespace {

constexpr double VIEW_X = 30.0, VIEW_Y = 20.0;
constexpr float HALF_SPAN = 1.0f;
constexpr float BASE_X = 29.6f, TIP_X = 30.4f, BLADE_Y = 20.0f, BLADE_Z = 1.0f;
constexpr float SWING = 0.1f;  // world units a frame, across the blade

class WeaponDraw : public ec_test::TopDownDraw {
 protected:
  WeaponDraw() : TopDownDraw(VIEW_X, VIEW_Y, HALF_SPAN) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    use_eye_candy = 1;
    centre_camera();
    srand(104);
    ec_test::sample_frame_rate(60);  // no thinning: every spark steps
  }
  void TearDown() override {
    ec_test::sample_frame_rate(0);
    TopDownDraw::TearDown();
  }
  // Frames with the tip swinging to and fro across the blade's line.
  void swing(int count) {
    for (int i = 0; i < count; ++i) {
      tip.z = -(BLADE_Y + ((i % 2) ? SWING : -SWING));
      frames(1);
    }
  }
  ec::Vec3 base{BASE_X, BLADE_Z, -BLADE_Y};
  ec::Vec3 tip{TIP_X, BLADE_Z, -BLADE_Y};
  bool dead = false;
};

TEST_F(WeaponDraw, ASwingingSwordShedsSparksAlongItsBlade) {
  auto* sword = new ec::SwordEffect(&ec_manager, &dead, &base, &tip, 1, 10);
  ec_manager.push_back_effect(sword);
  swing(8);
  const float near_tip = around({TIP_X - 0.1f, BLADE_Y, 0.0f}, 0.15f)[0];
  const float mid_blade = around({(BASE_X + TIP_X) / 2, BLADE_Y, 0.0f}, 0.15f)[0];
  EXPECT_GT(near_tip, 1.5f) << "white sparks near the tip";
  EXPECT_GT(mid_blade, 0.3f) << "and fewer along the blade";
  EXPECT_LT(around({static_cast<float>(VIEW_X), BLADE_Y + 0.7f, 0.0f}, 0.15f)[0], 0.05f) << "beside the blade";

  sword->recall = true;
  frames(1);
  EXPECT_LT(around({TIP_X - 0.1f, BLADE_Y, 0.0f}, 0.3f)[0], 0.05f) << "taken off, the sparks vanish at once";
  frames(1);
  EXPECT_TRUE(dead);
}

}  // namespace
