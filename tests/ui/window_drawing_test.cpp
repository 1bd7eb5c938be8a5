// Windows drawn under Xvfb with Mesa's software GL, checked by pixels in regions.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/events.h"
#include "gfx/gl_test_window.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/windows.h"

namespace {
struct rgb {
  int r, g, b;
};

rgb pixel(int x, int y) {
  unsigned char p[3] = {0, 0, 0};
  glReadBuffer(GL_BACK);
  glReadPixels(x, window_height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

::testing::AssertionResult near(rgb got, rgb want) {
  if (std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r << ","
                                       << want.g << "," << want.b;
}

// Thin lines land on either pixel of a half-pixel boundary: look at the 3 x 3 block.
bool near_somewhere_around(int x, int y, rgb want) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (near(pixel(x + dx, y + dy), want)) return true;
  return false;
}

const rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
const rgb border{196, 145, 99};  // 0.77, 0.57, 0.39


// Writes the frame as a BMP, top row first, for a person to look at.
bool save_frame(const std::string& path) {
  std::vector<unsigned char> rows(static_cast<size_t>(window_width) * window_height * 3);
  glReadPixels(0, 0, window_width, window_height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, window_width, window_height, 24, SDL_PIXELFORMAT_RGB24);
  if (!surface) return false;
  for (int y = 0; y < window_height; ++y)
    memcpy(static_cast<unsigned char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
           rows.data() + static_cast<size_t>(window_height - 1 - y) * window_width * 3,
           static_cast<size_t>(window_width) * 3);
  bool saved = SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}
}  // namespace

class WindowDrawingTest : public orvane_test::GameWindowTest {
 protected:
  int root = -1, a = -1, b = -1;
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600
    win_free_all();
    ctxmenu_free_all();
    mouse_x = mouse_y = -100;
    root = win_create("root", -1, 0, 0, 0, window_width, window_height,
                      WF_ROOT_WINDOW | WF_BACKGROUND | WF_OPEN_AT_CREATE);
    win_set_colour(root, 0, 0, 1, 0, 1);
    a = win_create("Alpha", -1, 0, 100, 100, 300, 200, WF_GAME_WINDOW);
    b = win_create("Beta", -1, 0, 250, 200, 300, 200, WF_GAME_WINDOW);
    for (int id : {a, b}) win_get(id)->opaque = 1;
    win_set_colour(a, 0, 1, 0, 0, 1);
    win_set_colour(b, 0, 0, 0, 1, 1);
  }
  void TearDown() override {
    win_free_all();
    ctxmenu_free_all();
    GameWindowTest::TearDown();
  }
};

TEST_F(WindowDrawingTest, TwoOverlappingWindowsAreDrawnInZOrderWithTitleBarsAndCloseBoxes) {
  ASSERT_EQ(window_width, 800);
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/two_windows.bmp"));
  EXPECT_TRUE(near(pixel(700, 550), green)) << "the bottom layer under everything";
  EXPECT_TRUE(near(pixel(150, 150), red)) << "Alpha alone";
  EXPECT_TRUE(near(pixel(500, 350), blue)) << "Beta alone";
  EXPECT_TRUE(near(pixel(300, 250), blue)) << "Beta on top where they overlap";
  int title = win_get(b)->title_height;
  EXPECT_TRUE(near(pixel(255, 200 - title / 2), border)) << "Beta's title bar lies over Alpha";
  EXPECT_TRUE(near(pixel(105, 100 - title / 2), border)) << "Alpha's title bar";
  int box = win_get(a)->box_size;
  EXPECT_TRUE(near_somewhere_around(100 + 300 - box / 2, 100 + box / 2, border)) << "the close box's X";
  EXPECT_TRUE(near_somewhere_around(100 + 300 - box, 100 + box / 2, border)) << "the close box's edge";
  EXPECT_TRUE(near(pixel(100 + 300 - box / 2 - 4, 100 + box / 2), red)) << "beside the X";

  EXPECT_EQ(win_click_all(150, 150, CLICK_FLAG_LEFT), a);
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(near(pixel(300, 250), red)) << "Alpha raised by the click";

  win_hide(a);
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(near(pixel(150, 150), green)) << "a hidden window is not drawn";
  EXPECT_TRUE(near(pixel(300, 250), blue));
}

TEST_F(WindowDrawingTest, TranslucentBackgroundsBlendAndTheOptionResetsOpacity) {
  win_get(a)->opaque = 0;
  win_set_colour(a, 0, 0, 0, 0, 0.5f);  // darkens what lies behind by half
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(near(pixel(150, 150), rgb{0, 128, 0}));
  EXPECT_EQ(top_opaque_window, b);

  win_get(b)->opaque = 1;
  opaque_window_backgrounds = 1;
  win_get(a)->opaque = 0;
  orvane_test::draw_windows_frame();
  EXPECT_EQ(win_get(a)->opaque, 1) << "the option's change reaches every window that follows it";
  EXPECT_TRUE(near(pixel(150, 150), rgb{0, 0, 0}));
  opaque_window_backgrounds = 0;
}
