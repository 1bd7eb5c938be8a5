// The "Invasion" window in the window manager: what opening makes, the title by safe mode, the
// size limits while the corner is dragged, hover help lines, row clicks and double clicks,
// and "Reset Session" from the title menu.
#include "windows/invasion_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/widgets.h"
#include "ui/windows.h"
#include "windows/invasion.h"
#include "windows/window_fixture.h"

namespace iw = invasion_window;

namespace {

// Stands in for the window manager's clock, so the time between two clicks is exactly what a test
// adds.
uint32_t now_ms = 0;
uint32_t test_clock() { return now_ms; }
void ignore_sound(const char*) {}

class InvasionWindow : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window_width = 1280;
    window_height = 1024;
    now_ms = 50000;
    // win_clock is a global of the window manager; TearDown puts the saved one back.
    saved_win_clock = win_clock;
    win_clock = test_clock;
    iw::invasion_sound = ignore_sound;
    std::filesystem::remove_all(iw::lists_folder());
    std::filesystem::create_directories(iw::lists_folder());
    // Written before the window opens, because opening loads the lists. The counts differ, 2 and
    // 3, so a session total tells which command ran.
    std::ofstream(iw::lists_folder() + "raid.txt") << "raid\n#invasion 1 1 5 wolf 2\n#invasion 2 1 5 wolf 3\n";
    iw::session.safe_mode = 1;
    iw::session.map_confirmation = 0;
    // The hover test leaves this false, which would change the launch button's help line in a
    // later test.
    iw::window.last_command_valid = true;
    invasion_commands_enabled = 1;
    iw::open_invasion_window();
    win = win_get(iw::window.window_id);
    // A fatal failure here keeps the test body from running, so the tests use win without checking
    // it.
    ASSERT_TRUE(win);
  }
  void TearDown() override {
    destroy_invasion_window();
    win_clock = saved_win_clock;
    iw::session.map_confirmation = 1;
    invasion_commands_enabled = 0;
    WindowFixture::TearDown();
  }
  // A point inside row `row` of a panel.
  static std::pair<int, int> row_point(const iw::List_Panel& panel, int row) {
    // The middle of the row: with a panel at y 100 and rows 16 high, row 1 gives 100 + 16 + 8 =
    // 124. Nothing checks that the row holds an entry, which lets a test point at an empty one.
    return {panel.x + panel.width / 2, panel.y + row * panel.row_height + panel.row_height / 2};
  }
  // The move comes before the click because the click acts on the row the window knows is hovered.
  void hover_and_click(const iw::List_Panel& panel, int row) {
    const auto [x, y] = row_point(panel, row);
    iw::invasion_window_mouse_over(win, x, y);
    iw::invasion_window_click(win, x, y, CLICK_FLAG_LEFT);
  }
  ui_window* win = nullptr;
  uint32_t (*saved_win_clock)() = nullptr;
};

TEST_F(InvasionWindow, OpeningMakesTheManagedWindowWithItsWidgetsTitleAndLists) {
  EXPECT_EQ(mwin_get_id(MW_INVASION), win->id);
  EXPECT_STREQ(win->name, "Invasion - Safe Mode");
  for (uint32_t id = 1; id <= 9; ++id) EXPECT_TRUE(wgt_find(win->id, id)) << "widget " << id;
  EXPECT_TRUE(wgt_find(win->id, 101)) << "the fields' widgets are numbered from 101";
  ASSERT_EQ(iw::window.command_lists.size(), 1u);
  EXPECT_EQ(iw::window.fields.delay.text(), "10");
  EXPECT_EQ(iw::window.fields.repeats.text(), "1");
  // Menu lines count from 0. Comparing addresses shows that the menu switches the session's own
  // flags rather than copies.
  EXPECT_EQ(ctxmenu_line_bool(win->title_menu, 7), &iw::session.safe_mode);
  EXPECT_EQ(ctxmenu_line_bool(win->title_menu, 8), &iw::session.map_confirmation);
  EXPECT_TRUE(iw::window.window_created);
  // The commands panel sits right of the lists panel, twice as wide.
  EXPECT_EQ(iw::window.commands_panel.width, 2 * iw::window.lists_panel.width);
  EXPECT_GT(iw::window.commands_panel.x, iw::window.lists_panel.x + iw::window.lists_panel.width);
  // Opening again shows the same window.
  win_hide(win->id);
  // The hidden window must come back under the same id, not be made a second time.
  iw::open_invasion_window();
  EXPECT_EQ(iw::window.window_id, win->id);
  EXPECT_TRUE(win->shown);
}

TEST_F(InvasionWindow, DraggingKeepsCharWidthAndLinesInTheirRanges) {
  struct Drag {
    int width, height;
    int char_width;
    float num_lines;
  };
  // The first drag is far too large and must stop at the upper limits, 180 and 40 lines; the
  // second is far too small and must stop at the lower ones, 60 and 5.
  const Drag drags[] = {{20000, 20000, 180, 40.0f}, {10, 10, 60, 5.0f}};
  for (const Drag& d : drags) {
    // Marks the size set below as one being dragged, from which the layout works out char_width
    // and num_lines.
    win->resizing = 1;
    win->width = d.width;
    win->height = d.height;
    iw::layout_invasion_window();
    EXPECT_EQ(iw::window.char_width, d.char_width);
    EXPECT_EQ(iw::window.num_lines, d.num_lines);
    // For the small drag the window has to grow beyond 10 to hold its parts, so it is compared
    // with 20000 instead of its own dragged width.
    EXPECT_LT(win->width, d.width == 10 ? 20000 : d.width) << "the window takes the size its parts need";
  }
  win->resizing = 0;
}

TEST_F(InvasionWindow, RowsAreSelectedByClicksAndADoubleClickRunsTheCommand) {
  const int mark = last_text_line;
  hover_and_click(iw::window.commands_panel, 1);
  EXPECT_EQ(iw::window.commands_panel.selected_row, 1);
  EXPECT_EQ(iw::session.session_total, 0) << "a single click only selects";
  // 200 ms after the first click on the same row, the second makes a double click and runs row 1,
  // whose count of 3 becomes the total.
  now_ms += 200;
  hover_and_click(iw::window.commands_panel, 1);
  EXPECT_EQ(iw::session.session_total, 3);
  ASSERT_NE(last_text_line, mark);
  // The + 1 skips the line's colour byte.
  EXPECT_EQ(std::string(text_buffer[last_text_line].text + 1), "Invasion safe mode: #invasion 2 1 5 wolf 3");
  // Two seconds are too long for a double click, so the next click counts as a new single one.
  now_ms += 2000;
  hover_and_click(iw::window.lists_panel, 0);
  EXPECT_EQ(iw::window.commands_panel.selected_row, 0) << "choosing a list selects its first command";
  // Only one list is loaded, so row 3 is empty and the selection must stay on row 0.
  hover_and_click(iw::window.lists_panel, 3);
  EXPECT_EQ(iw::window.lists_panel.selected_row, 0) << "a row without a list does nothing";
}

TEST_F(InvasionWindow, HoveringSetsTheHelpLines) {
  struct Hover {
    uint32_t widget;
    const char* help;
  };
  const Hover hovers[] = {{2, "Add command list"},         {3, "Reload command lists"},
                          {5, "Start command sequence"},   {6, "Stop command sequence"},
                          {7, "Launch invasion"},          {8, "Append to current command list"},
                          {9, "Replace current command in list"}};
  for (const Hover& h : hovers) {
    // Sends the hover straight to the widget, at a point just inside its corner, without moving a
    // pointer through the window manager.
    wgt_send_hover(wgt_find(win->id, h.widget), 1, 1);
    EXPECT_EQ(iw::window.help_line, h.help);
  }
  // Widget 7 has two help lines and picks by this flag; the loop above saw the one for a valid
  // command.
  iw::window.last_command_valid = false;
  wgt_send_hover(wgt_find(win->id, 7), 1, 1);
  EXPECT_EQ(iw::window.help_line, "Invalid invasion command");
  // The rows are drawn in panels, so their hover goes through the window's own handler.
  const auto [x, y] = row_point(iw::window.lists_panel, 0);
  iw::invasion_window_mouse_over(win, x, y);
  EXPECT_EQ(iw::window.help_line, "Click to load command list.");
  EXPECT_EQ(iw::window.lists_panel.hovered_row, 0);
}

TEST_F(InvasionWindow, ResetSessionInTheTitleMenuForgetsTheTotalAndTheMaps) {
  iw::session.session_total = 12;
  iw::session.confirmed_maps = {5, 6};
  // "Reset Session", the menu's last line: the first line a click finds from the bottom up.
  ASSERT_EQ(ctxmenu_open(win->title_menu, win->id, -1), 1);
  ui_window* menu = win_get(ctxmenu_menu_window());
  ASSERT_TRUE(menu);
  // The menu's height in pixels isn't assumed: clicks that hit no line return 0 and the scan moves
  // up a pixel. It ends at the first click taken, so no line above the last is triggered.
  int y = menu->height - 1;
  while (y > 0 && !ctxmenu_window_click(menu, menu->width / 2, y, CLICK_FLAG_LEFT)) --y;
  EXPECT_EQ(iw::session.session_total, 0);
  EXPECT_TRUE(iw::session.confirmed_maps.empty());
}

}  // namespace
