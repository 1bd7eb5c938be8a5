// The light's box and matrices: the orthographic box by the light's zenith angle, the texture
// matrix that takes a world point to its place in the shadow map (points on one ray of the
// light share it), the flash that takes the sun's place at night, and the planar matrix that
// lays the stencil path's casters on the ground along the light.
#include "render/shadows.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gfx/gl_window.h"
#include "render/bbox_tree.h"
#include "render/lights.h"
#include "render/scene.h"
#include "world/weather.h"

namespace {

using vec4 = std::array<double, 4>;

// Multiplies a column-major matrix by a column vector: the entry in row r and column c sits at m[4
// * c + r], so a translation lies in m[12] to m[14]. The result is not divided by its fourth
// component; a caller with a projective matrix must do that itself.
vec4 transform(const float m[16], const vec4& p) {
  vec4 out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r] += m[4 * c + r] * p[c];
  return out;
}

// The light code works on globals, so each test's changes are undone from the saved copies in
// TearDown. The flash is not saved: it is switched off before and after each test. The computed
// box and matrices are not restored, so a test must rebuild what it reads.
class SunMatrices : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_width = window_width;
    saved_height = window_height;
    saved_mapping = use_shadow_mapping;
    saved_sun_up = sun_is_up;
    for (int i = 0; i < 4; ++i) saved_sun[i] = sun_position[i];
    window_width = 800;
    window_height = 600;
    use_shadow_mapping = 1;
    sun_is_up = 1;
    lightning_flash.active = 0;
  }
  void TearDown() override {
    window_width = saved_width;
    window_height = saved_height;
    use_shadow_mapping = saved_mapping;
    sun_is_up = saved_sun_up;
    for (int i = 0; i < 4; ++i) sun_position[i] = saved_sun[i];
    lightning_flash.active = 0;
  }
  // The fourth component 0 makes the sun a direction, not a place. The vector goes in
  // unnormalised, as with {1, 0, 1}, and the matrices follow it only through the update at the
  // end.
  static void sun_at(float x, float y, float z) {
    sun_position[0] = x;
    sun_position[1] = y;
    sun_position[2] = z;
    sun_position[3] = 0.0f;
    update_sun_projection();
  }

  int saved_width = 0, saved_height = 0, saved_mapping = 0, saved_sun_up = 0;
  float saved_sun[4] = {};
};

TEST_F(SunMatrices, TheOrthographicBoxFollowsTheLightsZenithAngle) {
  // d = sqrt(r^2 + 900) with the window's aspect r = 4 / 3.
  const double d = std::sqrt(16.0 / 9.0 + 900.0);
  // At 45 degrees the squares of sine and cosine are both 1/2, so each half-way bound is the root
  // mean square of its overhead and horizon values. The near plane, for example, is -sqrt((30 * 30
  // + 100 * 100) / 2), about -73.8.
  const struct {
    const char* what;
    float angle;
    double half_width, top, bottom, near_plane, far_plane;
  } cases[] = {
      {"straight overhead", 0.0f, d, 30.0, -d, -30.0, 3.75},
      {"on the horizon", static_cast<float>(M_PI / 2), d, d, -3.75, -100.0, d},
      {"half way", static_cast<float>(M_PI / 4), d, std::sqrt((d * d + 900.0) / 2), -std::sqrt((d * d + 3.75 * 3.75) / 2),
       -std::sqrt((10000.0 + 900.0) / 2), std::sqrt((3.75 * 3.75 + d * d) / 2)},
  };
  for (const auto& c : cases) {
    compute_sun_ortho_box(c.angle);
    EXPECT_NEAR(sun_ortho_box.half_width, c.half_width, 1e-3) << c.what;
    EXPECT_NEAR(sun_ortho_box.top, c.top, 1e-3) << c.what;
    EXPECT_NEAR(sun_ortho_box.bottom, c.bottom, 1e-3) << c.what;
    EXPECT_NEAR(sun_ortho_box.near_plane, c.near_plane, 1e-3) << c.what;
    EXPECT_NEAR(sun_ortho_box.far_plane, c.far_plane, 1e-3) << c.what;
  }
}

TEST_F(SunMatrices, PointsOnOneRayOfTheLightShareTheirPlaceInTheMap) {
  const struct {
    const char* what;
    float sun[3];
  } lights[] = {
      {"noon", {0.0f, 0.0f, 1.0f}},
      {"morning, low in the east", {0.9f, 0.0f, 0.44f}},
      {"evening, from the north-west", {-0.5f, 0.6f, 0.62f}},
  };
  for (const auto& light : lights) {
    SCOPED_TRACE(light.what);
    sun_at(light.sun[0], light.sun[1], light.sun[2]);
    // A point on the ground near the eye, and one lifted towards the light from it: the same
    // texel, the lifted one nearer the light (smaller depth).
    const vec4 ground = transform(shadow_texture_matrix, {1.0, -2.0, 0.0, 1.0});
    // The lift is a multiple of the light vector itself, so both points lie on one ray whatever
    // the vector's length. At noon (1, -2, 0) goes to (1, -2, 4).
    const double lift = 4.0;
    const vec4 lifted = transform(shadow_texture_matrix, {1.0 + lift * light.sun[0], -2.0 + lift * light.sun[1],
                                                          lift * light.sun[2], 1.0});
    EXPECT_NEAR(ground[0], lifted[0], 1e-4);
    EXPECT_NEAR(ground[1], lifted[1], 1e-4);
    EXPECT_LT(lifted[2], ground[2]) << "nearer the light";
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(ground[i], 0.0) << "inside the map, coordinate " << i;
      EXPECT_LT(ground[i], 1.0) << "inside the map, coordinate " << i;
    }
    EXPECT_NEAR(ground[3], 1.0, 1e-6) << "an orthographic light";
  }
}

TEST_F(SunMatrices, ALightningFlashAtNightCastsFromItsStrike) {
  sun_at(0.9f, 0.0f, 0.44f);
  float by_sun[16];
  for (int i = 0; i < 16; ++i) by_sun[i] = shadow_texture_matrix[i];
  sun_is_up = 0;
  lightning_flash.active = 1;
  // The strike is a place above the origin, yet the points below stand at (2, 1). They share a
  // texel only if the flash casts parallel rays along its direction; rays spreading from the
  // strike would part them.
  const float strike[4] = {0.0f, 0.0f, 100.0f, 1.0f};
  for (int i = 0; i < 4; ++i) lightning_flash.position[i] = strike[i];
  update_sun_projection();
  // Straight above: points above one another share their place.
  const vec4 low = transform(shadow_texture_matrix, {2.0, 1.0, 0.0, 1.0});
  const vec4 high = transform(shadow_texture_matrix, {2.0, 1.0, 3.0, 1.0});
  EXPECT_NEAR(low[0], high[0], 1e-4);
  EXPECT_NEAR(low[1], high[1], 1e-4);
  int differ = 0;
  for (int i = 0; i < 16; ++i) differ += std::fabs(by_sun[i] - shadow_texture_matrix[i]) > 1e-4f;
  EXPECT_GT(differ, 0) << "not the sun's matrix";
  // By day the sun casts, flash or not.
  sun_is_up = 1;
  // The flash is still active here, so getting the saved matrix back shows that sun_is_up decides
  // between the two lights.
  update_sun_projection();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(shadow_texture_matrix[i], by_sun[i], 1e-5) << i;
}

TEST_F(SunMatrices, ThePlanarMatrixLaysPointsOnTheGroundAlongTheLight) {
  // Set before the first sun_at, so that the update inside it already runs with shadow mapping
  // off.
  use_shadow_mapping = 0;
  const struct {
    const char* what;
    float sun[3];
    vec4 point;
    double ground_x, ground_y;
  } cases[] = {
      {"noon: straight down", {0.0f, 0.0f, 1.0f}, {3.0, 4.0, 5.0, 1.0}, 3.0, 4.0},
      {"45 degrees from the east: as far west as it was high", {1.0f, 0.0f, 1.0f}, {3.0, 4.0, 2.0, 1.0}, 1.0, 4.0},
      {"a point on the ground stays", {1.0f, 2.0f, 0.5f}, {-7.0, 2.5, 0.0, 1.0}, -7.0, 2.5},
      {"low from the south-west", {-1.0f, -1.0f, 0.5f}, {0.0, 0.0, 1.0, 1.0}, 2.0, 2.0},
  };
  // A point slides against the light by its height over the light's height. For the last case that
  // is 1 / 0.5 = 2, so (0, 0) moves by -2 * (-1, -1) to (2, 2).
  for (const auto& c : cases) {
    sun_at(c.sun[0], c.sun[1], c.sun[2]);
    const vec4 flat = transform(planar_shadow_matrix, c.point);
    // The matrix may carry any scale in the fourth component, even a negative one, so its size is
    // checked before the divisions.
    ASSERT_GT(std::fabs(flat[3]), 1e-9) << c.what;
    EXPECT_NEAR(flat[0] / flat[3], c.ground_x, 1e-5) << c.what;
    EXPECT_NEAR(flat[1] / flat[3], c.ground_y, 1e-5) << c.what;
    EXPECT_NEAR(flat[2] / flat[3], 0.0, 1e-6) << c.what;
  }
}

TEST_F(SunMatrices, AMovedLightMarksTheShadowViewForCulling) {
  bbox_tree* saved_tree = main_bbox_tree;
  // A tree of the test's own takes the global's place, so the mark can be cleared and watched
  // alone. The checks are non-fatal, so the tree is freed and the old one put back even when they
  // fail.
  main_bbox_tree = alloc_empty_bbox_tree();
  main_bbox_tree->views[BBOX_SHADOW_VIEW].marked = 0;
  sun_at(0.3f, 0.2f, 0.9f);
  EXPECT_EQ(main_bbox_tree->views[BBOX_SHADOW_VIEW].marked, 1);
  free_bbox_tree(main_bbox_tree);
  main_bbox_tree = saved_tree;
}

}  // namespace
