// The tabbed windows: their tabs built once by the owners' builders, the frame fitted to the
// largest tab (and never below its floor for the notepad window), refits deferred to the next
// draw after a scale or font change, and the selected tab remembered from one run to the next.
#include "ui/tabbed_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/client_state.h"
#include "support/test_support.h"
#include "gfx/fonts.h"
#include "hud/game_window.h"
#include "ui/tab_set.h"
#include "window_fixture.h"

namespace {

// The builders called: tab order and the tab window each was given.
std::vector<std::pair<int, int>> built;
// Minimum sizes the builders give their tabs, by tab order.
int tab_min_width[4] = {0, 0, 0, 0};
int tab_min_height[4] = {0, 0, 0, 0};

template <int N>
void build_tab(int tab_window) {
  built.emplace_back(N, tab_window);
  win_set_min_size(tab_window, tab_min_width[N], tab_min_height[N]);
}

class TabbedWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    mwin_reset_table();
    game_root_window_id = -1;
    built.clear();
    const int widths[4] = {200, 320, 150, 90};
    const int heights[4] = {180, 100, 260, 40};
    for (int i = 0; i < 4; ++i) {
      tab_min_width[i] = widths[i];
      tab_min_height[i] = heights[i];
    }
    const tab_builder builders[4] = {build_tab<0>, build_tab<1>, build_tab<2>, build_tab<3>};
    for (int i = 0; i < 4; ++i) stats_tab_builders[i] = help_tab_builders[i] = builders[i];
    info_tab_builders[0] = nullptr;
    info_tab_builders[1] = nullptr;
    unpack_selected_tabs(0);
    client_state_store.reset();
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) stats_tab_builders[i] = help_tab_builders[i] = nullptr;
    unpack_selected_tabs(0);
    client_state_store.reset();
    WindowTest::TearDown();
  }
  // What the end of one run and the start of the next do to the client state.
  static void next_run() {
    const std::string file = orvane_test::make_scratch_dir("tabbed_windows") + "/client_state.json";
    ASSERT_EQ(client_state_save_file(file.c_str()), 0);
    client_state_store.reset();
    ASSERT_EQ(client_state_load_file(file.c_str()), 0);
  }
  static int tag_height(int window_id) {
    ui_window* win = win_get(window_id);
    return wgt_tabset_tag_height(win->font_category, win->small_zoom);
  }
};

}  // namespace

TEST_F(TabbedWindowTest, TheStatisticsWindowBuildsItsTabsOnceAndFitsTheLargest) {
  unpack_selected_tabs(0x2);
  EXPECT_EQ(open_stats_window(0), 2) << "opens on the remembered tab";
  const int id = mwin_get_id(MW_STATS);
  ui_window* win = win_get(id);
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "Statistics");
  ASSERT_EQ(built.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(built[i].first, i) << "in tab order";
    EXPECT_EQ(wgt_tabset_find_window(id, STATS_TABSET_ID, built[i].second), i) << "each given its own tab";
  }
  EXPECT_EQ(wgt_tabset_count(id, STATS_TABSET_ID), 4);
  EXPECT_EQ(wgt_tabset_get_selected(id, STATS_TABSET_ID), 2);

  // The widest and the tallest tab, each with 5 pixels around and the tags above.
  const int tags = tag_height(id);
  EXPECT_EQ(win->width, 320 + 10);
  EXPECT_EQ(win->height, 260 + tags + 10);
  ui_window* first_tab = win_get(wgt_tabset_selected_window(id, STATS_TABSET_ID));
  ASSERT_NE(first_tab, nullptr);
  EXPECT_EQ(first_tab->width, 320);
  EXPECT_EQ(first_tab->height, 260);
  EXPECT_EQ(first_tab->screen_x, win->screen_x + 5);
  EXPECT_EQ(first_tab->screen_y, win->screen_y + tags + 5);

  // A second opening only shows and raises it.
  win_hide(id);
  EXPECT_EQ(open_stats_window(0), win_select(id));
  EXPECT_EQ(mwin_get_id(MW_STATS), id);
  EXPECT_EQ(win_is_shown(id), 1);
  EXPECT_EQ(built.size(), 4u) << "the tabs are not built again";
  EXPECT_EQ(wgt_tabset_count(id, STATS_TABSET_ID), 4);
}

TEST_F(TabbedWindowTest, ATabbedWindowReopensOnItsLastTabInTheNextRun) {
  open_help_window(0);
  const int help = mwin_get_id(MW_HELP);
  ASSERT_GE(help, 0);
  EXPECT_EQ(win_get(help)->parent, -1) << "the help window is always at top level";
  ASSERT_EQ(wgt_tabset_select(help, HELP_TABSET_ID, 3), 3);
  EXPECT_EQ(remembered_tab(MW_HELP), 0) << "the remembered tab changes only by loading";
  EXPECT_EQ(pack_selected_tabs(), 3u << 4) << "the live window's selection is what is packed";
  save_selected_tabs();

  // The next run: no window yet, the tab loaded at start-up.
  win_destroy(help);
  next_run();
  unpack_selected_tabs(0);
  load_selected_tabs();
  EXPECT_EQ(remembered_tab(MW_HELP), 3);
  EXPECT_EQ(open_help_window(0), 3);
  EXPECT_EQ(wgt_tabset_get_selected(mwin_get_id(MW_HELP), HELP_TABSET_ID), 3);
}

TEST_F(TabbedWindowTest, AWindowSavedWhileClosedKeepsTheLoadedTab) {
  unpack_selected_tabs(0x312);
  EXPECT_EQ(pack_selected_tabs(), 0x312u);
  save_selected_tabs();
  next_run();
  unpack_selected_tabs(0);
  load_selected_tabs();
  EXPECT_EQ(remembered_tab(MW_STATS), 2);
  EXPECT_EQ(remembered_tab(MW_HELP), 1);
  EXPECT_EQ(remembered_tab(MW_INFO), 3);

  // A missing key keeps the current value; other windows have no tab.
  client_state_store.reset();
  load_selected_tabs();
  EXPECT_EQ(remembered_tab(MW_HELP), 1);
  EXPECT_EQ(remembered_tab(MW_BUDDY), 0);
}

TEST_F(TabbedWindowTest, ARememberedTabBeyondTheTabsLeavesTheFirstSelected) {
  unpack_selected_tabs(0x00F);
  EXPECT_EQ(open_stats_window(0), -1);
  EXPECT_EQ(wgt_tabset_get_selected(mwin_get_id(MW_STATS), STATS_TABSET_ID), 0);
  EXPECT_EQ(pack_selected_tabs() & 0xF, 0u) << "what is saved is the tab shown";
}

TEST_F(TabbedWindowTest, ScaleAndFontChangesRefitTheFrameAtItsNextDraw) {
  open_help_window(0);
  const int id = mwin_get_id(MW_HELP);
  ui_window* win = win_get(id);
  const int width = win->width;

  // A tab grows; the UI scale changes: nothing moves until the window is drawn.
  win_set_min_size(wgt_tabset_selected_window(id, HELP_TABSET_ID), 400, 100);
  *mwin_scale_ptr(MW_HELP) = 1.25f;
  win_scale_factor_changed(mwin_scale_ptr(MW_HELP));
  EXPECT_EQ(win->width, width);
  win_draw_all(1);
  EXPECT_EQ(win->width, 400 + 10);
  EXPECT_EQ(win->height, 260 + tag_height(id) + 10);

  // The help window follows the UI, rules and encyclopedia fonts, not the chat font.
  struct Case {
    int category;
    bool refits;
  };
  for (const Case& c : {Case{FONT_CATEGORY_CHAT, false}, Case{FONT_CATEGORY_UI, true},
                        Case{FONT_CATEGORY_RULES, true}, Case{FONT_CATEGORY_ENCYCLOPEDIA, true},
                        Case{FONT_CATEGORY_BOOK, false}}) {
    SCOPED_TRACE(c.category);
    win_set_min_size(wgt_tabset_selected_window(id, HELP_TABSET_ID), win->width, 100);
    const int before = win->width;
    win_font_changed(win, c.category);
    EXPECT_EQ(win->width, before) << "never at once";
    win_draw_all(1);
    EXPECT_EQ(win->width, c.refits ? before + 10 : before);
  }
}

TEST_F(TabbedWindowTest, TheNotepadWindowIsNeverSmallerThanItsFloorEvenWithEmptyTabs) {
  managed_window_scale[MW_INFO] = 1.5f;
  unpack_selected_tabs(0x100);
  EXPECT_EQ(open_info_window(0), 1);
  const int id = mwin_get_id(MW_INFO);
  ui_window* win = win_get(id);
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "View notepad/URL window");
  EXPECT_EQ(wgt_tabset_count(id, INFO_TABSET_ID), 2);
  EXPECT_EQ(win->width, 750 + 10);
  EXPECT_EQ(win->height, 525 + tag_height(id) + 10);
}
