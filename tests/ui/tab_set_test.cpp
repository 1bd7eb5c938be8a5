// The tab set: tabs and their windows, selection by click and by call, closing, the
// scrolled row and the sizes handed to the tab windows.
#include <gtest/gtest.h>

#include <SDL.h>

#include "ui/tab_set.h"
#include "widget_fixture.h"

namespace {
// The widget id the tests ask for, not a number of tabs; make() requires the creation call to hand
// the same id back. The id 999 is used where no such widget or window may exist.
constexpr uint32_t TABS = 3;
constexpr int TAG = 60;  // fixed tag width of the tests' tabs
}  // namespace

// Fixture for one tab set inside the base fixture's window. T stays 0 until make() measures it, so
// make() has to run before tag_middle() or any check that uses T. The ASSERTs in make() leave only
// make() itself, and the test body goes on after a failure.
class TabSetTest : public WidgetClassTest {
 protected:
  int T = 0;  // tag height
  // A tab set at (10, 10) in W with n tabs of fixed width; four tags fit before the row
  // scrolls when wide is false.
  void make(int n, int closable = 0) {
    // Measured at scale 1.0, the same scale the tab set is created with below; the two must agree
    // or each expected position is off.
    T = wgt_tabset_tag_height(win_get(win)->font_category, 1.0f);
    ASSERT_GT(T, 0);
    // Four tags take 240 of 270 + T pixels. In a scrolled row the left arrow takes T more, which
    // leaves 30, too little for a fifth 60-pixel tag.
    int width = 4 * TAG + T + 30;
    ASSERT_EQ(wgt_add_tabset_full(win, TABS, nullptr, 10, 10, width, 200, 1.0f, 0, 0, 0), TABS);
    for (int i = 0; i < n; ++i) {
      char label[16];
      snprintf(label, sizeof(label), "t%d", i);
      ASSERT_GE(wgt_tabset_add_tab(win, TABS, label, TAG, closable, 0), 0);
    }
  }
  int tab_window(int index) {
    // The tab set maps a window to its index, so the reverse lookup tries each id in the window
    // table. Ids whose window is gone are skipped, and -1 means no tab has that index. Closing a
    // tab shifts the indexes, so look ids up before a close.
    for (int id = 0; id < ui_window_table.count; ++id)
      if (win_get(id) && wgt_tabset_find_window(win, TABS, id) == index) return id;
    return -1;
  }
  // x of the middle of a drawn tag, widget-relative.
  int tag_middle(int index) {
    int first = 0, last = 0;
    wgt_tabset_visible_range(win, TABS, &first, &last);
    // With the row unscrolled, tag 1 gives 0 + 60 + 30 = 90. Once scrolled, the left arrow's box
    // pushes the tags right by T: with first = 2, tag 3 gives T + 60 + 30. Only an index inside
    // the visible range gives a point on its tag.
    return (first > 0 ? T : 0) + (index - first) * TAG + TAG / 2;
  }
};

TEST_F(TabSetTest, TabsGetHiddenChildWindowsBelowTheRowAndTheFirstIsSelected) {
  make(3);
  EXPECT_EQ(wgt_tabset_count(win, TABS), 3);
  EXPECT_EQ(wgt_tabset_get_selected(win, TABS), 0);
  int first = wgt_tabset_selected_window(win, TABS);
  ASSERT_GE(first, 0);
  ui_window* tab = win_get(first);
  EXPECT_EQ(tab->parent, win);
  // Screen position is the window's 100 plus the widget's 10, and T more downwards for the row.
  // The height loses the same T, so the tab window ends at the tab set's lower edge.
  EXPECT_EQ(tab->screen_x, 100 + 10);
  EXPECT_EQ(tab->screen_y, 100 + 10 + T);
  EXPECT_EQ(tab->width, 4 * TAG + T + 30);
  EXPECT_EQ(tab->height, 200 - T);
  EXPECT_FALSE(win_is_shown(first)) << "until the tab set is drawn";
  win_draw_all(1);
  EXPECT_TRUE(win_is_shown(first));
  EXPECT_FALSE(win_is_shown(tab_window(1)));

  // A tag width of 0 asks for one fitted to the label. This is the fourth tab, hence index 3
  // below.
  int shown = wgt_tabset_add_tab(win, TABS, "open", 0, 0, WF_OPEN_AT_CREATE);
  EXPECT_TRUE(win_is_shown(shown)) << "window flags are the caller's";
  EXPECT_GT(wgt_tabset_tag_width(win, TABS, 3), 0) << "fitted to its label";
  EXPECT_EQ(wgt_tabset_add_tab(win, 999, "x", 0, 0, 0), 0) << "no such tab set";
  EXPECT_EQ(wgt_tabset_get_selected(win, 999), -1);
  EXPECT_EQ(wgt_tabset_selected_window(win, 999), -1);
  EXPECT_EQ(wgt_tabset_find_window(win, TABS, 999), -1);
  EXPECT_EQ(wgt_tabset_set_tab_colour(win, TABS, first, 1, 0, 0), first);
  EXPECT_EQ(wgt_tabset_set_tab_colour(win, TABS, 999, 1, 0, 0), -1);

  // The capacity of 2 doubles as tabs come; every record keeps its window.
  for (int i = 0; i < 4; ++i) wgt_tabset_add_tab(win, TABS, "more", 0, 0, 0);
  // Three from make(), one "open" and four "more".
  EXPECT_EQ(wgt_tabset_count(win, TABS), 8);
  EXPECT_EQ(wgt_tabset_find_window(win, TABS, first), 0);
  EXPECT_EQ(wgt_tabset_find_window(win, TABS, shown), 3);
}

TEST_F(TabSetTest, ClickingATagSelectsItWithASoundUnlessItIsSelectedAlready) {
  make(3);
  win_draw_all(1);
  int old = tab_window(0), next = tab_window(1);
  EXPECT_EQ(click_widget(TABS, tag_middle(1), T / 2), win);
  EXPECT_EQ(wgt_tabset_get_selected(win, TABS), 1);
  EXPECT_FALSE(win_is_shown(old));
  EXPECT_TRUE(win_is_shown(next));
  EXPECT_EQ(clicks, 1);

  click_widget(TABS, tag_middle(1), T / 2);
  EXPECT_EQ(clicks, 1) << "the selected tag: no sound";
  EXPECT_TRUE(win_is_shown(next)) << "and nothing hidden";

  EXPECT_EQ(wgt_tabset_select(win, TABS, 1), 1);
  EXPECT_TRUE(win_is_shown(next));
  EXPECT_EQ(wgt_tabset_select(win, TABS, 2), 2);
  EXPECT_FALSE(win_is_shown(next)) << "the old tab's window goes at once";
  EXPECT_EQ(clicks, 1) << "selecting by call is silent";
  // Three tabs allow 0 to 2; an index outside that is refused and the selection stays at 2.
  EXPECT_EQ(wgt_tabset_select(win, TABS, 3), -1);
  EXPECT_EQ(wgt_tabset_select(win, TABS, -1), -1);
  EXPECT_EQ(wgt_tabset_get_selected(win, TABS), 2);

  // Sent straight to the widget to see its own answer. Tag 0 is not selected here, so a click
  // wrongly taken on it would show in the last check.
  ui_widget* w = wgt_find(win, TABS);
  EXPECT_EQ(wgt_send_click(w, tag_middle(0), T / 2, CLICK_FLAG_WHEEL_UP), 0) << "a wheel turn is no click";
  EXPECT_EQ(wgt_send_click(w, tag_middle(0), T + 5, CLICK_FLAG_LEFT), 0) << "below the row";
  // x is 190, while the three tags end at 180.
  EXPECT_EQ(wgt_send_click(w, 3 * TAG + 10, T / 2, CLICK_FLAG_LEFT), 0) << "right of the last tag";
  EXPECT_EQ(wgt_tabset_get_selected(win, TABS), 2);
}

TEST_F(TabSetTest, ClosingATabKeepsTheSelectionOnTheSameTabOrTheOneBefore) {
  struct case_t {
    int selected, closed, expected, tab;  // tab: the index before closing of the tab selected after
    const char* what;
  } cases[] = {
      {2, 2, 1, 1, "the last tab while selected: the one before"},
      {2, 0, 1, 2, "a tab before the selected one: the same tab, one place lower"},
      {1, 1, 1, 2, "the selected tab in the middle: the next one takes its place"},
      {0, 2, 0, 0, "a tab after the selected one"},
  };
  for (const case_t& c : cases) {
    make(3);
    wgt_tabset_select(win, TABS, c.selected);
    // Both ids are read before the close because it renumbers the tabs. In the second case the
    // window at index 2 is kept, and afterwards it is selected as index 1.
    int gone = tab_window(c.closed), kept = tab_window(c.tab);
    EXPECT_EQ(wgt_tabset_close_tab(win, TABS, c.closed), c.expected) << c.what;
    EXPECT_EQ(win_get(gone), nullptr) << "its window is destroyed";
    EXPECT_EQ(wgt_tabset_count(win, TABS), 2);
    EXPECT_EQ(wgt_tabset_selected_window(win, TABS), kept) << c.what;
    // A new window for each case lets make() use the same widget id again and leaves no tabs from
    // the case before.
    win_destroy(win);
    win = game_window_at("W", 100, 100, 400, 300);
  }
  make(1);
  EXPECT_EQ(wgt_tabset_close_tab(win, TABS, 0), -1) << "the only tab: none selected";
  EXPECT_EQ(wgt_tabset_selected_window(win, TABS), -1);
  EXPECT_EQ(wgt_tabset_close_tab(win, TABS, 0), -1) << "nothing left to close";
  win_draw_all(1);
  wgt_tabset_add_tab(win, TABS, "again", TAG, 0, 0);
  EXPECT_EQ(wgt_tabset_get_selected(win, TABS), 0) << "the next tab is selected";
}

TEST_F(TabSetTest, AClosableTagsCloseBoxRemovesTheTabWithASound) {
  make(2, 1);
  win_draw_all(1);
  int second = tab_window(1);
  // The second tag starts at 60, so this point is T / 2 into it, inside the close box at the tag's
  // left end.
  EXPECT_EQ(click_widget(TABS, TAG + T / 2, T / 2), win);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(wgt_tabset_count(win, TABS), 1);
  EXPECT_EQ(wgt_tabset_find_window(win, TABS, second), -1);
  EXPECT_EQ(wgt_tabset_get_selected(win, TABS), 0);
  // x is 57, near the right end of the first tag, which is closable too but has its box at the
  // other end.
  click_widget(TABS, TAG - 3, T / 2);
  EXPECT_EQ(wgt_tabset_count(win, TABS), 1) << "beside the box the tag stays";
}

TEST_F(TabSetTest, SelectingAnUnseenTagScrollsTheRowAndTheArrowsScrollItBack) {
  make(6);
  win_draw_all(1);
  int first = -1, last = -1;
  wgt_tabset_visible_range(win, TABS, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 3) << "four of six tags fit";

  // The row moves only as far as needed: tag 5 becomes the last of four, so the first is 2. The
  // range is read after a draw each time.
  wgt_tabset_select(win, TABS, 5);
  win_draw_all(1);
  wgt_tabset_visible_range(win, TABS, &first, &last);
  EXPECT_EQ(last, 5) << "the selected tag is the rightmost one shown";
  EXPECT_EQ(first, 2);

  click_widget(TABS, 2, 2);  // inside the left arrow's box
  win_draw_all(1);
  wgt_tabset_visible_range(win, TABS, &first, &last);
  EXPECT_EQ(first, 1) << "the left arrow";
  EXPECT_EQ(wgt_tabset_get_selected(win, TABS), 5) << "scrolling selects nothing";

  wgt_tabset_select(win, TABS, 0);
  win_draw_all(1);
  wgt_tabset_visible_range(win, TABS, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 3);
  int width = wgt_find(win, TABS)->width;
  // Two pixels from the right edge lies in the right arrow's box; one click moves the row by one
  // tag.
  click_widget(TABS, width - 2, 2);
  win_draw_all(1);
  wgt_tabset_visible_range(win, TABS, &first, &last);
  EXPECT_EQ(first, 1) << "the right arrow";
}

TEST_F(TabSetTest, ShiftRotateKeysNeedABindingWithShift) {
  make(3);
  win_draw_all(1);
  EXPECT_EQ(key_widget(TABS, SDLK_RIGHT, 0, KMOD_LSHIFT), -1) << "the default binding has no shift";
  EXPECT_EQ(key_widget(TABS, SDLK_RIGHT, 0, KMOD_NONE), -1) << "and a key without shift is not the tab set's";
  EXPECT_EQ(wgt_tabset_get_selected(win, TABS), 0);
}

TEST_F(TabSetTest, ResizingAndMovingCarryTheTabWindows) {
  make(2);
  ui_widget* w = wgt_find(win, TABS);
  // A resize gives the tab windows the full new size: 150 high, without the T that creation takes
  // off.
  EXPECT_EQ(wgt_resize(win, TABS, 300, 150), 1);
  EXPECT_EQ(win_get(tab_window(0))->width, 300);
  EXPECT_EQ(win_get(tab_window(1))->height, 150);
  EXPECT_EQ(wgt_tabset_resize_tabs(w, 280, 120), 1);
  EXPECT_EQ(win_get(tab_window(1))->width, 280);
  // These are screen coordinates, taken as they are with no window or widget offset added.
  EXPECT_EQ(wgt_tabset_move_tabs(w, 150, 170), 1);
  EXPECT_EQ(win_get(tab_window(0))->screen_x, 150);
  EXPECT_EQ(win_get(tab_window(1))->screen_y, 170);
  EXPECT_EQ(win_get(tab_window(1))->parent, win);

  // The tab windows belong to the tab set's window, not to the widget.
  int kept = tab_window(0);
  wgt_destroy(win, TABS);
  EXPECT_NE(win_get(kept), nullptr);
  win_destroy(win);
  EXPECT_EQ(win_get(kept), nullptr);
}
