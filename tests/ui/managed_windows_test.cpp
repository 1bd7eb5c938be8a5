// The managed windows: anchor places beside the HUD, placing after creation with the ratios a
// window missed, openers and toggles, autoscale, and the root windows following a change of
// the game window's size (also for real, by resizing the X window under Xvfb).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/events.h"
#include "gfx/gl_test_window.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "login/login.h"
#include "login/newchar.h"
#include "support/test_support.h"
#include "window_fixture.h"

namespace {
// What the test openers and toggles were asked to do, in order. Each entry carries the table
// index, so a call made for the wrong window shows.
std::vector<std::string> calls;

// Follows the opener protocol.
void open_buddy(int index) {
  calls.push_back("open " + std::to_string(index));
  // The window may exist and merely be hidden; then it is shown again and keeps its place, with no
  // second window made.
  if (win_get(mwin_get_id(index))) {
    win_show(mwin_get_id(index));
    return;
  }
  int id = win_create("Buddy", mwin_parent_is_game(index) ? game_root_window_id : -1, 0, mwin_get_pos_x(index),
                      mwin_get_pos_y(index), 150, 200, WF_GAME_WINDOW);
  // The id must be recorded before the window is placed: mwin_place_after_create gets only the
  // index and has to find the window through the table.
  mwin_set_id(index, id);
  mwin_attach_scale(id, index);
  mwin_place_after_create(index);
}

// Stands in for a part that keeps its own visibility: no window is made, so the table has to ask
// chat_visible.
int chat_shown = 0;
void toggle_chat(int index) {
  calls.push_back("chat toggle " + std::to_string(index));
  chat_shown = !chat_shown;
}
int chat_visible(int) { return chat_shown; }

// The window last handed to the options hook, or null if the hook has not been called in this
// test.
ui_window* options_fitted = nullptr;
void fit_options(ui_window* win) { options_fitted = win; }
}  // namespace

// Starts each test from a freshly reset table with no root windows and every option off. All of
// this is global state, so TearDown resets the table and the ids again.
class ManagedWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    mwin_reset_table();
    calls.clear();
    chat_shown = 0;
    options_fitted = nullptr;
    game_root_window_id = newchar_root_window_id = login_root_window_id = -1;
    // The HUD strips take 64 pixels at the right and 48 at the bottom. An 800 x 600 screen
    // therefore leaves 736 x 552 when the game root exists.
    hud_x = 64;
    hud_y = 48;
    windows_on_top = 0;
    enable_windows_autoscale = 0;
  }
  void TearDown() override {
    mwin_reset_table();
    mwin_fit_options_window = nullptr;
    game_root_window_id = newchar_root_window_id = login_root_window_id = -1;
    WindowTest::TearDown();
  }
  // A window recorded for an entry, as its opener would make it.
  static int managed(int index, int w, int h, int x = 0, int y = 30) {
    // Creates and records a window but does not place it, so each test chooses how and when the
    // table moves it.
    int id = game_window_at("managed", x, y, w, h);
    mwin_set_id(index, id);
    return id;
  }
  static int game_root() {
    // Besides covering the screen, setting this id is what makes placement leave room for the HUD
    // strips.
    game_root_window_id =
        win_create("Game", -1, 0, 0, 0, window_width, window_height, WF_ROOT_WINDOW | WF_OPEN_AT_CREATE);
    return game_root_window_id;
  }
};

TEST_F(ManagedWindowTest, AnchorPlacesKeepTheHudStripsFreeUnlessTheWindowCannotFit) {
  // Anchors centre a window on a fifth, the middle or four fifths of the free area. MW_RANGE, 100
  // wide, lands at 800 / 5 - 50 = 110. The 750 wide window exceeds the 736 left beside the strip,
  // so it is centred on all 800 and lands at 25; the 560 high one exceeds 552 and lands at 20.
  struct anchor_case {
    int index;  // its anchor
    bool hud_view;
    int w, h;
    int x, y;
  } cases[] = {
      {MW_RANGE, false, 100, 100, 800 / 5 - 50, 600 / 5 - 50},        // 1: top left
      {MW_STORAGE, false, 100, 100, 4 * 800 / 5 - 50, (600 - 100) / 2},  // 6: middle right
      {MW_MINIMAP, true, 100, 100, 4 * 736 / 5 - 50, 552 / 5 - 50},    // 3: top right beside the strip
      {MW_BAGS, true, 100, 100, (736 - 100) / 2, 4 * 552 / 5 - 50},    // 8: bottom centre above the strip
      {MW_TRADE, true, 750, 100, (800 - 750) / 2, (552 - 100) / 2},    // too wide: may cover the right strip
      {MW_TRADE, true, 100, 560, (736 - 100) / 2, (600 - 560) / 2},    // too tall: may cover the bottom strip
  };
  for (const anchor_case& c : cases) {
    SCOPED_TRACE(c.index);
    if (c.hud_view) game_root();
    int id = managed(c.index, c.w, c.h);
    mwin_place_default(c.index);
    EXPECT_EQ(win_get(id)->screen_x, c.x);
    EXPECT_EQ(win_get(id)->screen_y, c.y);
    // Both windows go before the next case, as a remaining game root would make a case without a
    // HUD keep the strips free.
    win_destroy(id);
    if (game_root_window_id >= 0) win_destroy(game_root_window_id);
    game_root_window_id = -1;
  }

  int id = managed(MW_TRADE, 100, 100);
  // Puts the window at a place no anchor would choose, so that any later move is noticed.
  win_move(id, -1, 0, 5, 40);
  mwin_place_default(MW_ACHIEVEMENTS);  // no anchor, no window: nothing
  mwin_set_id(MW_ACHIEVEMENTS, id);
  mwin_place_default(MW_ACHIEVEMENTS);
  EXPECT_EQ(win_get(id)->screen_x, 5) << "a window without an anchor stays where it is";
}

TEST_F(ManagedWindowTest, AWindowMadeAfterAResizeTakesTheRatiosItMissedOnce) {
  window_width = 1000;
  window_height = 800;
  // Without this the window would count as being at its default place, and creation would put it
  // at the anchor, not at the saved position.
  mwin_set_default_pos(MW_INVENT, 0);
  mwin_set_pos(MW_INVENT, 100, 200);
  window_width = 2000;
  window_height = 1600;
  // There is no window yet, so the saved position stays as it is and the ratio of 2 is stored for
  // later.
  mwin_rescale_positions(2.0f, 2.0f);
  float rx = 0, ry = 0;
  mwin_get_ratios(MW_INVENT, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 2.0f);

  // Made at (100,200) and 200 x 100 in size, so its centre is (200,250). Doubled, that is
  // (400,500), which puts the top left corner at (300,450).
  int id = managed(MW_INVENT, 200, 100, mwin_get_pos_x(MW_INVENT), mwin_get_pos_y(MW_INVENT));
  mwin_place_after_create(MW_INVENT);
  EXPECT_EQ(win_get(id)->screen_x + 100, 2 * (100 + 100)) << "the centre keeps its relative place";
  EXPECT_EQ(win_get(id)->screen_y + 50, 2 * (200 + 50));
  mwin_get_ratios(MW_INVENT, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 1.0f) << "applied once";
  EXPECT_FLOAT_EQ(ry, 1.0f);
  // The stored ratios are 1 by now, so placing the window again must leave it alone; applying 2
  // once more would move it to 700.
  mwin_place_after_create(MW_INVENT);
  EXPECT_EQ(win_get(id)->screen_x, 300);

  // The title menu's last line now puts the window back at its anchor and ticks the flag.
  int64_t menu = win_get(id)->title_menu;
  EXPECT_FALSE(ctxmenu_line_greyed(menu, 5));
  ASSERT_NE(ctxmenu_line_bool(menu, 5), nullptr);
  EXPECT_EQ(*ctxmenu_line_bool(menu, 5), 0);
  // What running the line does: the bound flag flips, then the title menu's handler.
  int* flag = ctxmenu_line_bool(menu, 5);
  *flag = !*flag;
  // The order matters: the flag has already flipped when the handler runs, just as with a real
  // click on a check line.
  win_title_menu_handler(win_get(id), -1, 0, 0, 5);
  EXPECT_EQ(mwin_uses_default_pos(MW_INVENT), 1);
  EXPECT_EQ(win_get(id)->screen_x, 2000 / 5 - 100);
  // This is the coordinate that proves the move, from 450 to 750. The anchor's x, 2000 / 5 - 100,
  // happens to be the 300 it had before.
  EXPECT_EQ(win_get(id)->screen_y, (1600 - 100) / 2);

  // At its default place a new window goes to the anchor whatever it was created at.
  int bags = managed(MW_BAGS, 100, 100, 10, 40);
  // The table still has this window at its default place, so (10,40) is ignored and x becomes 950.
  mwin_place_after_create(MW_BAGS);
  EXPECT_EQ(win_get(bags)->screen_x, (2000 - 100) / 2);
}

TEST_F(ManagedWindowTest, ResizingMovesLiveWindowsAndStoresRatiosForTheOthers) {
  mwin_clear_default_pos_all();
  int live = managed(MW_SPELL, 200, 100, 100, 200);
  // The centre (200,250) goes to (100,500), so the window's corner ends at (0,450). Scaling the
  // corner itself would give (50,400).
  mwin_rescale_positions(0.5f, 2.0f);
  EXPECT_EQ(win_get(live)->screen_x, (100 + 100) / 2 - 100);
  EXPECT_EQ(win_get(live)->screen_y, (200 + 50) * 2 - 50);
  float rx = 0, ry = 0;
  mwin_get_ratios(MW_SPELL, &rx, &ry);
  // A live window was moved at once, so nothing is left to apply later. MW_STATS has no window and
  // keeps both ratios until it is made.
  EXPECT_FLOAT_EQ(rx, 1.0f);
  mwin_get_ratios(MW_STATS, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 0.5f);
  EXPECT_FLOAT_EQ(ry, 2.0f);
  mwin_get_ratios(MW_MAP, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 1.0f) << "the map root does not follow by ratio";
}

TEST_F(ManagedWindowTest, OpenersTogglesAndOwnTests) {
  mwin_set_opener(MW_BUDDY, open_buddy);
  EXPECT_EQ(mwin_is_open(MW_BUDDY), 0);
  mwin_toggle(MW_BUDDY);
  ASSERT_EQ(calls, std::vector<std::string>{"open 9"}) << "the first toggle makes the window";
  int id = mwin_get_id(MW_BUDDY);
  ASSERT_NE(win_get(id), nullptr);
  // 4 * 800 / 5 - 75 = 565, with half the width of 150 taken off. There is no game root here, so
  // no strip is left free.
  EXPECT_EQ(win_get(id)->screen_x, 4 * 800 / 5 - 75) << "placed at its anchor by the opener";
  EXPECT_EQ(win_get(id)->scale_factor, mwin_scale_ptr(MW_BUDDY));
  EXPECT_EQ(mwin_is_open(MW_BUDDY), 1);
  mwin_toggle(MW_BUDDY);
  EXPECT_EQ(mwin_is_open(MW_BUDDY), 0);
  mwin_open(MW_BUDDY);
  EXPECT_EQ(mwin_is_open(MW_BUDDY), 1);
  // The first toggle and mwin_open reached the opener; the toggle in between hid the window
  // without calling it.
  EXPECT_EQ(calls.size(), 2u);

  // From here on both the toggle and the open test go through these functions, though the entry
  // has no window id.
  mwin_set_own_toggle(MW_CHAT, toggle_chat, chat_visible);
  mwin_toggle(MW_CHAT);
  EXPECT_EQ(calls.back(), "chat toggle 23");
  EXPECT_EQ(mwin_is_open(MW_CHAT), 1);

  mwin_toggle(MW_ASTRO);  // no window and no opener
  mwin_open(MW_ASTRO);
  EXPECT_EQ(mwin_is_open(MW_ASTRO), 0);

  EXPECT_EQ(mwin_parent_is_game(MW_INVENT), 1);
  EXPECT_EQ(mwin_parent_is_game(MW_HELP), 0) << "the help window is always at top level";
  // With windows on top, even a window that normally belongs to the game window gets no parent.
  windows_on_top = 1;
  EXPECT_EQ(mwin_parent_is_game(MW_INVENT), 0);
  EXPECT_EQ(mwin_on_top_capable(MW_INVENT), 1);

  // A window without a toggle key, and one whose binding is not assigned, match no key.
  EXPECT_EQ(mwin_key_matches(MW_TRADE, 0, 0), 0);
  // Key 0 with no modifiers equals an unassigned binding, so a plain comparison would match here
  // and open the window.
  EXPECT_EQ(mwin_key_matches(MW_INVENT, 0, 0), 0);
  EXPECT_EQ(mwin_find_by_name("minimap"), MW_MINIMAP);
  // A name that is not found gives the table size, an index the other calls refuse.
  EXPECT_EQ(mwin_find_by_name("nowhere"), MANAGED_WINDOW_COUNT);
}

TEST_F(ManagedWindowTest, HideAllMarksFollowTheTable) {
  EXPECT_EQ(mwin_in_hide_all(MW_INVENT), 1);
  EXPECT_EQ(mwin_in_hide_all(MW_TRADE), 0);
  // The mark belongs to the table entry, so it can be changed without any window existing.
  mwin_exclude_from_hide_all(MW_MINIMAP);
  EXPECT_EQ(mwin_in_hide_all(MW_MINIMAP), 0);
  mwin_include_in_hide_all(MW_MINIMAP);
  EXPECT_EQ(mwin_in_hide_all(MW_MINIMAP), 1);
  // A second mark, separate from the one above: it remembers that hiding everything hid this
  // window.
  mwin_mark_hidden_by_all(MW_QUEST);
  EXPECT_EQ(mwin_was_hidden_by_all(MW_QUEST), 1);
  mwin_clear_hidden_by_all(MW_QUEST);
  EXPECT_EQ(mwin_was_hidden_by_all(MW_QUEST), 0);
}

TEST_F(ManagedWindowTest, EveryOperationRefusesAnIndexOutsideTheTable) {
  // 25 is the first index past the end. Had either call stored the opener somewhere, the opens and
  // toggles below could reach it and leave an entry in calls.
  mwin_set_opener(-1, open_buddy);
  mwin_set_opener(25, open_buddy);
  for (int index : {-1, 25, 1000}) {
    SCOPED_TRACE(index);
    mwin_set_id(index, 3);
    EXPECT_EQ(mwin_get_id(index), -1);
    EXPECT_EQ(mwin_scale_ptr(index), nullptr);
    EXPECT_EQ(mwin_get_pos_x(index), 0);
    EXPECT_EQ(mwin_parent_is_game(index), 0);
    EXPECT_EQ(mwin_in_hide_all(index), 0);
    EXPECT_EQ(mwin_is_open(index), 0);
    EXPECT_EQ(mwin_key_matches(index, 0, 0), 0);
    EXPECT_EQ(mwin_autoscale_state(index), 0);
    mwin_open(index);
    mwin_toggle(index);
    mwin_place_after_create(index);
    mwin_mark_hidden_by_all(index);
    // Even for a bad index the buffer receives a usable name, so a caller need not test for null.
    char key[32];
    EXPECT_STREQ(mwin_state_key(index, key, sizeof(key)), "unknown_window");
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(ManagedWindowTest, PendingAutoscaleFitsShownWindowsOnceAndWaitsForHiddenOnes) {
  enable_windows_autoscale = 1;
  // Large enough for the 800 x 600 screen that fitting has to shrink it, which shows as a scale
  // below 1.
  int big = managed(MW_INVENT, 700, 580);
  mwin_attach_scale(big, MW_INVENT);
  int hidden = managed(MW_SPELL, 700, 580);
  mwin_attach_scale(hidden, MW_SPELL);
  win_hide(hidden);
  int opts = managed(MW_OPTS, 700, 580);
  mwin_fit_options_window = fit_options;

  mwin_run_pending_autoscale();
  EXPECT_FLOAT_EQ(managed_window_scale[MW_INVENT], 1.0f) << "nothing pending yet";

  // Marks the entries as pending but changes no scale yet; that waits for
  // mwin_run_pending_autoscale. The quickbar is exempt and reads as never.
  mwin_request_autoscale_all();
  EXPECT_EQ(mwin_autoscale_state(MW_QUICKBAR), MW_AUTOSCALE_NEVER);
  EXPECT_EQ(mwin_autoscale_state(MW_INVENT), MW_AUTOSCALE_PENDING);
  // Switching the option off must not lose the request, so the state stays pending and the next
  // run with the option on does the work.
  enable_windows_autoscale = 0;
  mwin_run_pending_autoscale();
  EXPECT_EQ(mwin_autoscale_state(MW_INVENT), MW_AUTOSCALE_PENDING) << "the option is off";

  enable_windows_autoscale = 1;
  mwin_run_pending_autoscale();
  EXPECT_LT(managed_window_scale[MW_INVENT], 1.0f);
  EXPECT_EQ(mwin_autoscale_state(MW_INVENT), MW_AUTOSCALE_DONE);
  // For this entry the table calls the hook with the window instead of working out a scale itself.
  EXPECT_EQ(options_fitted, win_get(opts)) << "the options window fits itself";
  EXPECT_EQ(mwin_autoscale_state(MW_SPELL), MW_AUTOSCALE_PENDING) << "waits until it is shown";
  // Showing the window does not fit it by itself; the next run finds it shown and finishes the
  // request.
  win_show(hidden);
  mwin_run_pending_autoscale();
  EXPECT_EQ(mwin_autoscale_state(MW_SPELL), MW_AUTOSCALE_DONE);
  EXPECT_LT(managed_window_scale[MW_SPELL], 1.0f);
}

TEST_F(ManagedWindowTest, RootWindowsFollowTheGameWindowSizeAndGoInOrder) {
  int game = game_root();
  int console = win_create("Console", -1, 0, 0, 0, 800, 600, WF_ROOT_WINDOW | WF_OPEN_AT_CREATE);
  mwin_set_id(MW_CONSOLE, console);
  login_root_window_id = win_create("Login", -1, 0, 0, 0, 800, 600, WF_ROOT_WINDOW);
  mwin_clear_default_pos_all();
  int spell = managed(MW_SPELL, 200, 100, 100, 200);

  // The new size goes into the globals first, as the event pump's change would have left them, and
  // the old size is passed as an argument.
  window_width = 1600;
  window_height = 1200;
  // The arguments are old and new width, then old and new height, so both ratios are 2. The spell
  // window's centre moves from 200 to 400 and its left edge to 300.
  rescale_root_windows(800, 1600, 600, 1200);
  for (int id : {game, console, login_root_window_id}) {
    EXPECT_EQ(win_get(id)->width, 1600);
    EXPECT_EQ(win_get(id)->height, 1200);
  }
  EXPECT_EQ(win_get(spell)->screen_x, 200 * 2 - 100);
  EXPECT_EQ(mwin_autoscale_state(MW_SPELL), MW_AUTOSCALE_PENDING);

  // A window never sized gives no ratio: positions stay, the roots still take the size.
  rescale_root_windows(0, 1600, 0, 1200);
  EXPECT_EQ(win_get(spell)->screen_x, 300);

  hide_every_root_window();
  for (int id : {game, console, login_root_window_id}) EXPECT_EQ(win_is_shown(id), 0);
  EXPECT_EQ(win_is_shown(spell), 1) << "only root windows";

  // Clears the recorded ids too, including the console's table entry, so nothing refers to a
  // destroyed window. The spell window has no parent and survives.
  destroy_all_root_windows();
  EXPECT_EQ(win_get(game), nullptr);
  EXPECT_EQ(win_get(console), nullptr);
  EXPECT_EQ(game_root_window_id, -1);
  EXPECT_EQ(login_root_window_id, -1);
  EXPECT_EQ(mwin_get_id(MW_CONSOLE), -1);
  EXPECT_NE(win_get(spell), nullptr);
}

// The real game window under Xvfb: the X window is resized from outside, as a player or the
// window manager would, and the event pump carries the change to the managed windows.
class ManagedWindowDisplayTest : public ShownGameWindowTest {
 protected:
  void SetUp() override {
    ShownGameWindowTest::SetUp();
    // When the base skipped for want of a display, the table is left untouched in both SetUp and
    // TearDown.
    if (!IsSkipped()) mwin_reset_table();
  }
  void TearDown() override {
    if (!IsSkipped()) mwin_reset_table();
    ShownGameWindowTest::TearDown();
  }
};

TEST_F(ManagedWindowDisplayTest, AManagedWindowKeepsItsRelativePlaceWhenTheXWindowIsResized) {
  ASSERT_EQ(window_width, 800);
  ASSERT_EQ(window_height, 600);
  mwin_clear_default_pos_all();
  // Its centre is (200,250), a quarter of the width and five twelfths of the height. Those
  // fractions must survive the resize.
  int id = win_create("Inventory", -1, 0, 100, 200, 200, 100, WF_GAME_WINDOW);
  mwin_set_id(MW_INVENT, id);
  int placed = win_create("Storage", -1, 0, 0, 30, 100, 100, WF_GAME_WINDOW);
  mwin_set_id(MW_STORAGE, placed);
  // The contrast to the first window: this one sits at its anchor, so it is placed anew and not
  // moved by ratio.
  mwin_set_default_pos(MW_STORAGE, 1);

  SDL_SysWMinfo info;
  // SDL reads the version from the struct to know its layout, so it has to be filled in before the
  // call below.
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(game_window, &info));
  // The resize comes from another process, xdotool, which must be installed; this way the change
  // arrives as a real event.
  std::string command = "xdotool windowsize " + std::to_string(static_cast<unsigned long>(info.info.x11.window)) +
                        " 1000 750";
  ASSERT_EQ(std::system(command.c_str()), 0);

  // The event pump, until the new size has come through (or a generous time has passed).
  uint32_t start = SDL_GetTicks();
  // The resize is asynchronous, so events are pumped until the width changes. The limit of 5
  // seconds keeps a lost event from hanging the run; the assertions after the loop then fail.
  while (window_width != 1000 && SDL_GetTicks() - start < 5000) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) dispatch_sdl_event(&event);
    SDL_Delay(5);
  }
  ASSERT_EQ(window_width, 1000);
  ASSERT_EQ(window_height, 750);
  ui_window* win = win_get(id);
  // Positions are whole pixels, and one pixel is 0.001 of the width or about 0.0013 of the height,
  // so 0.002 allows for rounding only.
  EXPECT_NEAR((win->screen_x + 100) / 1000.0, 200 / 800.0, 0.002) << "the centre keeps its relative place";
  EXPECT_NEAR((win->screen_y + 50) / 750.0, 250 / 600.0, 0.002);
  EXPECT_EQ(win_get(placed)->screen_x, 4 * 1000 / 5 - 50) << "a window at its anchor is placed anew";
  EXPECT_EQ(win_get(placed)->screen_y, (750 - 100) / 2);
}
