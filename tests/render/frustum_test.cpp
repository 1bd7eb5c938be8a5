// The view frustum: planes from clip matrices, single-box tests, and under the test X server
// the three view updates from the loaded GL matrices, the water-tile portals and the oblique
// projection.
#include "render/frustum.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <random>

#include "gfx/gfx_test_support.h"
#include "render_test_support.h"
#include "world/tile_map.h"

namespace {

using namespace render_test;

// The box-shaped view [0, 8]^3: planes right x <= 8, left x >= 0, bottom y >= 0, top y <= 8,
// far z <= 8, near z >= 0. Powers of two keep every distance exact.
struct box_case {
  const char* what;
  std::array<float, 6> box;
  int outside_of;  // plane the box is wholly outside of, or -1
  int crosses;     // plane it straddles, or -1
};

const box_case BOX_CASES[] = {
    {"inside", {2, 2, 2, 6, 6, 6}, -1, -1},
    {"the whole view", {0, 0, 0, 8, 8, 8}, -1, -1},
    {"past the right", {9, 2, 2, 10, 6, 6}, FRUSTUM_RIGHT, -1},
    {"past the left", {-2, 2, 2, -1, 6, 6}, FRUSTUM_LEFT, -1},
    {"below the bottom", {2, -2, 2, 6, -1, 6}, FRUSTUM_BOTTOM, -1},
    {"above the top", {2, 9, 2, 6, 10, 6}, FRUSTUM_TOP, -1},
    {"beyond the far plane", {2, 2, 9, 6, 6, 10}, FRUSTUM_FAR, -1},
    {"before the near plane", {2, 2, -2, 6, 6, -1}, FRUSTUM_NEAR, -1},
    {"across the right", {7, 2, 2, 9, 6, 6}, -1, FRUSTUM_RIGHT},
    {"across the left", {-1, 2, 2, 1, 6, 6}, -1, FRUSTUM_LEFT},
    {"across the bottom", {2, -1, 2, 6, 1, 6}, -1, FRUSTUM_BOTTOM},
    {"across the top", {2, 7, 2, 6, 9, 6}, -1, FRUSTUM_TOP},
    {"across the far plane", {2, 2, 7, 6, 6, 9}, -1, FRUSTUM_FAR},
    {"across the near plane", {2, 2, -1, 6, 6, 1}, -1, FRUSTUM_NEAR},
    {"touching the right from outside", {8, 2, 2, 9, 6, 6}, -1, FRUSTUM_RIGHT},
    {"touching the near plane from outside", {2, 2, -1, 6, 6, 0}, -1, FRUSTUM_NEAR},
};

class Frustum : public TreeFixture {
 protected:
  void TearDown() override {
    select_culling_frustum(-1);
    TreeFixture::TearDown();
  }
};

TEST_F(Frustum, BoxesAgainstAKnownFrustum) {
  float clip[16];
  box_view_clip(clip, 0, 8, 0, 8, 0, 8);
  extract_frustum_planes(main_view_planes, clip);
  const float normals[6][4] = {{-1, 0, 0, 8}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 8}, {0, 0, -1, 8}, {0, 0, 1, 0}};
  for (int p = 0; p < 6; ++p) {
    const frustum_plane& plane = main_view_planes[p];
    EXPECT_EQ(plane.a, normals[p][0]) << p;
    EXPECT_EQ(plane.b, normals[p][1]) << p;
    EXPECT_EQ(plane.c, normals[p][2]) << p;
    EXPECT_EQ(plane.d, normals[p][3]) << p;
    EXPECT_EQ(plane.select_x, plane.a >= 0 ? -1 : 0) << p;
    EXPECT_EQ(plane.select_y, plane.b >= 0 ? -1 : 0) << p;
    EXPECT_EQ(plane.select_z, plane.c >= 0 ? -1 : 0) << p;
  }
  select_culling_frustum(BBOX_MAIN_VIEW);
  EXPECT_EQ(active_culling_plane_count, 6);
  std::vector<bbox_item> items;
  listing expected;
  for (uint32_t i = 0; i < std::size(BOX_CASES); ++i) {
    const box_case& c = BOX_CASES[i];
    const float* b = c.box.data();
    EXPECT_EQ(box_inside_active_planes(b[0], b[1], b[2], b[3], b[4], b[5]), c.outside_of < 0 ? 1 : 0) << c.what;
    for (int p = 0; p < 6; ++p) {
      EXPECT_EQ(farthest_corner_distance(main_view_planes[p], b) < 0, p == c.outside_of) << c.what << " plane " << p;
      const bool straddles = farthest_corner_distance(main_view_planes[p], b) >= 0 &&
                             nearest_corner_distance(main_view_planes[p], b) < 0;
      EXPECT_EQ(straddles, p == c.crosses) << c.what << " plane " << p;
    }
    items.push_back(item_of(BBOX_LIGHT, i, c.box));
    if (c.outside_of < 0) expected.emplace_back(BBOX_LIGHT, i);
  }
  // The tree lists the same boxes, whichever view culls.
  build(items);
  for (int v = 0; v < BBOX_VIEW_COUNT; ++v)
    EXPECT_EQ(sorted(range_listing(cull(v, main_view_planes, 6))), expected) << v;
}

TEST_F(Frustum, CameraPlanesComeInOrderWithUnitNormals) {
  const float eye[3] = {0, 0, 0}, target[3] = {0, 10, 0};
  float clip[16];
  camera_clip(clip, eye, target, 90, 100);
  frustum_plane planes[6];
  extract_frustum_planes(planes, clip);
  for (const frustum_plane& p : planes) EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5f);
  // A point just outside each plane in turn, looking along +y with x to the right, z up.
  const float points[6][3] = {{70, 50, 0}, {-70, 50, 0}, {0, 50, -60}, {0, 50, 60}, {0, 101, 0}, {0, 0.05f, 0}};
  for (int p = 0; p < 6; ++p)
    for (int q = 0; q < 6; ++q) {
      const float* x = points[p];
      const float distance = planes[q].a * x[0] + planes[q].b * x[1] + planes[q].c * x[2] + planes[q].d;
      EXPECT_EQ(distance < 0, p == q) << "point " << p << " plane " << q;
    }
}

TEST_F(Frustum, SelectingNoSetLetsEveryBoxThrough) {
  float clip[16];
  box_view_clip(clip, 0, 8, 0, 8, 0, 8);
  extract_frustum_planes(reflection_view_planes, clip);
  reflection_view_planes[FRUSTUM_WATER] = {0, 0, 1, -4, -1, -1, -1};
  select_culling_frustum(BBOX_REFLECTION_VIEW);
  EXPECT_EQ(active_culling_plane_count, 7);
  EXPECT_EQ(box_inside_active_planes(2, 2, 1, 6, 6, 3), 0);  // under the water
  EXPECT_EQ(box_inside_active_planes(2, 2, 1, 6, 6, 4), 1);  // reaching it exactly
  for (int kind : {3, -1, 99}) {
    select_culling_frustum(kind);
    EXPECT_EQ(active_culling_plane_count, 0);
    EXPECT_EQ(box_inside_active_planes(100, 100, 100, 101, 101, 101), 1);
  }
}

TEST_F(Frustum, InvertTransposeUndoesTheMatrix) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-2, 2);
  float m[16], t[16];
  for (int i = 0; i < 16; ++i) m[i] = value(random) + (i % 5 == 0 ? 4 : 0);
  invert_transpose_matrix(t, m);
  // t = inverse(m) transposed, so column i of t against column j of m is the identity.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += t[4 * i + k] * m[4 * j + k];
      EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-4f) << i << " " << j;
    }
}

// ---------------------------------------------------------------------------------------
// With the GL matrices

class FrustumGL : public Frustum {
 protected:
  static void SetUpTestSuite() { gl.open("frustum", 64, 64); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "no display";
    Frustum::SetUp();
    saved_far = far_plane;
    saved_far_reflection = far_reflection_plane;
  }
  void TearDown() override {
    if (!gl.context) return;
    far_plane = saved_far;
    far_reflection_plane = saved_far_reflection;
    map_width = map_height = 0;
    free(water_tile_planes);
    water_tile_planes = nullptr;
    water_tile_plane_capacity = 0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Frustum::TearDown();
  }
  static void load(GLenum mode, const float m[16]) {
    glMatrixMode(mode);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
  }
  // The camera over the map's corner, looking at (6, 6, 0) from the south; and the same
  // camera mirrored in the water plane z = h.
  static void load_camera(float h, bool mirrored) {
    const float eye[3] = {6, -10, 10}, target[3] = {6, 6, 0}, up[3] = {0, 0, 1};
    float p[16], v[16];
    perspective_matrix(p, 60, 1, 0.1f, 100);
    look_at(v, eye, target, up);
    load(GL_PROJECTION, p);
    if (mirrored) {
      // Reflection about z = h: translate by h, scale z by -1, translate by -h.
      const float mirror[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 2 * h, 1};
      float m[16];
      multiply(m, v, mirror);
      memcpy(v, m, sizeof(m));
    }
    load(GL_MODELVIEW, v);
  }
  static float plane_distance(const frustum_plane& p, const float x[3]) {
    return p.a * x[0] + p.b * x[1] + p.c * x[2] + p.d;
  }

  static gfx_test::hidden_gl_window gl;
  float saved_far = 0, saved_far_reflection = 0;
};
gfx_test::hidden_gl_window FrustumGL::gl;

TEST_F(FrustumGL, MainViewCullsFromTheLoadedMatricesOnlyWhenMarked) {
  build({item_of(BBOX_LIGHT, 1, {2, 2, 2, 3, 3, 3}), item_of(BBOX_LIGHT, 2, {20, 2, 2, 21, 3, 3})});
  float clip[16], identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  box_view_clip(clip, 0, 8, 0, 8, 0, 8);
  load(GL_PROJECTION, clip);
  load(GL_MODELVIEW, identity);
  tree->current_view = BBOX_REFLECTION_VIEW;
  update_main_view_frustum();
  EXPECT_EQ(tree->current_view, BBOX_REFLECTION_VIEW);
  EXPECT_EQ(tree->views[BBOX_MAIN_VIEW].marked, 0);
  EXPECT_EQ(tree->views[BBOX_MAIN_VIEW].plane_mask, 63u);
  EXPECT_EQ(range_listing(tree->views[BBOX_MAIN_VIEW]), (listing{{BBOX_LIGHT, 1}}));
  EXPECT_EQ(main_view_planes[FRUSTUM_RIGHT].d, 8.0f);
  // Unmarked: another matrix changes nothing, not even the planes.
  box_view_clip(clip, 16, 24, 0, 8, 0, 8);
  load(GL_PROJECTION, clip);
  update_main_view_frustum();
  EXPECT_EQ(main_view_planes[FRUSTUM_RIGHT].d, 8.0f);
  EXPECT_EQ(range_listing(tree->views[BBOX_MAIN_VIEW]), (listing{{BBOX_LIGHT, 1}}));
  mark_bbox_tree_dirty(tree);
  update_main_view_frustum();
  EXPECT_EQ(range_listing(tree->views[BBOX_MAIN_VIEW]), (listing{{BBOX_LIGHT, 2}}));

  // The same planes through the double matrices, into the current view.
  double a[16], b[16];
  box_view_clip(clip, 0, 8, 0, 8, 0, 8);
  for (int i = 0; i < 16; ++i) a[i] = clip[i], b[i] = identity[i];
  tree->current_view = BBOX_SHADOW_VIEW;
  set_frustum_from_double_matrices(a, b);
  EXPECT_EQ(tree->views[BBOX_SHADOW_VIEW].plane_mask, 63u);
  EXPECT_EQ(tree->views[BBOX_SHADOW_VIEW].planes[FRUSTUM_RIGHT].d, 8.0f);
  EXPECT_EQ(tree->views[BBOX_SHADOW_VIEW].planes[FRUSTUM_LEFT].a, 1.0f);
}

TEST_F(FrustumGL, ShadowViewTakesTheSunsMatricesAndItsPosition) {
  build({item_of(BBOX_LIGHT, 1, {2, 2, 2, 3, 3, 3}), item_of(BBOX_LIGHT, 2, {9, 3, 0, 10, 5, 6}),
         item_of(BBOX_LIGHT, 3, {-3, 3, 0, -2, 5, 6}), item_of(BBOX_LIGHT, 4, {500, 3, 0, 501, 5, 6})});
  float clip[16], identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  box_view_clip(clip, 0, 8, 0, 8, 0, 8);
  extract_frustum_planes(main_view_planes, clip);
  box_view_clip(clip, -100, 100, -100, 100, -100, 100);
  load(GL_PROJECTION, clip);
  load(GL_MODELVIEW, identity);
  const float saved_sun[4] = {sun_position[0], sun_position[1], sun_position[2], sun_position[3]};
  sun_position[0] = 400;
  sun_position[1] = 0;
  sun_position[2] = 400;
  update_shadow_view_frustum();
  memcpy(sun_position, saved_sun, sizeof(saved_sun));
  EXPECT_EQ(tree->current_view, BBOX_MAIN_VIEW);
  EXPECT_EQ(shadow_view_planes[FRUSTUM_RIGHT].d, 100.0f);
  EXPECT_EQ(sorted(range_listing(tree->views[BBOX_SHADOW_VIEW])), (listing{{BBOX_LIGHT, 1}, {BBOX_LIGHT, 2}}));
}

TEST_F(FrustumGL, ReflectionViewSeesOnlyThroughTheVisibleWaterTiles) {
  map_width = 4;
  map_height = 4;
  reserve_water_tile_planes(1);
  const float h = 0;
  // Reflecting water at tile (0, 1) on the first column and at (3, 3) in the far corner;
  // a tree above the first, one above dry ground, one under the water.
  build({item_of(BBOX_REFLECTING_WATER_TILE, 1 * 4096 + 0, {-200, 3, 0, 3, 6, 0}, 0, 231),
         item_of(BBOX_REFLECTING_WATER_TILE, 3 * 4096 + 3, {9, 9, 0, 212, 212, 0}, 0, 231),
         item_of(object3d_item_type(0, 0, 0, 0), 4096, {1, 4, 0, 2, 5, 3}),
         item_of(object3d_item_type(0, 0, 0, 0), 8192, {6.2f, 0.2f, 0, 6.8f, 0.8f, 3}),
         item_of(object3d_item_type(0, 0, 0, 0), 12288, {1, 4, -3, 2, 5, -1})});
  load_camera(h, false);
  update_main_view_frustum();
  const bbox_view& main = tree->views[BBOX_MAIN_VIEW];
  ASSERT_EQ(main.stop[BBOX_REFLECTING_WATER_TILE] - main.start[BBOX_REFLECTING_WATER_TILE], 2u);

  far_reflection_plane = far_plane;
  load_camera(h, true);
  tree->current_view = BBOX_MAIN_VIEW;
  update_reflection_view_frustum(h);
  EXPECT_EQ(tree->current_view, BBOX_MAIN_VIEW);
  EXPECT_EQ(water_tile_plane_capacity, 2);  // grown to the visible tiles
  // The water plane, kept for the oblique projection too.
  const frustum_plane& water = reflection_view_planes[FRUSTUM_WATER];
  EXPECT_EQ(water.c, 1.0f);
  EXPECT_EQ(water.d, -h);
  EXPECT_EQ(water.select_x, -1);
  EXPECT_EQ(water.select_y, -1);
  EXPECT_EQ(water.select_z, -1);
  EXPECT_EQ(reflection_clip_plane[2], 1.0);
  EXPECT_EQ(tree->views[BBOX_REFLECTION_VIEW].plane_mask, 127u);
  // Only the tree standing in the first tile's water is mirrored.
  const listing reflected = range_listing(tree->views[BBOX_REFLECTION_VIEW]);
  EXPECT_NE(std::find(reflected.begin(), reflected.end(), std::make_pair(object3d_item_type(0, 0, 0, 0), 4096u)),
            reflected.end());
  EXPECT_EQ(std::find(reflected.begin(), reflected.end(), std::make_pair(object3d_item_type(0, 0, 0, 0), 8192u)),
            reflected.end());
  EXPECT_EQ(std::find(reflected.begin(), reflected.end(), std::make_pair(object3d_item_type(0, 0, 0, 0), 12288u)),
            reflected.end());
  // Each portal plane runs through the mirrored eye and one edge of its square, widened by the
  // margin at the map's border: x from -200 on the first column, y to 3 * 4 + 200 on the last row.
  const float eye[3] = {6, -10, -10};
  const float edges[2][4][3] = {{{-200, 3, 0}, {3, 3, 0}, {3, 6, 0}, {-200, 6, 0}},
                                {{9, 9, 0}, {212, 9, 0}, {212, 212, 0}, {9, 212, 0}}};
  for (int t = 0; t < 2; ++t) {
    const int tile = main.items[main.start[BBOX_REFLECTING_WATER_TILE] + t].id == 4096 ? 0 : 1;
    const float centre[3] = {(edges[tile][0][0] + edges[tile][2][0]) / 2, (edges[tile][0][1] + edges[tile][2][1]) / 2, 0};
    for (int e = 0; e < 4; ++e) {
      const frustum_plane& p = water_tile_planes[4 * t + e];
      const float* from = edges[tile][e];
      const float* to = edges[tile][(e + 1) % 4];
      const float scale = std::fabs(p.d) + 1;
      EXPECT_NEAR(plane_distance(p, eye) / scale, 0, 1e-4) << t << " " << e;
      EXPECT_NEAR(plane_distance(p, from) / scale, 0, 1e-4) << t << " " << e;
      EXPECT_NEAR(plane_distance(p, to) / scale, 0, 1e-4) << t << " " << e;
      EXPECT_GT(plane_distance(p, centre), 0) << t << " " << e;
    }
  }

  // A nearer reflection far plane pulls the seventh plane's neighbour in by the difference.
  const float camera_far_d = reflection_view_planes[FRUSTUM_FAR].d;
  far_reflection_plane = far_plane - 40;
  update_reflection_view_frustum(h);  // unmarked: nothing changes
  EXPECT_EQ(reflection_view_planes[FRUSTUM_FAR].d, camera_far_d);
  mark_bbox_tree_dirty(tree);
  update_reflection_view_frustum(h);
  EXPECT_NEAR(reflection_view_planes[FRUSTUM_FAR].d, camera_far_d - 40, 1e-3);

  // Without reflecting water in the main view nothing is mirrored.
  remove_water_tile_from_bbox_tree(tree, 4096, 1);
  remove_water_tile_from_bbox_tree(tree, 3 * 4096 + 3, 1);
  load_camera(h, false);
  mark_bbox_tree_dirty(tree);
  update_main_view_frustum();
  load_camera(h, true);
  update_reflection_view_frustum(h);
  for (int t = 0; t < BBOX_ITEM_TYPE_COUNT; ++t)
    EXPECT_EQ(tree->views[BBOX_REFLECTION_VIEW].stop[t], tree->views[BBOX_REFLECTION_VIEW].start[t]) << t;
}

TEST_F(FrustumGL, ObliqueProjectionClipsAtTheWater) {
  const float h = 1.5f;
  load_camera(h, true);
  float projection[16], model_view[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
  reflection_clip_plane[0] = reflection_clip_plane[1] = 0;
  reflection_clip_plane[2] = 1;
  reflection_clip_plane[3] = -h;
  GLint depth = 0, after = 0, mode = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  push_oblique_reflection_projection();
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &after);
  EXPECT_EQ(after, depth + 1);
  float oblique[16], clip[16];
  glGetFloatv(GL_PROJECTION_MATRIX, oblique);
  multiply(clip, oblique, model_view);
  // Points of the water surface in view lie on the near plane (z = -w); above it is in front.
  auto ndc_z = [&](float x, float y, float z) {
    const float p[4] = {x, y, z, 1};
    float c[4] = {};
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) c[r] += clip[4 * k + r] * p[k];
    return c[2] / c[3];
  };
  for (const auto& p : {std::array<float, 2>{6, 6}, {4, 8}, {8, 3}}) {
    EXPECT_NEAR(ndc_z(p[0], p[1], h), -1.0f, 1e-3f) << p[0] << " " << p[1];
    EXPECT_GT(ndc_z(p[0], p[1], h + 1), -1.0f);
    EXPECT_LT(ndc_z(p[0], p[1], h - 1), -1.0f);
  }
  // The other rows are the projection's own.
  for (int k = 0; k < 4; ++k)
    for (int r : {0, 1, 3}) EXPECT_EQ(oblique[4 * k + r], projection[4 * k + r]);
  pop_reflection_projection();
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &after);
  EXPECT_EQ(after, depth);
  glGetFloatv(GL_PROJECTION_MATRIX, oblique);
  EXPECT_EQ(memcmp(oblique, projection, sizeof(oblique)), 0);
}

}  // namespace
