// Missile traces drawn on a real GL context under the test X server and read back by pixel
// rows: a critical hit is a wide faint blue band under a narrow bright line, a hit only the
// grey lines, a miss a stippled red line with gaps; the GL state comes back as it was.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "gfx/video_options.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "world/missiles.h"
#include "world_test_support.h"

namespace {

constexpr int VIEW = 96;
constexpr int PIXELS_PER_UNIT = 12;  // the view is 8 units square
constexpr float LINE_Y = 48.5f / PIXELS_PER_UNIT;  // the middle of pixel row 48

uint32_t test_now = 1000;
uint32_t test_clock() { return test_now; }

class MissileTraces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl.open("missile traces", VIEW, VIEW); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    missiles_clock = test_clock;
    use_eye_candy = 0;
    reset_missiles();
    saved_type = missile_types[0];
    missile_types[0] = missile_type{};
    missile_types[0].trace_length = 2.0f;
    missile_types[0].speed = 20.0f;
    glViewport(0, 0, VIEW, VIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 8, 0, 8, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    if (!gl.context) return;
    reset_missiles();
    missile_types[0] = saved_type;
    use_eye_candy = 1;
    missiles_clock = [] { return static_cast<uint32_t>(SDL_GetTicks()); };
  }
  // One missile of the kind from x 0.5 to 7.5 along the line, 250 ms into its flight (its
  // head at x 5.5, its trace from 3.5), drawn and read back.
  static world_test::bytes draw_one(int shot_kind) {
    const float start[3] = {0.5f, LINE_Y, 0.0f};
    const float target[3] = {7.5f, LINE_Y, 0.0f};
    test_now = 1000;
    advance_missiles();
    EXPECT_EQ(add_missile(0, start, target, shot_kind), 0);
    test_now += 250;
    advance_missiles();
    render_missile_traces();
    glFinish();
    return world_test::read_square_view(VIEW);
  }
  static const uint8_t* at(const world_test::bytes& p, int x, int y) { return &p[(static_cast<size_t>(y) * VIEW + x) * 3]; }
  static gfx_test::hidden_gl_window gl;
  missile_type saved_type{};
};
gfx_test::hidden_gl_window MissileTraces::gl;

// Near the head: x 5.2 units.
constexpr int HEAD_COLUMN = static_cast<int>(5.2f * PIXELS_PER_UNIT);
constexpr int LINE_ROW = 48;

TEST_F(MissileTraces, ACriticalHitIsAWideBlueBandUnderANarrowBrightLine) {
  const world_test::bytes p = draw_one(2);
  const uint8_t* centre = at(p, HEAD_COLUMN, LINE_ROW);
  const uint8_t* band = at(p, HEAD_COLUMN, LINE_ROW + 2);
  const uint8_t* outside = at(p, HEAD_COLUMN, LINE_ROW + 8);
  EXPECT_GT(centre[0], 100);  // the narrow line is pale, near white
  EXPECT_GT(centre[2], 220);
  EXPECT_LT(band[0], 30);  // the band alone: blue without red
  EXPECT_GT(band[2], 40);
  EXPECT_GT(band[2], band[1]);
  EXPECT_EQ(outside[2], 0);
  // Before the tail: nothing.
  EXPECT_EQ(at(p, static_cast<int>(3.0f * PIXELS_PER_UNIT), LINE_ROW)[2], 0);
}

TEST_F(MissileTraces, AHitIsGreyWithoutTheBand) {
  const world_test::bytes p = draw_one(1);
  const uint8_t* centre = at(p, HEAD_COLUMN, LINE_ROW);
  EXPECT_GT(centre[0], 100);
  EXPECT_NEAR(centre[0], centre[2], 3);
  EXPECT_EQ(at(p, HEAD_COLUMN, LINE_ROW + 2)[2], 0);
}

TEST_F(MissileTraces, AMissIsAStippledRedLine) {
  const world_test::bytes p = draw_one(0);
  int lit = 0, dark = 0;
  for (int x = static_cast<int>(3.6f * PIXELS_PER_UNIT); x < HEAD_COLUMN; ++x) {
    const uint8_t* c = at(p, x, LINE_ROW);
    if (c[0] > 40) {
      ++lit;
      EXPECT_GT(c[0], c[2]);
    } else {
      ++dark;
    }
  }
  EXPECT_GT(lit, 4);
  EXPECT_GT(dark, 4);  // the stipple's gaps
  GLboolean stipple = GL_TRUE, lighting = GL_TRUE;
  glGetBooleanv(GL_LINE_STIPPLE, &stipple);
  glGetBooleanv(GL_BLEND, &lighting);
  EXPECT_EQ(stipple, GL_FALSE);
  EXPECT_EQ(lighting, GL_FALSE);
}

}  // namespace
