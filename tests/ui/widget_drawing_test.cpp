// The widget classes and the context menu drawn under Xvfb, checked by pixels in regions.
#include <gtest/gtest.h>

#include <cmath>

#include "core/events.h"
#include "gfx/gl_test_window.h"
#include "gfx/text.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/scrollbar.h"
#include "ui/select_list.h"
#include "ui/spinner.h"
#include "ui/tab_set.h"
#include "ui/widgets.h"
#include "ui/windows.h"
#include "drawing_support.h"
#include "window_fixture.h"

namespace {
// SetUp gives the window a blue of 0.5, and half of 255 rounds to 128.
const rgb navy{0, 0, 128};  // the window's background
}

class WidgetDrawingTest : public ShownGameWindowTest {
 protected:
  int win = -1;
  // A skip in the base's SetUp returns from that function alone, so it has to be asked about here
  // before a window is made. The pointer starts off the screen so that nothing is drawn as if it
  // were under it.
  void SetUp() override {
    ShownGameWindowTest::SetUp();
    if (IsSkipped()) return;
    mouse_x = mouse_y = -100;
    win = win_create("W", -1, 0, 100, 100, 500, 400, WF_BACKGROUND | WF_OPEN_AT_CREATE | WF_OPAQUE_TOGGLE);
    win_set_colour(win, 0, 0, 0, 0.5f, 1);
    win_get(win)->opaque = 1;
  }
  // A pixel at a point of the window's content.
  static rgb at(int x, int y) { return pixel(100 + x, 100 + y); }
  // For thin lines: the border colour may turn up near the point instead of exactly on it.
  static bool line_at(int x, int y) { return near_somewhere_around(100 + x, 100 + y, border); }
};

TEST_F(WidgetDrawingTest, AScrollbarThumbIsDimmedAtTheTopWithNothingToScrollAndFollowsThePosition) {
  // 20 wide: c = 5, the thumb 6 wide around x = 10, 25 high from y = 15 at position 0.
  wgt_add_scrollbar_full(win, 1, nullptr, 20, 20, 20, 200, 1.0f, 0, 0, 1, 0);
  // Position 10 of a maximum of 10, against position 0 of a maximum of 0 for the first bar.
  wgt_add_scrollbar_full(win, 2, nullptr, 60, 20, 20, 200, 1.0f, 0, 10, 1, 10);
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/scrollbars.bmp"));
  // The default widget colour 0.77, 0.57, 0.39 is 196, 145, 99 in bytes, and a third of that is
  // 65, 48, 33. The point is 25 below the bar's top, inside the thumb's 15 to 40.
  EXPECT_TRUE(near(at(30, 45), rgb{65, 48, 33})) << "a third of the widget colour";
  EXPECT_TRUE(near(at(30, 100), navy)) << "the track below it is empty";
  EXPECT_TRUE(near(at(70, 192), border)) << "at the maximum the thumb rests at the bottom";
  EXPECT_TRUE(near(at(70, 45), navy));
  EXPECT_TRUE(line_at(60, 100)) << "the outline";
}

TEST_F(WidgetDrawingTest, TheSelectedTagIsOpenToTheContentAndAnArrowShowsHiddenTags) {
  wgt_add_tabset_full(win, 3, nullptr, 100, 20, 300, 150, 1.0f, 0, 0, 0);
  // Six tags of 60 need 360 pixels and the set is 300 wide, so some stay hidden and the right
  // arrow appears. The points at 30 and 90 fall in the first and the second tag.
  for (int i = 0; i < 6; ++i) wgt_tabset_add_tab(win, 3, "", 60, 0, 0);
  wgt_tabset_select(win, 3, 1);
  int T = wgt_tabset_tag_height(0, 1.0f);
  int a = static_cast<int>(font_line_height(0, 1.0f) * 18 / 10);
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/tab_set.bmp"));
  EXPECT_TRUE(line_at(100 + 30, 20 + T)) << "the content's frame below another tag";
  EXPECT_TRUE(near(at(100 + 90, 20 + T), navy)) << "no line below the selected tag";
  EXPECT_TRUE(line_at(100 + 90, 20)) << "the selected tag's top";
  EXPECT_TRUE(line_at(100 + 300 - a, 20 + a / 2)) << "the right arrow's box";
  EXPECT_TRUE(near(at(100 + 2, 20 + T / 2), navy)) << "no left arrow while the row starts at the first tag";
}

TEST_F(WidgetDrawingTest, TheSelectedItemOfASelectListIsFilledAndTheSpinBoxHasItsArrows) {
  wgt_add_select_list_full(win, 4, nullptr, 20, 250, 200, 1.0f, -1, -1, -1, 0, 0);
  wgt_select_list_add_item_full(win, 4, 0, 0, 0, "one", 1.0f, 0);
  // The last argument marks this item as selected. It starts 30 below the first, so the same point
  // 15 further down compares the two.
  wgt_select_list_add_item_full(win, 4, 0, 30, 0, "two", 1.0f, 1);
  int value = 3;
  wgt_add_spinner_full(win, 5, nullptr, 300, 250, 100, 30, 0, 10, SPINNER_INT, 1, 1.0f, &value);
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/list_and_spinner.bmp"));
  EXPECT_TRUE(near(at(20 + 8, 250 + 30 + 15), rgb{82, 59, 38})) << "the selected item";
  EXPECT_TRUE(near(at(20 + 8, 250 + 15), navy)) << "another item is only outlined";
  EXPECT_TRUE(line_at(20, 250 + 15));
  // b = 5: the arrows take the right 20 pixels, the up one pointing at y = 2.
  EXPECT_TRUE(near(at(300 + 90, 250 + 6), border)) << "the up arrow";
  EXPECT_TRUE(near(at(300 + 90, 250 + 24), border)) << "the down arrow";
  // The up arrow is narrow near its tip, so 6 pixels left of its middle the background still
  // shows.
  EXPECT_TRUE(near(at(300 + 84, 250 + 3), navy)) << "beside the up arrow";
  EXPECT_TRUE(line_at(300 + 80, 250 + 10)) << "the arrows' separating line";
}

TEST_F(WidgetDrawingTest, TheMenuHighlightsTheLineUnderThePointerButNeverAGreyedOne) {
  int64_t menu = ctxmenu_create("First\nSecond\nGreyed", nullptr);
  // Lines count from 0, so 2 is "Greyed".
  ctxmenu_grey_line(menu, 2, 1);
  ctxmenu_attach_window(menu, win);
  orvane_test::draw_windows_frame();
  mouse_x = 150;
  mouse_y = 150;
  ASSERT_EQ(win_click_all(150, 150, CLICK_FLAG_RIGHT), 0);
  ui_window* shown = win_get(ctxmenu_menu_window());
  ASSERT_NE(shown, nullptr);
  float s = shown->scale * 0.8f;
  int d = font_line_height(shown->font_category, s);
  // Repeats the menu's line height: the font's, but at least 12, plus 3. However small the font, a
  // line takes 15 pixels or more.
  int L = (d > 12 ? d : 12) + 3;
  auto line_top = [&](int line) { return shown->screen_y + 5 + line * L; };  // border 5 + 3 - 3
  // One column serves for every sample. It has to keep clear of the letters, because pixels of
  // different lines are compared with each other below.
  int x = shown->screen_x + 7;

  mouse_x = shown->screen_x + shown->width / 2;
  mouse_y = line_top(1) + L / 2;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/menu.bmp"));
  rgb top = pixel(x, line_top(1) + 1), bottom = pixel(x, line_top(1) + L - 2);
  EXPECT_TRUE(near(pixel(x, line_top(1) + L / 2), rgb{140, 103, 69})) << "half way from top to bottom colour";
  EXPECT_LT(top.r, bottom.r) << "shaded from the darker top to the lighter bottom";
  EXPECT_FALSE(near(pixel(x, line_top(0) + L / 2), pixel(x, line_top(1) + L / 2))) << "only that line";

  // Taken while the pointer is on the second line, so this is the greyed line's look without a
  // highlight. Once the pointer has moved, the second line must have gone back to the same colour.
  rgb plain = pixel(x, line_top(2) + L / 2);
  mouse_y = line_top(2) + L / 2;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(near(pixel(x, line_top(2) + L / 2), plain)) << "a greyed line is not highlighted";
  EXPECT_TRUE(near(pixel(x, line_top(1) + L / 2), plain));
}
