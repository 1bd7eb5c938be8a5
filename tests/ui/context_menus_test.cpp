// Context menus through the window manager: opening on a plain right click over their
// place, the line under the pointer at the last frame, running it and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx/text.h"
#include "ui/context_menus.h"
#include "widget_fixture.h"

namespace {
// Names handed to ctxmenu_sound, oldest first. The lambda set in SetUp fills it, so a test can
// check both which sound played and how many did.
std::vector<std::string> sounds;
struct activation {
  ui_window* win;
  int widget, x, y, line;
};
std::vector<activation> activations;
// What record_activation answers. With 1 the menu plays "Button Click"; with 0 the line still runs
// and is recorded, but "alert1" is heard instead.
int handler_result = 1;

// Handler given to ctxmenu_create. It stores its arguments unchanged, so tests can compare the
// window pointer, the widget, the relative position and the line index with the click they sent.
int record_activation(ui_window* win, int widget, int x, int y, int line) {
  activations.push_back({win, widget, x, y, line});
  return handler_result;
}

int pre_shows = 0;
// The pre-show callback receives windows and a position but no menu id, so a test must store the
// id here before it opens the menu.
int64_t pre_show_menu = -1;
void grey_first_line(ui_window*, int, int, int, ui_window* menu_window) {
  ++pre_shows;
  ctxmenu_grey_line(pre_show_menu, 0, menu_window != nullptr);
}
}  // namespace

// Adds recorders for sounds and activations to the widget fixture. Its inherited window win has
// its contents starting at (100,100) on the screen, which is where the relative positions in these
// tests come from: a click at (150,160) is (50,60) in the window.
class ContextMenuTest : public WidgetClassTest {
 protected:
  void (*saved)(const char*) = nullptr;
  void SetUp() override {
    WidgetClassTest::SetUp();
    sounds.clear();
    activations.clear();
    handler_result = 1;
    pre_shows = 0;
    // The global hook has to be read before the next line replaces it; TearDown puts it back so
    // that later tests do not push into this vector.
    saved = ctxmenu_sound;
    ctxmenu_sound = [](const char* name) { sounds.emplace_back(name); };
  }
  void TearDown() override {
    ctxmenu_sound = saved;
    WidgetClassTest::TearDown();
  }
  // Sets the global pointer as well as passing the position, so code that reads either one sees
  // the same point. Returns what win_click_all returns: 0 when a menu took the click, or the id of
  // the window that did.
  static int click_at(int x, int y, int flags) {
    mouse_x = x;
    mouse_y = y;
    return win_click_all(x, y, flags);
  }
  static int right_click(int x, int y) { return click_at(x, y, CLICK_FLAG_RIGHT); }
  // The pointer over the middle of a line of the open menu (no separators above it), and a
  // frame drawn so that the menu finds the line under it.
  static void hover_line(int line) {
    // The order matters: the pointer must be in place before the frame is drawn, as drawing is
    // what lights the line under it.
    point_at_line(line);
    win_draw_all(1);
  }
  // The pointer alone, without a frame.
  static void point_at_line(int line) {
    ui_window* menu = win_get(ctxmenu_menu_window());
    ASSERT_NE(menu, nullptr);
    float s = menu->scale * 0.8f;
    int d = font_line_height(menu->font_category, s);
    int b = static_cast<int>(std::lround(15 * menu->scale * 0.8f));
    int L = (d > b ? d : b) + 3;
    mouse_x = menu->screen_x + menu->width / 2;
    mouse_y = menu->screen_y + 5 + line * L + L / 2;
  }
  static int click_hovered() { return win_click_all(mouse_x, mouse_y, CLICK_FLAG_LEFT); }
};

TEST_F(ContextMenuTest, TextBecomesLinesWithSeparatorsAndEmptyPiecesSkipped) {
  // Splitting at newlines gives Open, --, an empty piece, Close and another empty piece after the
  // last newline. The two empty ones are dropped, which leaves three lines, the separator counted.
  int64_t menu = ctxmenu_create("Open\n--\n\nClose\n", nullptr);
  EXPECT_EQ(ctxmenu_line_count(menu), 3);
  // The dump goes to stdout, so the capture has to begin before the call.
  testing::internal::CaptureStdout();
  ctxmenu_dump_info();
  std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_NE(dump.find("text=[Open] bound=(nil) option=[] ungreyed normal"), std::string::npos) << dump;
  EXPECT_NE(dump.find("text=[--] bound=(nil) option=[] ungreyed separator"), std::string::npos) << dump;
  EXPECT_NE(dump.find("text=[Close]"), std::string::npos);

  // Adding appends to the three lines, while setting the text throws away all four and starts
  // again with one.
  EXPECT_EQ(ctxmenu_add_text(menu, "More", nullptr), 1);
  EXPECT_EQ(ctxmenu_line_count(menu), 4);
  EXPECT_EQ(ctxmenu_set_text(menu, "One", nullptr), 1);
  EXPECT_EQ(ctxmenu_line_count(menu), 1);
}

TEST_F(ContextMenuTest, IdsFillFreeSlotsAndTheSlotsDoubleWhenFull) {
  win_destroy(win);  // and with it its title menu: no menu is left
  std::vector<int64_t> ids;
  // 21 menus must get the ids 0 to 20 in order of creation, which needs the table to start out
  // empty.
  for (int i = 0; i < 21; ++i) ids.push_back(ctxmenu_create("x", nullptr));
  for (int i = 0; i < 21; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i);
  // A freed id is handed out again before a new one: 3 comes back first, and the next menu gets 21
  // because 0 to 20 are all taken again.
  EXPECT_EQ(ctxmenu_destroy(3), 1);
  EXPECT_FALSE(ctxmenu_is_valid(3));
  EXPECT_EQ(ctxmenu_create("again", nullptr), 3);
  EXPECT_EQ(ctxmenu_create("next", nullptr), 21);

  // Nothing that does not exist is touched.
  EXPECT_EQ(ctxmenu_destroy(99), 0);
  EXPECT_EQ(ctxmenu_destroy(-1), 0);
  // Menu 0 exists but has the single line "x", so here it is the line index, 5 and then -1, that
  // is refused and not the menu.
  EXPECT_EQ(ctxmenu_grey_line(0, 5, 1), 0);
  EXPECT_EQ(ctxmenu_bind_bool(0, -1, nullptr, nullptr), 0);
  // The colour index ends at 3: 4 is refused and 3 accepted on the same menu.
  EXPECT_EQ(ctxmenu_set_colour(0, 4, 1, 1, 1), 0);
  EXPECT_EQ(ctxmenu_set_colour(0, 3, 1, 1, 1), 1);
  EXPECT_EQ(ctxmenu_set_sizes(99, 1, 1, 1, 1), 0);
  EXPECT_EQ(ctxmenu_attach_window(99, win), 0);
  EXPECT_EQ(ctxmenu_attach_region(99, win, 0, 0, 1, 1), 0);
  EXPECT_EQ(ctxmenu_attach_widget(99, win, 1), 0);
  EXPECT_EQ(ctxmenu_open(99, win, -1), 0);
  EXPECT_EQ(ctxmenu_set_data(99, &ids), 0);
  EXPECT_EQ(ctxmenu_get_data(99), nullptr);
  // The menu hands back the very pointer it was given; the comparison is of addresses, not of
  // contents.
  EXPECT_EQ(ctxmenu_set_data(0, &ids), 1);
  EXPECT_EQ(ctxmenu_get_data(0), &ids);
}

TEST_F(ContextMenuTest, ARightClickOpensTheMenuAtThePointerAndAClickRunsTheLineUnderIt) {
  int64_t menu = ctxmenu_create("First\nSecond\nThird", record_activation);
  ctxmenu_attach_window(menu, win);
  EXPECT_EQ(ctxmenu_window_has_menu(win), 1);
  EXPECT_EQ(right_click(150, 160), 0) << "the click went no further";
  EXPECT_EQ(ctxmenu_open_id(), menu);
  ui_window* shown = win_get(ctxmenu_menu_window());
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(shown->name, "Context Menu");
  // With room to the right and below, the menu's top left corner is exactly the clicked point.
  EXPECT_EQ(shown->screen_x, 150);
  EXPECT_EQ(shown->screen_y, 160);
  EXPECT_GT(shown->width, 0);
  EXPECT_GT(shown->height, 0);

  hover_line(1);
  // A click on the menu returns the menu window's id, unlike the opening click, which returns 0.
  EXPECT_EQ(click_hovered(), ctxmenu_menu_window());
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].win, win_get(win));
  // The menu belongs to the whole window, so no widget is involved and the handler gets -1.
  EXPECT_EQ(activations[0].widget, -1);
  EXPECT_EQ(activations[0].x, 50) << "the opening point relative to the window";
  EXPECT_EQ(activations[0].y, 60);
  EXPECT_EQ(activations[0].line, 1);
  EXPECT_EQ(sounds, std::vector<std::string>{"Button Click"});
  EXPECT_EQ(ctxmenu_open_id(), -1) << "running a line closes the menu";

  // Running a line closed the menu, so this click opens it again; with the menu still open it
  // would close it.
  right_click(150, 160);
  hover_line(2);
  handler_result = 0;
  click_hovered();
  EXPECT_EQ(activations.back().line, 2);
  EXPECT_EQ(sounds.back(), "alert1") << "a line its handler did not take";
}

TEST_F(ContextMenuTest, AClickRunsTheLineUnderItselfThoughTheLastFrameLitAnother) {
  int64_t menu = ctxmenu_create("First\nSecond\nThird", record_activation);
  ctxmenu_attach_window(menu, win);
  right_click(150, 160);
  hover_line(0);
  point_at_line(2);  // the pointer arrives with the click, before a frame lights the line
  EXPECT_EQ(click_hovered(), ctxmenu_menu_window());
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].line, 2);

  right_click(150, 160);
  hover_line(1);
  mouse_x = win_get(ctxmenu_menu_window())->screen_x + 2;  // on the border, beside the lines
  click_hovered();
  EXPECT_EQ(activations.size(), 1u) << "no line runs for a click beside them";
  EXPECT_EQ(sounds.back(), "alert1");
}

TEST_F(ContextMenuTest, GreyedLinesAndSeparatorsCannotBeRunAndCheckLinesToggle) {
  // Starting from 5 shows that the toggle is a logical not: 5 becomes 0, and the next click makes
  // it 1, not 5 again.
  int value = 5;
  int64_t menu = ctxmenu_create("Check\n--\nGrey", record_activation);
  ctxmenu_bind_bool(menu, 0, &value, nullptr);
  ctxmenu_grey_line(menu, 2, 1);
  EXPECT_TRUE(ctxmenu_line_greyed(menu, 2));
  EXPECT_EQ(ctxmenu_line_bool(menu, 0), &value);
  ctxmenu_attach_window(menu, win);

  right_click(150, 160);
  hover_line(0);
  click_hovered();
  EXPECT_EQ(value, 0) << "a check line turns its int off";
  right_click(150, 160);
  hover_line(0);
  click_hovered();
  EXPECT_EQ(value, 1);
  ASSERT_EQ(activations.size(), 2u) << "and its handler runs as well";
  activations.clear();
  sounds.clear();

  // The pointer on the separator, then on the greyed line below it.
  for (int greyed : {1, 0}) {
    // The first pass greys the line and the second ungreys it, so the same click is first refused
    // and then runs. This gives the two sounds expected after the loop.
    ctxmenu_grey_line(menu, 2, greyed);
    right_click(150, 160);
    ui_window* shown = win_get(ctxmenu_menu_window());
    float s = shown->scale * 0.8f;
    int d = font_line_height(shown->font_category, s);
    // Line height as in point_at_line, with 12 standing for 15 * 0.8 at a window scale of 1. A
    // separator is lower than a line: its height comes from font 0 at half the text scale.
    int L = (d > 12 ? d : 12) + 3, separator = font_line_height(0, s * 0.5f);
    mouse_x = shown->screen_x + shown->width / 2;
    mouse_y = shown->screen_y + 5 + L + separator / 2;
    win_draw_all(1);
    EXPECT_TRUE(activations.empty());
    // Skips the border, the check line and the separator, then half a line: the middle of the
    // third entry.
    mouse_y = shown->screen_y + 5 + L + separator + L / 2;
    win_draw_all(1);
    click_hovered();
    EXPECT_EQ(ctxmenu_open_id(), -1) << "any click on the menu closes it";
  }
  EXPECT_EQ(sounds, (std::vector<std::string>{"alert1", "Button Click"})) << "greyed, then not";
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].line, 2);
  EXPECT_EQ(value, 1);
}

TEST_F(ContextMenuTest, TheTitleBarMenuComesFirstThenWidgetsRegionsAndTheWholeWindow) {
  int64_t whole = ctxmenu_create("Whole", nullptr);
  int64_t region = ctxmenu_create("Region", nullptr);
  int64_t widget = ctxmenu_create("Widget", nullptr);
  ctxmenu_attach_window(whole, win);
  // A second whole-window menu on the same window does not displace the first: the cases below
  // expect whole, never this one.
  ctxmenu_attach_window(ctxmenu_create("Second", nullptr), win);
  // Starts at (110,110) on the screen and is 50 wide. The left edge does not count as inside, so x
  // = 110 misses and x = 111 hits.
  ctxmenu_attach_region(region, win, 10, 10, 50, 50);
  // Covers x 300 to 340 and y 200 to 230 on the screen. Unlike a region, a widget includes its
  // edge, so 340 hits and 341 misses.
  wgt_add(win, 8, nullptr, 200, 100, 40, 30, 1.0f, 0, nullptr, nullptr, nullptr);
  ctxmenu_attach_widget(widget, win, 8);
  ctxmenu_attach_widget(ctxmenu_create("Gone", nullptr), win, 9);  // no widget 9: skipped

  struct case_t {
    int x, y;
    int64_t expected;
    const char* what;
  } cases[] = {
      {150, 95, win_get(win)->title_menu, "the title bar, though a whole-window menu is attached"},
      {110, 130, whole, "exactly on the region's left edge: not inside it"},
      {111, 130, region, "just inside the region"},
      {340, 215, widget, "exactly on the widget's right edge: inside it"},
      {341, 215, whole, "just beyond it"},
      {600, 450, -1, "not over the window"},
  };
  for (const case_t& c : cases) {
    right_click(c.x, c.y);
    EXPECT_EQ(ctxmenu_open_id(), c.expected) << c.what;
    // Closes the menu between cases; otherwise the next right click would close it instead of
    // opening another.
    ctxmenu_after_click(1);
  }

  right_click(111, 130);
  right_click(111, 130);
  EXPECT_EQ(ctxmenu_open_id(), -1) << "a second right click on the same place closes the menu";
  right_click(111, 130);
  EXPECT_EQ(right_click(320, 215), 0) << "so does one on another place";
  EXPECT_EQ(ctxmenu_open_id(), -1);
  // With Ctrl held the click is not taken for a menu and reaches the window, whose id comes back.
  EXPECT_EQ(click_at(111, 130, CLICK_FLAG_RIGHT | KMOD_LCTRL), win) << "not a plain right click";
  EXPECT_EQ(ctxmenu_open_id(), -1);

  // Answers 1 when there was a region to remove and 0 when none is left.
  EXPECT_EQ(ctxmenu_detach_regions(win), 1);
  EXPECT_EQ(ctxmenu_detach_regions(win), 0);
  EXPECT_EQ(ctxmenu_detach_widget(win, 8), 1);
  right_click(220, 120);
  EXPECT_EQ(ctxmenu_open_id(), whole);
}

TEST_F(ContextMenuTest, AMenuNearTheScreenEdgesOpensLeftOfAndAboveThePointer) {
  int64_t menu = ctxmenu_create("A rather long line of text\nTwo\nThree\nFour", nullptr);
  // Covers the whole screen, because the fixture's window does not reach the corner and a click
  // there would find no menu.
  int root = win_create("root", -1, 0, 0, 0, window_width, window_height, WF_ROOT_WINDOW | WF_OPEN_AT_CREATE);
  ctxmenu_attach_window(menu, root);
  right_click(795, 595);
  ui_window* shown = win_get(ctxmenu_menu_window());
  ASSERT_EQ(ctxmenu_open_id(), menu);
  EXPECT_EQ(shown->screen_x, 795 - shown->width);
  EXPECT_EQ(shown->screen_y, 595 - shown->height);
}

TEST_F(ContextMenuTest, AnOpenMenuClosesWhenDestroyedAndAWindowsMenusGoWithIt) {
  int64_t menu = ctxmenu_create("One", nullptr);
  ctxmenu_attach_window(menu, win);
  right_click(150, 160);
  ASSERT_EQ(ctxmenu_open_id(), menu);
  // Destroying an open menu must also hide its window and drop its attachment, or the next frame
  // would draw a menu that no longer exists.
  EXPECT_EQ(ctxmenu_destroy(menu), 1);
  EXPECT_EQ(ctxmenu_open_id(), -1);
  EXPECT_FALSE(win_is_shown(ctxmenu_menu_window()));
  EXPECT_EQ(ctxmenu_window_has_menu(win), 0);
  win_draw_all(1);  // the window holds no menu to draw

  int other = game_window_at("Other", 500, 100, 200, 200);
  menu = ctxmenu_create("Two", nullptr);
  ctxmenu_attach_window(menu, other);
  ctxmenu_attach_region(menu, other, 0, 0, 100, 100);
  win_destroy(other);
  int again = game_window_at("Again", 500, 100, 200, 200);
  // The check below means something only if the id is reused: an attachment left behind under the
  // old id would now show up on the new window.
  ASSERT_EQ(again, other) << "the id is taken again";
  EXPECT_EQ(ctxmenu_window_has_menu(again), 0) << "the destroyed window's menu did not pass on";
  right_click(550, 150);
  EXPECT_EQ(ctxmenu_open_id(), -1);
}

TEST_F(ContextMenuTest, PreShowSizesOpacityAndTheOpeningClick) {
  int64_t menu = ctxmenu_create("First\nSecond", nullptr);
  pre_show_menu = menu;
  ctxmenu_set_pre_show(menu, grey_first_line);
  ctxmenu_attach_window(menu, win);
  // The window's value and the option's are set to opposites, so an opaque menu can only have got
  // it from the window.
  win_get(win)->opaque = 1;
  opaque_window_backgrounds = 0;
  right_click(150, 160);
  EXPECT_EQ(pre_shows, 1);
  EXPECT_TRUE(ctxmenu_line_greyed(menu, 0));
  ui_window* shown = win_get(ctxmenu_menu_window());
  EXPECT_EQ(shown->opaque, 1) << "as the window it opened over";

  int width = 0, height = 0;
  EXPECT_EQ(ctxmenu_open_size(&width, &height), 1) << "still in the opening click";
  EXPECT_EQ(width, shown->width);
  EXPECT_EQ(ctxmenu_move_open(300, 200), 1);
  EXPECT_EQ(shown->screen_x, 300);
  // Marks the start of another click. From here on the size query and the move are refused,
  // although the menu has not been closed yet.
  ctxmenu_before_click(CLICK_FLAG_LEFT);
  EXPECT_EQ(ctxmenu_open_size(&width, &height), 0) << "a later click";
  EXPECT_EQ(ctxmenu_move_open(0, 0), 0);
  ctxmenu_after_click(1);

  // Raises the border from 5 to 10. The width grows by exactly 10, so the other values do not
  // change it.
  ctxmenu_set_sizes(menu, 10, 5, 3, 0.8f);
  EXPECT_EQ(ctxmenu_open(menu, win, -1), 1);
  EXPECT_EQ(shown->width, width + 10) << "a border 5 wider on each side";
  // The previous menu was opaque, so finding 0 after this opening shows that the value is set
  // afresh each time.
  int plain = win_create("plain", -1, 0, 500, 100, 100, 100, WF_OPEN_AT_CREATE);
  ctxmenu_after_click(1);
  EXPECT_EQ(ctxmenu_open(menu, plain, -1), 1);
  EXPECT_EQ(shown->opaque, 0) << "the option's value for a window without the toggle";
  ctxmenu_after_click(1);
  EXPECT_FALSE(win_is_shown(ctxmenu_menu_window()));
}
