// Windows drawn under Xvfb with Mesa's software GL, checked by pixels in regions.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/extensions.h"
#include "gfx/gl_test_window.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/windows.h"
#include "drawing_support.h"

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

// The demo data's pictures: the title bars and the soft shadow of alpha-border windows.
class WindowPictureTest : public WindowDrawingTest {
 protected:
  void SetUp() override {
    WindowDrawingTest::SetUp();
    if (IsSkipped()) return;
    read_gl_extensions();
    strcpy_capped(data_dir, ORVANE_TEST_BUNDLE "/Contents/Resources/data/", sizeof(data_dir));
    init_zip_table();
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    hud_button_textures[0] = register_texture("textures/gamebuttons.dds", TEXTURE_UI);
    win_hide(b);
    use_alpha_border = 1;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      hud_button_textures[0] = TEXTURE_NONE;
      free_texture_cache();
      cache_delete(cache_system);
      clear_zip_archives();
      strcpy_capped(data_dir, "./", sizeof(data_dir));
    }
    WindowDrawingTest::TearDown();
  }
};

TEST_F(WindowPictureTest, TitleBarsShowTheirPictureAndAlphaBordersCastAShadowBelowAndBeside) {
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/pictures.bmp"));
  const int left = 100, top = 100, right = 400, bottom = 300;  // Alpha's content
  int title = win_get(a)->title_height;
  rgb upper = pixel(130, top - title + 2), lower = pixel(130, top - 3);  // left of the title text
  EXPECT_FALSE(near(upper, border)) << "the bar is the picture, not the plain colour";
  EXPECT_GT(upper.r, upper.g);
  EXPECT_GT(upper.g, upper.b);
  EXPECT_GT(upper.r, lower.r + 20) << "the picture is lit from above";

  // Shadow: darker green beside and below, none above the content or beyond its reach.
  for (auto [x, y] : {std::pair{left - 2, 200}, std::pair{right + 2, 200}, std::pair{250, bottom + 3}}) {
    rgb p = pixel(x, y);
    EXPECT_EQ(p.r, 0);
    EXPECT_LT(p.g, 235) << x << "," << y;
    EXPECT_GT(p.g, 60) << x << "," << y;
  }
  EXPECT_LT(pixel(250, bottom + 3).g, pixel(left - 2, 200).g) << "deepest below the window";
  for (auto [x, y] : {std::pair{left - 4, top - title - 3}, std::pair{left - 10, 200}, std::pair{right + 10, 200},
                      std::pair{250, bottom + 18}})
    EXPECT_TRUE(near(pixel(x, y), green)) << x << "," << y;

  use_alpha_border = 0;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(near(pixel(left - 2, 200), green)) << "without the option the plain outline only";
}
