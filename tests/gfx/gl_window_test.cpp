// The game window: the video-mode table, the context it gets under Mesa, the size the X
// server gives it, and the conversions every drawing module relies on.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "config/string_utils.h"
#include "gfx/extensions.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "hud/hud.h"
#include "render/camera.h"

namespace {

using orvane_test::GameWindowTest;

// Tests the mode, depth, GLSL version and scaling functions without a window, then opens real
// windows and compares what GL, SDL and the X server report. The code under test keeps its state
// in globals, so tests write the inputs straight into them and put defaults back for whichever
// test runs next in the process. Window tests go through open_with_mode, which stores the mode and
// user size before opening; the fixture's TearDown closes the window and resets those values.
TEST(VideoModes, SizeOfEachModeWithUserDefinedAndOutOfRangeRows) {
  video_width = 1000;
  video_height = 700;
  struct row {
    int mode, width, height;
  };
  // Mode 0 takes the user size, set to 1000 by 700 above so that it cannot be mistaken for the 640
  // by 480 that the out-of-range modes 35 and -1 fall back to.
  const row rows[] = {{0, 1000, 700},   {1, 640, 480},    {2, 640, 480},   {4, 800, 600},  {21, 800, 480},
                      {28, 1920, 1080}, {34, 3840, 2160}, {35, 640, 480},  {-1, 640, 480}};
  for (const row& r : rows) {
    int width = 0, height = 0;
    video_mode_size(r.mode, &width, &height);
    EXPECT_EQ(width, r.width) << "mode " << r.mode;
    EXPECT_EQ(height, r.height) << "mode " << r.mode;
  }
  video_width = 640;
  video_height = 480;
}

TEST(VideoModes, ModeFollowsTheDesktopDepth) {
  // Modes 27 and 28 are twins for 16-bit and 32-bit colour. Depth 16 picks 27 and the other depths
  // tried pick 28, even 8; mode 0 has no twin and stays.
  EXPECT_EQ(video_mode_for_depth(28, 16), 27);
  EXPECT_EQ(video_mode_for_depth(27, 16), 27);
  EXPECT_EQ(video_mode_for_depth(27, 32), 28);
  EXPECT_EQ(video_mode_for_depth(27, 8), 28);
  EXPECT_EQ(video_mode_for_depth(34, 32), 34);
  EXPECT_EQ(video_mode_for_depth(0, 16), 0);
}

TEST(GlContext, GlslVersionBelongsToTheContextVersion) {
  struct row {
    int profile, major, minor, glsl;
  };
  // Results for profile 4 lie 10000 above the GLSL number, so 3.1 gives 10000 + 310 = 10310.
  // Combinations without an entry, such as 4.1 under profile 2 or anything under profile 3 here,
  // give 0.
  const row rows[] = {{2, 2, 0, 110}, {2, 2, 1, 120}, {1, 3, 2, 150}, {2, 3, 3, 330}, {2, 4, 1, 0},
                      {4, 2, 0, 10100}, {4, 3, 1, 10310}, {4, 3, 2, 0}, {3, 2, 1, 0}};
  for (const row& r : rows) {
    gl_context_profile = r.profile;
    gl_context_major = r.major;
    gl_context_minor = r.minor;
    EXPECT_EQ(get_glsl_version(), r.glsl) << r.profile << " " << r.major << "." << r.minor;
  }
  gl_context_major = 3;
  gl_context_minor = 2;
  // The version is folded as major * 100 + minor * 10, so 3.2 becomes 320.
  EXPECT_EQ(gl_context_version(), 320);
  gl_context_profile = gl_context_major = gl_context_minor = 0;
}

TEST(WindowScale, PointsBecomeDrawablePixelsRoundedAwayFromZero) {
  struct row {
    float scale;
    int x, y, out_x, out_y;
  };
  // At scale 1.5 the point (1, -1) becomes (1.5, -1.5) and rounds to (2, -2). Truncation would
  // give (1, -1), and adding a half before flooring would give -1 for y.
  const row rows[] = {{1.5f, 1, -1, 2, -2}, {2.0f, 10, 7, 20, 14}, {1.0f, -3, 5, -3, 5}};
  for (const row& r : rows) {
    window_scale_x = window_scale_y = r.scale;
    int x = r.x, y = r.y;
    scale_window_to_drawable(&x, &y);
    EXPECT_EQ(x, r.out_x);
    EXPECT_EQ(y, r.out_y);
  }
  window_scale_x = 1.5f;
  window_scale_y = 2.0f;
  EXPECT_EQ(window_pixel_scale_max(), 2.0f);
  window_scale_x = window_scale_y = 1.0f;
}

// The first three fields are the input, the rest the expected outcome. The user size counts only
// for mode 0.
struct window_case {
  int mode, user_width, user_height;
  int width, height, stored_mode;
};
// GoogleTest finds this by argument lookup and uses it to name the case in failure messages
// instead of dumping its bytes.
void PrintTo(const window_case& c, std::ostream* os) { *os << "video_mode " << c.mode; }
class WindowSizeTest : public GameWindowTest, public testing::WithParamInterface<window_case> {};

// Under Xvfb the desktop has 24-bit colour, so 16-bit modes move to their 32-bit twin.
TEST_P(WindowSizeTest, XServerShowsTheWindowAtTheModeSize) {
  const window_case& c = GetParam();
  open_with_mode(c.mode, c.user_width, c.user_height);
  // Opening may rewrite the mode: 5 is stored as 6 here, while the out-of-range 35 stays as it is.
  EXPECT_EQ(video_mode, c.stored_mode);
  int width = 0, height = 0;
  std::string title;
  ASSERT_TRUE(x_window_size(&width, &height, &title));
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  EXPECT_EQ(title, "Orvane");
  EXPECT_EQ(window_width, c.width);
  EXPECT_EQ(window_height, c.height);
  EXPECT_EQ(view_ready, 1);
}
INSTANTIATE_TEST_SUITE_P(Modes, WindowSizeTest,
                         testing::Values(window_case{0, 1000, 700, 1000, 700, 0},
                                         window_case{5, 640, 480, 1024, 768, 6},
                                         window_case{35, 640, 480, 640, 480, 35},
                                         window_case{0, 900, 480, 900, 480, 0}),
                         [](const testing::TestParamInfo<window_case>& info) {
                           const window_case& c = info.param;
                           // Test names must be unique and may not hold a minus sign. The size
                           // keeps the two mode 0 cases apart, as mode0_1000x700 and
                           // mode0_900x480, and a negative mode would be written as 0.
                           return "mode" + std::to_string(c.mode < 0 ? 0 : c.mode) + "_" + std::to_string(c.width) +
                                  "x" + std::to_string(c.height);
                         });

TEST_F(GameWindowTest, MesaGivesACompatibilityContextWithGlDefaults) {
  open_with_mode(4);
  EXPECT_EQ(gl_context_profile, 2);
  EXPECT_GE(gl_context_version(), 300);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(get_gl_context_description()).rfind("OpenGL Compatibility ", 0), 0u)
      << get_gl_context_description();
  // A core profile returns null for this query, so a string confirms the compatibility context.
  EXPECT_NE(glGetString(GL_EXTENSIONS), nullptr);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(log_pending_gl_errors(__FILE__, __LINE__), 0u);
}

// Client texts are ISO-8859-1; SDL and the window manager take UTF-8.
TEST_F(GameWindowTest, AnAccentedTitleReachesTheWindowAsUtf8) {
  // Set after SetUp has filled the strings and before the window takes its title. The single byte
  // EA must arrive as the pair C3 AA.
  strcpy_capped(w_principal_str, "Fen\xEAtre d'Orvane", sizeof(w_principal_str));
  open_with_mode(4);
  EXPECT_STREQ(SDL_GetWindowTitle(game_window), "Fen\xC3\xAAtre d'Orvane");
  init_localised_strings();
}

TEST_F(GameWindowTest, ModeChangesResizeUnlessFullScreenIsAsked) {
  open_with_mode(4);
  // A full-screen request only stores the mode; switching back to a window applies it.
  EXPECT_EQ(apply_video_mode(6, 1), 1);
  EXPECT_EQ(video_mode, 6);
  // Set by hand so that the switch below starts from full screen and takes the path back to a
  // window.
  full_screen = 1;
  switch_fullscreen_mode();
  EXPECT_EQ(full_screen, 0);
  // The X server applies the resize in its own time: wait for it, up to 5 s on a loaded machine.
  SDL_Event event;
  int width = 0, height = 0;
  for (int i = 0; i < 500; ++i) {
    while (SDL_PollEvent(&event)) {
    }
    ASSERT_TRUE(x_window_size(&width, &height, nullptr));
    if (width == 1024 && height == 768) break;
    SDL_Delay(10);
  }
  // Called once the wait is over, so that window_width is compared after the resize has arrived.
  refresh_window_pixel_scale();
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_EQ(window_width, 1024);
}

TEST_F(GameWindowTest, SceneProjectionKeepsTheFarMatrixForTheSky) {
  open_with_mode(4);
  isometric = 1;
  // The HUD strips of UI scale 1, whatever an earlier test left.
  const int saved_hud_x = hud_x, saved_hud_y = hud_y;
  hud_x = 64;
  hud_y = 49;
  set_scene_projection();
  hud_x = saved_hud_x;
  hud_y = saved_hud_y;
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  // The orthographic box: x scale 1 / (zoom * aspect), with aspect (800 - 64) / (600 - 49),
  // beside the HUD strips of UI scale 1.
  double aspect = (800.0 - 64.0) / (600.0 - 49.0);
  // The aspect is 736 / 551, about 1.336, so with a zoom of 3 the expected x scale is about
  // 0.2495.
  EXPECT_NEAR(projection[0], 1.0 / (3.0 * aspect), 1e-6);
  // The last element is 1 in an orthographic matrix and 0 in a perspective one, which has -1 at
  // index 11 instead.
  EXPECT_NEAR(projection[15], 1.0, 1e-9);
  EXPECT_NEAR(far_projection_matrix[11], -1.0, 1e-9);  // a perspective matrix
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  // Matrix calls act on the current mode, so code that follows relies on modelview being selected
  // again.
  EXPECT_EQ(mode, GL_MODELVIEW);
}

}  // namespace
