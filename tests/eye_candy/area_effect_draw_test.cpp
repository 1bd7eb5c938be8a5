// Teleporters, lantern fireflies and a cloud ticked and drawn through the effect interface on
// Mesa's real context under the test X server, seen from above: the teleporter's column of
// light adds to its sparkles while the manager draws shapes; the fireflies over a street
// lamp glow at night and show nothing by day; the cloud whitens the ground under it and not
// beyond.
#include <array>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "top_down_draw.h"
#include "world/objects.h"
#include "world/particles.h"

namespace {

constexpr double VIEW_X = 70.0, VIEW_Y = 30.0;

class AreaDraw : public ec_test::TopDownDraw {
 protected:
  explicit AreaDraw(float half_span = 2.5f) : TopDownDraw(VIEW_X, VIEW_Y, half_span), half_span_(half_span) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    use_eye_candy = 1;
    centre_camera();
    srand(77);
  }
  // Frames of the game window a tenth of a second apart, with the manager's shapes on or off
  // (the tick sets them by the frame rate, which a test window does not keep).
  void frames(int count, bool shapes = true) {
    for (int i = 0; i < count; ++i) {
      set_view();
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      now += 100000;
      ec_update_effects();
      ec_manager.draw_shapes = shapes;
      ec_render_effects();
    }
    glFinish();
  }
  // The sum of red, green and blue over the square that reaches half world units to each
  // side of a point, and the brightest pixel there.
  struct light {
    double sum = 0;
    float brightest = 0;
  };
  light around(std::array<float, 3> at, float half_units) const {
    const std::array<int, 2> s = screen_of(at.data());
    const int half = static_cast<int>(half_units * height / (2 * half_span_));
    const int side = 2 * half + 1;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    glReadPixels(s[0] - half, s[1] - half, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    light l;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      const float v = (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 255.0f;
      l.sum += v;
      l.brightest = std::max(l.brightest, v);
    }
    return l;
  }
  float half_span_;
};

constexpr std::array<float, 3> TELEPORTER_AT{69.0f, 30.0f, 0.0f};
constexpr std::array<float, 3> LAMP_AT{71.5f, 30.0f, 0.0f};  // the fireflies gather 2.95 over it
constexpr std::array<float, 3> DARK_AT{70.0f, 28.2f, 0.0f};

TEST_F(AreaDraw, TeleporterColumnAddsItsLightToTheSparkles) {
  double sums[2];
  for (bool shapes : {false, true}) {
    srand(77);
    ec_recall_all_effects();
    frames(3);
    ASSERT_NE(ec_add_teleporter_effect(10, TELEPORTER_AT[0], TELEPORTER_AT[1], TELEPORTER_AT[2], 0.0f, 1.0f, 1.0f),
              nullptr);
    frames(10, shapes);
    sums[shapes] = around(TELEPORTER_AT, 0.5f).sum;
    EXPECT_GT(around(TELEPORTER_AT, 0.5f).brightest, 0.3f) << "sparkles, shapes " << shapes;
    EXPECT_LT(around(DARK_AT, 0.3f).brightest, 0.05f) << "nothing far from it, shapes " << shapes;
  }
  EXPECT_GT(sums[1], sums[0] * 1.2) << "the column of light";
}

TEST_F(AreaDraw, StreetLampFirefliesGlowAtNightAndNotByDay) {
  object3d_instance lamp{};
  strcpy_capped(lamp.file_name, "./3dobjects/light2.o3d", sizeof(lamp.file_name));
  lamp.x = LAMP_AT[0];
  lamp.y = LAMP_AT[1];
  add_lantern_fireflies(&lamp);
  ASSERT_EQ(ec_point_effect_count(), 1);
  ASSERT_EQ(ec_point_effect_at(0).kind, ec::EC_FIREFLY);
  struct sky_case {
    int sun;
    bool glows;
  } cases[] = {{0, true}, {1, false}, {0, true}};
  for (const sky_case& c : cases) {
    sun_is_up = c.sun;
    frames(5);
    const float brightest = around(LAMP_AT, 0.6f).brightest;
    if (c.glows)
      EXPECT_GT(brightest, 0.5f) << "night";
    else
      EXPECT_LT(brightest, 0.02f) << "day";
  }
}

class CloudDraw : public AreaDraw {
 protected:
  CloudDraw() : AreaDraw(20.0f) {}
};

TEST_F(CloudDraw, CloudWhitensTheGroundUnderItOnly) {
  const std::array<float, 3> cloud_at{60.0f, 30.0f, 0.0f};
  const std::array<float, 3> clear_at{88.0f, 30.0f, 0.0f};
  ec_polygon_bounds bounds = ec_new_polygon_bounds();
  ec_bounds_add_vertex(bounds, 0.0f, 3.0f);
  ASSERT_NE(ec_add_cloud_effect(bounds, 10, cloud_at[0], cloud_at[1], cloud_at[2], 0.0f, 1.0f, 1.0f), nullptr);
  ec_free_polygon_bounds(bounds);
  frames(5);
  const light under = around(cloud_at, 1.0f);
  EXPECT_GT(under.brightest, 0.6f);
  EXPECT_LT(around(clear_at, 1.0f).brightest, 0.05f);
}

}  // namespace
