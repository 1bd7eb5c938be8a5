// Windows and their widgets drawn under Xvfb with Mesa's software GL, checked by pixels in
// regions.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/extensions.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/windows.h"
#include "drawing_support.h"
#include "window_fixture.h"

// Draws real windows through GL and reads pixels back to check stacking, opacity, borders and
// widgets. The fixtures build on one another: this one lays a red and a blue window over a green
// bottom layer, the next adds textures and shadows, and the last adds fonts and widget helpers.
// Each SetUp stops early when its base has skipped, and the TearDowns release their own resources
// before calling the base. Pixels show the last frame drawn, so a test that changes state has to
// call draw_windows_frame again before it samples.
class WindowDrawingTest : public ShownGameWindowTest {
 protected:
  int root = -1, a = -1, b = -1;
  void SetUp() override {
    ShownGameWindowTest::SetUp();
    if (IsSkipped()) return;
    // Lies outside the 800 x 600 screen, so no window or widget is under the pointer while frames
    // are drawn.
    mouse_x = mouse_y = -100;
    root = win_create("root", -1, 0, 0, 0, window_width, window_height,
                      WF_ROOT_WINDOW | WF_BACKGROUND | WF_OPEN_AT_CREATE);
    win_set_colour(root, 0, 0, 1, 0, 1);
    a = win_create("Alpha", -1, 0, 100, 100, 300, 200, WF_GAME_WINDOW);
    // Alpha covers x 100..400 and y 100..300, Beta x 250..550 and y 200..400. They share 250..400
    // by 200..300, which is why (300, 250) serves as the overlap sample.
    b = win_create("Beta", -1, 0, 250, 200, 300, 200, WF_GAME_WINDOW);
    // Without this the backgrounds could blend with what lies behind them, and the samples would
    // not be plain red and blue.
    for (int id : {a, b}) win_get(id)->opaque = 1;
    win_set_colour(a, 0, 1, 0, 0, 1);
    win_set_colour(b, 0, 0, 0, 1, 1);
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
  // Title bars lie above the content rectangle, so their rows are found by subtracting from the
  // window's y.
  int title = win_get(b)->title_height;
  EXPECT_TRUE(near(pixel(255, 200 - title / 2), border)) << "Beta's title bar lies over Alpha";
  EXPECT_TRUE(near(pixel(105, 100 - title / 2), border)) << "Alpha's title bar";
  // The close box fills the top right corner of the content: its centre is half a box in from the
  // right edge at 400, and its left edge a full box in.
  int box = win_get(a)->box_size;
  EXPECT_TRUE(near_somewhere_around(100 + 300 - box / 2, 100 + box / 2, border)) << "the close box's X";
  EXPECT_TRUE(near_somewhere_around(100 + 300 - box, 100 + box / 2, border)) << "the close box's edge";
  // On the middle row the X's strokes meet at the centre, so four pixels to the left the
  // background shows between stroke and edge.
  EXPECT_TRUE(near(pixel(100 + 300 - box / 2 - 4, 100 + box / 2), red)) << "beside the X";

  // The click lands where only Alpha lies, so the change seen at the overlap comes from the raised
  // order and not from the point clicked.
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
  // Half of the green behind remains: 255 * 0.5 is about 128.
  EXPECT_TRUE(near(pixel(150, 150), rgb{0, 128, 0}));
  EXPECT_EQ(top_opaque_window, b);

  win_get(b)->opaque = 1;
  opaque_window_backgrounds = 1;
  // Cleared so that the 1 expected after the frame can only come from drawing with the changed
  // option.
  win_get(a)->opaque = 0;
  orvane_test::draw_windows_frame();
  EXPECT_EQ(win_get(a)->opaque, 1) << "the option's change reaches every window that follows it";
  EXPECT_TRUE(near(pixel(150, 150), rgb{0, 0, 0}));
  // The option is a global, so it is put back for whatever test runs next.
  opaque_window_backgrounds = 0;
}

// The demo data's pictures: the title bars and the soft shadow of alpha-border windows.
class WindowPictureTest : public WindowDrawingTest {
 protected:
  void SetUp() override {
    WindowDrawingTest::SetUp();
    if (IsSkipped()) return;
    // Needs the GL context that the base SetUp has just opened, and runs before any texture is set
    // up.
    read_gl_extensions();
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    init_zip_table();
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    hud_button_textures[0] = register_texture("textures/gamebuttons.dds", TEXTURE_UI);
    // Beta would cover two of the shadow samples, (402, 200) and (250, 303).
    win_hide(b);
    use_alpha_border = 1;
  }
  void TearDown() override {
    // After a skip, SetUp returned before making any of this, so there is nothing to release.
    if (!IsSkipped()) {
      // The global handle is cleared first so that it does not outlast the texture cache it refers
      // to. The cache then goes before cache_system, the reverse of the order in SetUp.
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
  // Two rows of the same column, one 2 pixels below the bar's top and one 3 pixels above the
  // content, so their difference shows the vertical shading.
  rgb upper = pixel(130, top - title + 2), lower = pixel(130, top - 3);  // left of the title text
  EXPECT_FALSE(near(upper, border)) << "the bar is the picture, not the plain colour";
  EXPECT_GT(upper.r, upper.g);
  EXPECT_GT(upper.g, upper.b);
  EXPECT_GT(upper.r, lower.r + 20) << "the picture is lit from above";

  // Shadow: darker green beside and below, none above the content or beyond its reach.
  for (auto [x, y] : {std::pair{left - 2, 200}, std::pair{right + 2, 200}, std::pair{250, bottom + 3}}) {
    rgb p = pixel(x, y);
    // The layer behind is pure green, so a shadow can only lower the green channel. Under 235
    // means visibly darkened, and over 60 means the layer still shows through.
    EXPECT_EQ(p.r, 0);
    EXPECT_LT(p.g, 235) << x << "," << y;
    EXPECT_GT(p.g, 60) << x << "," << y;
  }
  EXPECT_LT(pixel(250, bottom + 3).g, pixel(left - 2, 200).g) << "deepest below the window";
  // In order: above the title bar, 10 pixels to the left and right, and 18 below. These points
  // bound how far the shadow may reach.
  for (auto [x, y] : {std::pair{left - 4, top - title - 3}, std::pair{left - 10, 200}, std::pair{right + 10, 200},
                      std::pair{250, bottom + 18}})
    EXPECT_TRUE(near(pixel(x, y), green)) << x << "," << y;

  // The same point, 2 pixels left of the content, was in shadow a frame earlier, so only the
  // option can explain the change.
  use_alpha_border = 0;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(near(pixel(left - 2, 200), green)) << "without the option the plain outline only";
}

// The basic widgets inside Alpha (content at 100, 100, red background), with the demo data's
// fonts and pictures.
class BasicWidgetDrawingTest : public WindowPictureTest {
 protected:
  void SetUp() override {
    WindowPictureTest::SetUp();
    if (IsSkipped()) return;
    square_buttons = 1;
    // Faces made afresh register their pictures with this test's texture cache.
    font_reset_for_tests();
    // A fatal failure here keeps the test body from running, but TearDown still runs.
    ASSERT_TRUE(font_load_all());
  }
  void TearDown() override {
    if (!IsSkipped()) {
      FontRegistry::instance().faces.clear();  // their GL textures go while the context lives
      font_reset_for_tests();
    }
    // Runs after a skip too, and undoes the 0 that the button test sets.
    square_buttons = 1;
    WindowPictureTest::TearDown();
  }
  // Whether any pixel of the screen rectangle is near the colour.
  static bool any_in(int x0, int y0, int x1, int y1, rgb want) {
    // The right and bottom bounds are excluded, so an empty rectangle gives false. A label that
    // measured 0 wide would therefore fail its text check.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (near(pixel(x, y), want)) return true;
    return false;
  }
};

TEST_F(BasicWidgetDrawingTest, CheckBoxesShowTheirValueAndProgressBarsTheirFillInsideAFrame) {
  // The checkbox is given this variable's address and the test later changes only the variable, so
  // it has to stay alive for every frame drawn.
  int ticked = 0;
  uint32_t box = wgt_add_checkbox(a, nullptr, 20, 20, 20, 20, &ticked);
  uint32_t bar = wgt_add_progress_bar(a, nullptr, 20, 60, 200, 20);
  const float gradient[12] = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1};  // blue on the left, green on the right
  // At 50 the fill takes half of the 200 pixels, screen x 120..220, while the gradient still spans
  // the full bar.
  wgt_add_progress_bar_full(a, 9, nullptr, 20, 100, 200, 20, 1.0f, 50.0f, 0, gradient);
  wgt_set_colour(a, box, 1, 1, 1);
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/widgets_unticked.bmp"));
  EXPECT_TRUE(near(pixel(130, 130), red)) << "an unticked box is hollow";
  EXPECT_TRUE(near_somewhere_around(120, 130, rgb{255, 255, 255})) << "its outline";
  EXPECT_TRUE(near(pixel(170, 170), red)) << "a bar at 0 % is only its frame";
  EXPECT_TRUE(near_somewhere_around(120, 170, border));
  EXPECT_TRUE(near_somewhere_around(320, 170, border));

  const int y = 210;  // the coloured bar's middle row
  EXPECT_TRUE(near(pixel(122, y), rgb{0, 0, 255})) << "the left colour at the left edge";
  // 98 of 200 pixels along, green is about 0.49 * 255 = 125 and blue about 130, both within 8 of
  // 128.
  rgb right_end = pixel(218, y);
  EXPECT_EQ(right_end.r, 0);
  EXPECT_NEAR(right_end.g, 128, 8) << "the fill's right edge is the mean of both colours";
  EXPECT_NEAR(right_end.b, 128, 8);
  EXPECT_TRUE(near(pixel(260, y), red)) << "nothing beyond the fill";

  ticked = 1;
  // Unlimited, 250 % would run 500 pixels to x = 620. The bar ends at 320, so 318 has to be filled
  // and 322 not.
  wgt_progress_bar_set(a, bar, 250.0f);
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(near(pixel(130, 130), rgb{255, 255, 255})) << "a ticked box is filled";
  EXPECT_TRUE(near(pixel(318, 170), rgb{255, 255, 255})) << "over 100 % the fill stops at the frame";
  EXPECT_TRUE(near(pixel(322, 170), red));
}

TEST_F(BasicWidgetDrawingTest, ButtonsShowTheirOutlineFillAndTextAndLabelsTheirText) {
  uint32_t button = wgt_add_button_full(a, 1, nullptr, 20, 20, 160, 30, 1.0f, BUTTON_HIGHLIGHT, "Log in");
  wgt_set_colour(a, button, 1, 1, 1);
  uint32_t label = wgt_add_label_full(a, 2, nullptr, 20, 80, 0, 1.0f, "Remember me");
  wgt_set_colour(a, label, 0, 1, 1);
  wgt_add_button_full(a, 3, nullptr, 20, 120, 160, 30, 1.0f, BUTTON_BOXED, "Settings");
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/widgets_buttons.bmp"));
  const rgb white{255, 255, 255}, fill{82, 59, 38};
  EXPECT_TRUE(near_somewhere_around(120, 135, white)) << "the outline in the widget colour";
  EXPECT_TRUE(near(pixel(125, 125), fill)) << "a highlighted button is filled";
  EXPECT_TRUE(any_in(170, 125, 210, 145, white)) << "its text in the middle";
  // These rows hold the label, so white here would mean it had picked up the button's colour.
  EXPECT_FALSE(any_in(125, 180, 300, 200, white));
  int label_width = wgt_width(a, label), label_height = wgt_height(a, label);
  EXPECT_TRUE(any_in(120, 180, 120 + label_width, 180 + label_height, rgb{0, 255, 255})) << "the label's text";
  EXPECT_TRUE(near_somewhere_around(120, 235, border)) << "the boxed button's outline";
  EXPECT_TRUE(near(pixel(125, 225), red)) << "a boxed button is never filled";
  EXPECT_TRUE(any_in(170, 225, 230, 245, border)) << "its text";

  // The pixel at (125, 125) had the fill colour a frame ago. Clearing the flag has to empty it,
  // while the outline stays.
  wgt_clear_flags(a, button, BUTTON_HIGHLIGHT);
  square_buttons = 0;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(near(pixel(125, 125), red)) << "not highlighted: hollow";
  EXPECT_TRUE(near(pixel(121, 121), red)) << "the rounded outline leaves the corner out";
  EXPECT_TRUE(near_somewhere_around(120, 135, white)) << "but reaches the middle of the side";
}

TEST_F(BasicWidgetDrawingTest, ImagesShowTheirTextureRectangleUpright) {
  // The title-bar strip of the interface picture is lit from above.
  uint32_t image = wgt_add_image(a, nullptr, hud_button_textures[0], 20, 20, 64, 64, 0.5f / 255.0f, 160.0f / 255.0f,
                                 31.0f / 255.0f, 175.0f / 255.0f);
  wgt_set_colour(a, image, 1, 1, 1);
  orvane_test::draw_windows_frame();
  // The image covers 120..184 on both axes, so these rows lie 4 pixels inside its top and bottom
  // edges.
  rgb top = pixel(150, 124), bottom = pixel(150, 180);
  EXPECT_GT(top.r, bottom.r + 20) << "the bright top row is drawn at the top";
  EXPECT_FALSE(near(top, red));
  EXPECT_TRUE(near(pixel(190, 150), red)) << "only its width and height";
  // Only the two vertical coordinates, 160 and 175, change places, so the brightness comparison
  // has to turn round.
  wgt_image_set_uv(a, image, 0.5f / 255.0f, 175.0f / 255.0f, 31.0f / 255.0f, 160.0f / 255.0f);
  orvane_test::draw_windows_frame();
  EXPECT_LT(pixel(150, 124).r + 20, pixel(150, 180).r) << "the rectangle turned upside down";
}
