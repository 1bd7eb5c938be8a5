// 2D mode and the map position under the pointer: the ray walk over a small height map
// without GL, then under Xvfb the 2D projection, the textured quads and the depth-buffer pick
// of a known quad drawn in a 3D view beside the HUD's strips.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/events.h"
#include "core/misc.h"
#include "gfx/gl_test_window.h"
#include "gfx/two_d.h"
#include "hud/hud.h"
#include "render/scene.h"
#include "ui/widget_gl.h"
#include "world/tile_map.h"

namespace {
// A 4 x 4 tile map (24 x 24 cells, world 0 to 12) of flat ground at height 0 with a plateau
// at height 2 over cells 8 to 13 (world 4 to 7) on both axes.
class RayWalkTest : public testing::Test {
 protected:
  void SetUp() override {
    map_width = map_height = 4;
    const int cells = CELLS_PER_TILE * 4;
    height_map = static_cast<uint8_t*>(malloc(static_cast<size_t>(cells) * cells));
    for (int cy = 0; cy < cells; ++cy)
      for (int cx = 0; cx < cells; ++cx)
        height_map[cy * cells + cx] = (cx >= 8 && cx <= 13 && cy >= 8 && cy <= 13) ? 21 : 11;  // 2.0 : 0.0
  }
  void TearDown() override { free_tile_map(); }

  // The ray from the origin towards the target, as long as the view's depth.
  static void aim(float ox, float oy, float oz, float tx, float ty, float tz) {
    float d[3] = {tx - ox, ty - oy, tz - oz};
    float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    mouse_ray = {{ox, oy, oz}, {d[0] / n, d[1] / n, d[2] / n}, 40.0f};
  }
  static std::pair<int, int> walk() {
    int16_t x = 0, y = 0;
    mouse_ray_to_tile_coords(&x, &y);
    return {x, y};
  }
};
}  // namespace

TEST_F(RayWalkTest, TheRayMeetsTheGroundWhereItIsAndOtherwiseCrossesHeightZero) {
  struct ray_case {
    const char* what;
    float ox, oy, oz, tx, ty, tz;  // origin and a point on the ray
    std::pair<int, int> tile;
  } cases[] = {
      {"straight down onto flat ground", 3.3f, 2.6f, 10, 3.3f, 2.6f, 0, {6, 5}},
      {"from far above onto the plateau", 1.0f, 1.5f, 10, 5.3f, 5.6f, 2, {10, 11}},
      {"heading down the x axis onto the plateau", 11.0f, 1.5f, 10, 6.7f, 5.6f, 2, {13, 11}},
      {"heading down both axes onto the plateau", 11.0f, 11.5f, 10, 6.3f, 5.2f, 2, {12, 10}},
      // Going down one axis the ray leaves each square through the square's own near edge.
      {"up x and down y onto the plateau", 1.0f, 11.5f, 10, 6.6f, 6.4f, 2, {13, 12}},
      {"up x and down y onto the plateau's near side", 1.0f, 10.5f, 10, 5.4f, 6.6f, 2, {10, 13}},
      {"beside the map: height 0", 20.0f, 20.0f, 10, 27.5f, 20.0f, 0, {55, 40}},
  };
  for (const ray_case& c : cases) {
    SCOPED_TRACE(c.what);
    aim(c.ox, c.oy, c.oz, c.tx, c.ty, c.tz);
    EXPECT_EQ(walk(), c.tile);
  }
}

TEST_F(RayWalkTest, WithoutAMapOrACrossingTheAnswerIsPlainOrOutsideEveryMap) {
  aim(1.0f, 1.5f, 10, 5.3f, 5.6f, 2);
  free_tile_map();
  // (5.3, 5.6) at height 2 lies on the way down to height 0 at (6.375, 6.625).
  EXPECT_EQ(walk(), (std::pair<int, int>{12, 13})) << "no map: the ray crosses height 0";

  mouse_ray = {{1, 1, 3}, {1, 0, 0}, 40};
  EXPECT_EQ(walk(), (std::pair<int, int>{-1, -1})) << "a level ray crosses no height";
  mouse_ray = {{std::numeric_limits<float>::quiet_NaN(), 1, 3}, {0, 0, -1}, 40};
  EXPECT_EQ(walk(), (std::pair<int, int>{-1, -1}));
  mouse_ray = {{1e30f, 1, 3}, {0.6f, 0, -0.8f}, 40};
  EXPECT_EQ(walk(), (std::pair<int, int>{32767, 2})) << "far beyond: saturated, not wrapped";
}

namespace {
struct rgb {
  int r, g, b;
};

rgb pixel(int x, int y) {
  unsigned char p[3] = {0, 0, 0};
  glReadPixels(x, window_height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

bool same(rgb a, rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class TwoDTest : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600
    hud_x = 64;
    hud_y = 48;
    render_fog = 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    render_fog = 1;
    GameWindowTest::TearDown();
  }
};
}  // namespace

TEST_F(TwoDTest, TwoDModeMapsPixelsFromTheTopLeftAndRestoresTheThreeDView) {
  ASSERT_EQ(window_width, 800);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(2, 2, 2);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  render_fog = 0;

  push_2d_mode();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  glDisable(GL_TEXTURE_2D);
  glColor3f(1, 0, 0);
  gl_filled_rect(0, 0, 1, 1);
  glColor3f(0, 1, 0);
  gl_filled_rect(799, 599, 800, 600);
  pop_2d_mode();
  glFinish();
  EXPECT_TRUE(same(pixel(0, 0), {255, 0, 0})) << "(0, 0) is the top-left pixel";
  EXPECT_TRUE(same(pixel(799, 599), {0, 255, 0})) << "(800, 600) is the bottom-right corner";
  EXPECT_TRUE(same(pixel(1, 1), {0, 0, 0}));

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 48) << "the 3D view sits above the bottom strip";
  EXPECT_EQ(viewport[2], 800 - 64);
  EXPECT_EQ(viewport[3], 600 - 48);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_FOG)) << "fog off with the option off, whatever it was before";
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  EXPECT_DOUBLE_EQ(projection[0], 2.0) << "the 3D projection is back";
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  render_fog = 1;
  push_2d_mode();
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  pop_2d_mode();
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  glDisable(GL_FOG);
}

TEST_F(TwoDTest, TexturedQuadsPutTheirCornersWhereTheCoordinatesSay) {
  // Texels: red, green on the first row; blue, white on the second.
  const unsigned char texels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  push_2d_mode();
  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  emit_textured_quad(0, 0, 10, 20, 0, 0, 1, 1);
  emit_textured_quad_rotated(20, 0, 30, 20, 0, 0, 1, 1);
  glEnd();
  pop_2d_mode();
  glFinish();
  glDeleteTextures(1, &texture);
  EXPECT_TRUE(same(pixel(1, 18), {0, 0, 255})) << "texture (0, 1) at the bottom-left corner (0, 20)";
  EXPECT_TRUE(same(pixel(1, 1), {255, 0, 0}));
  EXPECT_TRUE(same(pixel(8, 1), {0, 255, 0}));
  EXPECT_TRUE(same(pixel(21, 18), {255, 0, 0})) << "turned: texture (0, 0) at the bottom left";
  EXPECT_TRUE(same(pixel(21, 1), {0, 255, 0}));
  EXPECT_TRUE(same(pixel(28, 1), {255, 255, 255}));
}

TEST_F(TwoDTest, PickingGivesTheMapPositionOfTheQuadDrawnUnderThePointer) {
  // The frame as the game draws it: the 3D view beside the strips, then 2D over it.
  push_2d_mode();
  pop_2d_mode();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, (800.0 - hud_x) / (600.0 - hud_y), 0.5, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(10, -2, 12, 10, 12, 0, 0, 0, 1);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.3f, 0.6f, 0.3f);
  glBegin(GL_QUADS);  // a flat piece of ground at height 0.5
  glVertex3f(0, 0, 0.5f);
  glVertex3f(20, 0, 0.5f);
  glVertex3f(20, 25, 0.5f);
  glVertex3f(0, 25, 0.5f);
  glEnd();
  store_scene_matrices();
  glFinish();

  GLdouble model[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  int checked = 0;
  for (int my = 80; my < 540; my += 23) {
    for (int mx = 30; mx < 720; mx += 31) {
      // Where the pixel's centre looks at the ground, worked out from the ray through it.
      double wy = window_height - 1 - my + 0.5, wx = mx + 0.5;
      double n[3], f[3];
      gluUnProject(wx, wy, 0.0, model, projection, viewport, &n[0], &n[1], &n[2]);
      gluUnProject(wx, wy, 1.0, model, projection, viewport, &f[0], &f[1], &f[2]);
      double t = (0.5 - n[2]) / (f[2] - n[2]);
      double gx = 2 * (n[0] + t * (f[0] - n[0])), gy = 2 * (n[1] + t * (f[1] - n[1]));
      if (t < 0 || t > 1 || gx < 1 || gx > 39 || gy < 1 || gy > 49) continue;
      // Away from cell edges, where the depth buffer's rounding could tip the answer.
      double fx = gx - std::floor(gx), fy = gy - std::floor(gy);
      if (fx < 0.2 || fx > 0.8 || fy < 0.2 || fy > 0.8) continue;
      mouse_x = mx;
      mouse_y = my;
      int16_t x = 0, y = 0;
      mouse_to_tile_coords(&x, &y);
      EXPECT_EQ(x, static_cast<int>(gx)) << mx << "," << my;
      EXPECT_EQ(y, static_cast<int>(gy)) << mx << "," << my;
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}
