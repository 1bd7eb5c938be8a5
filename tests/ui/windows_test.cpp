/*
 * Drives the window table through its public calls and checks three things: the result each call
 * returns, the record it leaves behind and the line it logs. Windows are named by index, so a test
 * creates some, changes one by id and reads the record back with win_get or its place in the stack
 * with order_of. Tests about callbacks install small recording handlers and compare the list these
 * fill, which proves both that a handler ran and in what order. Expected positions are worked out
 * for an 800 x 600 screen.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "config/string_utils.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "ui/widgets.h"
#include "window_fixture.h"

using orvane_test::main_log_text;

namespace {

// Lives for the whole program, not for one test, so a test that compares the list clears it first.
std::vector<std::string> calls;
// Reads win->name, so the record must still hold its name when the destroy handler runs.
int record_destroy(ui_window* win) {
  calls.push_back(std::string("destroy ") + win->name);
  return 0;
}
int record_hide(ui_window* win) {
  calls.push_back(std::string("hide ") + win->name);
  return 0;
}
int record_shown(ui_window* win) {
  calls.push_back(std::string("shown ") + win->name);
  return 0;
}
// Records the size handed to the handler, which shows whether limits were applied before the call.
int record_resize(ui_window* win, int w, int h) {
  calls.push_back(std::string("resize ") + win->name + " " + std::to_string(w) + "x" + std::to_string(h));
  return 0;
}
// 7 differs from the usual 0 and -1, so a 7 coming out of win_init can be traced to this handler.
int init_result(ui_window*) { return 7; }
}  // namespace

TEST_F(WindowTest, TableHoldsAtMost127WindowsLogsTheLimitAndReusesFreedRecordsButNeverRecordZero) {
  start_logging("log");
  // The loop asserts because everything after it relies on ids 0 to 126 being in use, each equal
  // to its loop index.
  for (int i = 0; i < 127; ++i) ASSERT_EQ(win_create("w", -1, 0, 10, 30, 50, 50, 0), i);
  EXPECT_EQ(win_create("one too many", -1, 0, 10, 30, 50, 50, 0), -1);
  EXPECT_EQ(ui_window_table.count, 127);
  EXPECT_NE(main_log_text().find("Window table full (127 windows): cannot create \"one too many\""),
            std::string::npos);

  // This makes the single hole in a full table, so the next create has one record it can take.
  win_destroy(5);
  EXPECT_EQ(win_get(5), nullptr);
  EXPECT_EQ(win_create("again", -1, 0, 10, 30, 50, 50, 0), 5);
  int top = 0;
  for (int i = 0; i < ui_window_table.count; ++i) top = std::max(top, order_of(i));
  EXPECT_EQ(order_of(5), top) << "a reused record comes on top";

  // Records 1 to 126 are in use again at this point, so record 0 is the one free place and the
  // create still has to fail.
  win_destroy(0);
  EXPECT_EQ(win_create("not zero", -1, 0, 10, 30, 50, 50, 0), -1) << "record 0 is never reused";
}

TEST_F(WindowTest, ChildUnderHiddenParentWaitsToReopenWithItsParent) {
  int parent = win_create("parent", -1, 0, 100, 100, 200, 200, 0);
  // Open and shown are separate states: the flag asks for an open window, but under a hidden
  // parent the child is just marked to open later.
  int child = win_create("child", parent, 0, 10, 10, 50, 50, WF_OPEN_AT_CREATE);
  EXPECT_FALSE(win_is_shown(child));
  EXPECT_TRUE(win_is_open(child));

  win_show(parent);
  EXPECT_TRUE(win_is_shown(child));
  win_hide(parent);
  EXPECT_FALSE(win_is_shown(child));
  EXPECT_TRUE(win_is_open(child)) << "hidden with its parent, marked to reopen";

  // The child is hidden but marked. Toggling counts the mark as open and clears it, so showing the
  // parent afterwards no longer brings the child back.
  win_toggle(child);
  EXPECT_FALSE(win_is_open(child)) << "toggling a marked child drops the mark";
  win_show(parent);
  EXPECT_FALSE(win_is_shown(child));
}

TEST_F(WindowTest, RaisingTakesParentsAndChildrenAlongAndNeverTheBottomLayer) {
  int root = win_create("root", -1, 0, 0, 0, 800, 600, WF_ROOT_WINDOW);
  int parent = win_create("parent", -1, 0, 100, 100, 200, 200, 0);
  int child = win_create("child", parent, 0, 10, 10, 50, 50, 0);
  int other = win_create("other", -1, 0, 300, 300, 50, 50, 0);
  // The starting order: the window created last is on top, so the checks below can pass only if
  // the raise moved both child and parent.
  ASSERT_GT(order_of(other), order_of(child));

  // The second argument takes the parents along, the third the children.
  EXPECT_EQ(win_raise(child, 1, 0), 1);
  EXPECT_GT(order_of(child), order_of(parent));
  EXPECT_GT(order_of(parent), order_of(other)) << "the parent comes up first";

  // Puts the other window back on top without relatives, so that the next raise again has
  // something to overtake.
  win_raise(other, 0, 0);
  EXPECT_EQ(win_raise(parent, 0, 1), 1);
  EXPECT_GT(order_of(child), order_of(parent)) << "children follow after their parent";
  EXPECT_GT(order_of(parent), order_of(other));

  // A bottom window has the fixed order -(id + 1), for example -1 for id 0, and raising it returns
  // 0 and changes nothing.
  EXPECT_EQ(order_of(root), -(root + 1));
  EXPECT_EQ(win_raise(root, 1, 1), 0);
  EXPECT_EQ(order_of(root), -(root + 1));
}

TEST_F(WindowTest, MovingKeepsPartOfTheWindowOnScreen) {
  // The limits follow from 50 visible pixels. Right: 800 - 50 = 750. Left: 50 - 200 = -150.
  // Bottom: 600 - 50 = 550. A window of 30 pixels cannot show 50, so its whole width counts and
  // the left limit is 30 - 30 = 0.
  struct Case {
    int width, x, y, want_x, want_y;
  } cases[] = {
      {200, 790, 100, 750, 100},    // only 10 pixels would show: held with 50
      {200, -190, 100, -150, 100},  // the same on the left
      {30, -100, 100, 0, 100},      // a narrow window stays whole on screen
      {200, 100, 2, 100, 16},       // never above the title height
      {200, 100, 700, 100, 550},    // keeps 50 pixels above the bottom edge
  };
  for (const auto& c : cases) {
    int id = game_window_at("w", 0, 100, c.width, 100);
    EXPECT_EQ(win_move(id, -1, 0, c.x, c.y), 1);
    EXPECT_EQ(win_get(id)->screen_x, c.want_x) << c.width << " " << c.x;
    EXPECT_EQ(win_get(id)->screen_y, c.want_y) << c.y;
    win_destroy(id);
  }
}

TEST_F(WindowTest, ChildrenMoveWithTheirParent) {
  int parent = win_create("parent", -1, 0, 100, 100, 200, 200, 0);
  // A child's position is given relative to its parent: 100 + 10 and 100 + 20 now, 300 + 10 and
  // 200 + 20 once the parent has moved.
  int child = win_create("child", parent, 0, 10, 20, 50, 50, 0);
  EXPECT_EQ(win_get(child)->screen_x, 110);
  EXPECT_EQ(win_get(child)->screen_y, 120);
  win_move(parent, -1, 0, 300, 200);
  EXPECT_EQ(win_get(child)->screen_x, 310);
  EXPECT_EQ(win_get(child)->screen_y, 220);
}

// Destroying a parent used to leave its children pointing at the freed id, so they followed
// whatever unrelated window took that id next.
TEST_F(WindowTest, DestroyingAParentDestroysItsChildrenSoNoOrphanFollowsAReusedId) {
  calls.clear();
  // Takes the first record, since record 0 is not given out again. The parent then gets an id that
  // can be reused, which the second half needs.
  int keep = win_create("keep", -1, 0, 0, 0, 10, 10, 0);
  int parent = win_create("parent", -1, 0, 100, 100, 200, 200, WF_OPEN_AT_CREATE);
  int child = win_create("child", parent, 0, 10, 10, 50, 50, WF_OPEN_AT_CREATE);
  int grandchild = win_create("grandchild", child, 0, 5, 5, 20, 20, WF_OPEN_AT_CREATE);
  for (int id : {parent, child, grandchild}) win_set_handler(id, WHK_DESTROY, record_destroy);
  (void)keep;

  win_destroy(parent);
  EXPECT_EQ(win_get(child), nullptr);
  EXPECT_EQ(win_get(grandchild), nullptr);
  // The order matters: a window's own handler runs before those of its children, level by level
  // downwards.
  EXPECT_EQ(calls, (std::vector<std::string>{"destroy parent", "destroy child", "destroy grandchild"}));

  int stranger = win_create("stranger", -1, 0, 400, 400, 50, 50, WF_OPEN_AT_CREATE);
  EXPECT_EQ(stranger, parent) << "the freed id is reused";
  // Looks through the whole table, because a child that survived would now name the stranger as
  // its parent.
  for (int i = 0; i < ui_window_table.count; ++i) {
    if (!win_get(i)) continue;
    EXPECT_NE(win_get(i)->parent, stranger) << "window " << i << " follows the stranger";
  }
}

TEST_F(WindowTest, BadIdsAndSizesGetTheirResultAndALogLine) {
  start_logging("log");
  int id = win_create("w", -1, 0, 10, 30, 50, 50, 0);
  int gone = win_create("gone", -1, 0, 10, 30, 50, 50, 0);
  win_destroy(gone);
  // Three ways to be wrong: negative, freed, and past the end of the table. The failure result
  // depends on the call: -1, 0 or a null handler.
  for (int bad : {-7, gone, 999}) {
    win_show(bad);
    win_hide(bad);
    win_toggle(bad);
    win_destroy(bad);
    win_resize(bad, 10, 10);
    EXPECT_EQ(win_raise(bad, 1, 1), -1);
    EXPECT_EQ(win_move(bad, -1, 0, 0, 0), -1);
    EXPECT_EQ(win_init(bad, -1, 0, 0, 0, 1, 1), -1);
    EXPECT_EQ(win_is_shown(bad), 0);
    EXPECT_EQ(win_is_open(bad), 0);
    EXPECT_EQ(win_is_mouse_over(bad, 0, 0), -1);
    EXPECT_EQ(win_set_min_size(bad, 1, 1), 0);
    EXPECT_EQ(win_add_flags(bad, WF_TITLE), 0u);
    EXPECT_EQ(win_set_colour(bad, 0, 1, 1, 1, 1), 0);
    EXPECT_EQ(win_set_font(bad, 1), 0);
    EXPECT_EQ(win_content_width(bad), 0);
    EXPECT_EQ(win_get_scroll_pos(bad), 0);
    EXPECT_EQ(win_set_handler(bad, WHK_DRAW, init_result), nullptr);
    EXPECT_EQ(win_click(bad, 0, 0, 0), -1);
    EXPECT_EQ(win_drag(bad, 0, 0, 0, 1, 1), -1);
    EXPECT_EQ(win_key(bad, 0, 0, 1, 0, 0), -1);
    EXPECT_EQ(win_draw_if_shown(bad), -1);
  }
  // From here the window is valid and another argument is out of range, so the refusal must come
  // from that argument's own check.
  EXPECT_EQ(win_set_handler(id, 16, init_result), nullptr);
  EXPECT_EQ(win_set_colour(id, 3, 1, 1, 1, 1), 0);
  EXPECT_EQ(win_set_min_size(id, -1, 5), 0);
  EXPECT_EQ(win_init(id, gone, 0, 0, 0, 10, 10), -1) << "a parent that is no window";
  int child = win_create("child", id, 0, 0, 0, 10, 10, 0);
  // The child already hangs under this window, so accepting it as the parent would close a loop in
  // the parent links.
  EXPECT_EQ(win_move(id, child, 0, 0, 0), -1) << "a window cannot be its own ancestor";
  EXPECT_EQ(win_move(id, id, 0, 0, 0), -1);

  // Negative sizes are logged and stored as 0. Once a minimum of 40 x 30 is set, a request of -100
  // x 0 ends at that minimum instead.
  win_init(id, -1, 0, 10, 30, -5, -8);
  EXPECT_EQ(win_get(id)->width, 0);
  EXPECT_EQ(win_get(id)->height, 0);
  win_set_min_size(id, 40, 30);
  win_resize(id, -100, 0);
  EXPECT_EQ(win_get(id)->width, 40);
  EXPECT_EQ(win_get(id)->height, 30);

  std::string log = main_log_text();
  EXPECT_NE(log.find("win_show: no window with id -7"), std::string::npos);
  EXPECT_NE(log.find("win_raise: no window with id 999"), std::string::npos);
  EXPECT_NE(log.find("win_set_min_size: negative size -1 x 5"), std::string::npos);
  EXPECT_NE(log.find("given the size -5 x -8"), std::string::npos);
  EXPECT_NE(log.find("cannot have"), std::string::npos);
}

TEST_F(WindowTest, HandlersRunForTheirOwnKinds) {
  calls.clear();
  int id = win_create("w", -1, 0, 10, 30, 50, 50, 0);
  EXPECT_EQ(win_set_handler(id, WHK_HIDE, record_hide), nullptr);
  win_set_handler(id, WHK_SHOWN, record_shown);
  win_set_handler(id, WHK_RESIZE, record_resize);
  // Set after win_create, so the handler first runs in the explicit win_init at the end, whose
  // result it supplies.
  win_set_handler(id, WHK_INIT, init_result);
  // Setting a handler returns the one it replaces: null the first time, the earlier function here.
  EXPECT_EQ(win_set_handler(id, WHK_HIDE, record_hide), reinterpret_cast<win_handler>(record_hide));
  win_show(id);
  win_hide(id);
  win_set_min_size(id, 60, 0);
  // The minimum 60 x 0 lifts the requested 20 x 90 to 60 x 90 before the handler sees it. Setting
  // the minimum by itself reports no resize, as the list shows.
  win_resize(id, 20, 90);
  EXPECT_EQ(calls, (std::vector<std::string>{"shown w", "hide w", "resize w 60x90"}));
  EXPECT_EQ(win_init(id, -1, 0, 10, 30, 50, 50), 7);
}

TEST_F(WindowTest, AutoscaleOnlyChangesFactorsThatFitTheRange) {
  // The target is 95 percent of the screen width, 760 pixels: 760 / 3800 = 0.2 is refused and 760
  // / 1520 = 0.5 is taken.
  struct Case {
    float factor;
    int width, height;
    int changed;
    float want;
  } cases[] = {
      {1.5f, 200, 200, 0, 1.5f},  // fits at factor 1 and above: left alone
      {1.0f, 3800, 100, 0, 1.0f},  // would need 0.2: below 0.25, left alone
      {1.0f, 1520, 100, 1, 0.5f},  // 0.95 * 800 / 1520
  };
  for (const auto& c : cases) {
    float factor = c.factor;
    int id = win_create("w", -1, 0, 0, 30, c.width, c.height, WF_UI_SCALED);
    // The record now points at a local variable, so the window must be destroyed before this pass
    // ends.
    win_get(id)->scale_factor = &factor;
    EXPECT_EQ(win_autoscale_to_screen(win_get(id), &factor), c.changed) << c.width;
    EXPECT_FLOAT_EQ(factor, c.want) << c.width;
    if (c.changed) {
      EXPECT_FLOAT_EQ(win_get(id)->scale, c.want);
    }
    win_destroy(id);
  }
}

TEST_F(WindowTest, ScaleSetsBoxTitleAndMetrics) {
  int plain = win_create("plain", -1, 0, 0, 30, 100, 100, WF_TITLE);
  int scaled = win_create("scaled", -1, 0, 0, 30, 100, 100, WF_TITLE | WF_UI_SCALED);
  // Only the window with WF_UI_SCALED follows: its box goes from 20 to 40 and its zoom from 0.785
  // to 1.57, while the plain one keeps its values.
  win_set_ui_scale_all(2.0f);
  EXPECT_EQ(win_get(plain)->box_size, 20);
  EXPECT_EQ(win_get(plain)->title_height, 16);
  EXPECT_FLOAT_EQ(win_get(plain)->small_zoom, 0.785f);
  EXPECT_EQ(win_get(scaled)->box_size, 40);
  EXPECT_FLOAT_EQ(win_get(scaled)->small_zoom, 1.57f);
  EXPECT_EQ(win_get(scaled)->title_height, 32);
  EXPECT_EQ(win_get(scaled)->line_height, 38);

  managed_window_scale[3] = 1.5f;
  // From now on the window takes its factor from this managed entry: 20 * 1.5 = 30, later 20 * 0.5
  // = 10.
  mwin_attach_scale(scaled, 3);
  ui_scale = 1.0f;
  win_set_ui_scale_all(1.0f);
  EXPECT_EQ(win_get(scaled)->box_size, 30);
  managed_window_scale[3] = 0.5f;
  // Windows attached to a factor are found by its address, so the call needs the array element
  // itself, not a copy of the value.
  win_scale_factor_changed(&managed_window_scale[3]);
  EXPECT_EQ(win_get(scaled)->box_size, 10);
}

TEST_F(WindowTest, TitleMenuBindsItsLinesAndGoesWithTheWindow) {
  int opaque = game_window_at("opaque", 10, 30, 100, 100);
  int plain = win_create("plain", -1, 0, 10, 30, 100, 100, WF_TITLE);
  // The handle is kept in a local because the record it came from is gone when validity is checked
  // at the end.
  int64_t menu = win_get(opaque)->title_menu;
  ASSERT_TRUE(ctxmenu_is_valid(menu));
  EXPECT_EQ(ctxmenu_line_count(menu), 6);
  EXPECT_EQ(ctxmenu_line_bool(menu, 1), &win_get(opaque)->opaque);
  EXPECT_EQ(ctxmenu_line_bool(menu, 2), &windows_on_top);
  EXPECT_EQ(ctxmenu_line_bool(menu, 3), &disable_window_scaling_controls);
  EXPECT_TRUE(ctxmenu_line_greyed(menu, 5));
  EXPECT_TRUE(ctxmenu_line_greyed(win_get(plain)->title_menu, 1));
  EXPECT_FALSE(ctxmenu_line_greyed(menu, 1));

  win_destroy(opaque);
  EXPECT_FALSE(ctxmenu_is_valid(menu));
}

TEST_F(WindowTest, ManagedWindowAtItsDefaultPlaceIsPutBackAfterAResize) {
  int id = game_window_at("inventory", 0, 30, 100, 100);
  mwin_set_id(1, id);  // anchor 4: middle left
  mwin_set_default_pos(1, 1);
  win_resize(id, 200, 100);
  // The centre sits at a fifth of the width: 160 less half the new width of 200 gives 60. Using
  // the old width would give 110, so this shows the place was worked out again after the resize.
  EXPECT_EQ(win_get(id)->screen_x, 800 / 5 - 100);
  EXPECT_EQ(win_get(id)->screen_y, (600 - 100) / 2);
  win_destroy(id);
  EXPECT_EQ(mwin_get_id(1), -1) << "the managed entry forgets a destroyed window";
}
