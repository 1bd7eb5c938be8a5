// The quickbar without a GL context, over the demo world whose server receives the requests
// byte for byte: the slot count from the room under the logo, the flags and drawing order of a
// fixed and a relocatable bar, a relocatable bar brought back on the screen, "Reset
// Position", the right click's mode steps, the clicks by mode, drops on the bar, the item keys
// with the refused second equip, and the cool-down fan's share of a cell.
#include "hud/quickbar.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "core/events.h"
#include "gfx/gl_window.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/inventory_demo_fixture.h"
#include "items/inventory_window.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

using inventory_test::InventoryDemo;
using bytes = std::vector<uint8_t>;

std::vector<std::string> sounds;
void record_sound(const char* name) { sounds.emplace_back(name); }

// After "#demo quickbar" the first carried slots hold: 0 bread, 1 potions, 2 herbs, 3 coins,
// 4 the cap, 5 the book.
constexpr int BREAD_SLOT = 0, HERBS_SLOT = 2, COINS_SLOT = 3, CAP_SLOT = 4;

class QuickbarDemo : public InventoryDemo {
 protected:
  void SetUp() override {
    InventoryDemo::SetUp();
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    game_root_window_id = -1;
    window_width = 800;
    window_height = 600;
    reset_quickbar();
    relocate_quickbar = 0;
    num_quickbar_slots = 6;
    quickbar_layout = {QUICKBAR_VERTICAL, 0};
    quickbar_action_mode = 2;
    quickbar_menu_enabled = 0;
    quickbar_sound = record_sound;
    sounds.clear();
    dragged_slot = -1;
    use_with_first = -1;
    log_in();
    say("#demo quickbar");
    receive_items(1);
    forget_requests();
    open_quickbar_window();
    ASSERT_NE(window(), nullptr);
  }
  void TearDown() override {
    reset_quickbar();
    win_free_all();
    ctxmenu_free_all();
    mwin_set_id(MW_QUICKBAR, -1);
    relocate_quickbar = 0;
    num_quickbar_slots = 6;
    quickbar_layout = {QUICKBAR_VERTICAL, 0};
    quickbar_action_mode = 2;
    dragged_slot = -1;
    use_with_first = -1;
    quickbar_sound = [](const char*) {};
    assign_action_mode(ACTION_WALK);
    InventoryDemo::TearDown();
  }

  void say(const std::string& text) {
    bytes payload(text.begin(), text.end());
    send(RAW_TEXT, payload);
  }
  static ui_window* window() { return win_get(quickbar_window_id()); }
  static const quickbar_metrics& m() { return current_quickbar_metrics(); }
  // A click in the middle of slot i of a column.
  static void click_slot(int slot, int flags) {
    ui_window* win = window();
    const int s = m().slot_size;
    win_click(win->id, win->screen_x + s / 2, win->screen_y + s * slot + s / 2, flags);
  }
};

TEST_F(QuickbarDemo, ShowsTheSlotsThatFitUnderTheLogo) {
  struct Case {
    int screen_height, wanted, shown;
  };
  // Under the logo (64 pixels) and above the screen's bottom edge, 30 pixels a slot.
  const Case cases[] = {
      {600, 6, 6}, {200, 6, 4}, {100, 6, 1}, {80, 6, 1}, {600, 12, 12}, {600, 20, 12}, {600, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wanted) + " wanted on a screen " + std::to_string(c.screen_height) + " high");
    window_height = c.screen_height;
    num_quickbar_slots = c.wanted;
    open_quickbar_window();
    ui_window* win = window();
    EXPECT_EQ(m().slot_count, c.shown);
    EXPECT_EQ(win->width, 30);
    EXPECT_EQ(win->height, 30 * c.shown + 1);
    EXPECT_EQ(win->x, 800 - 31);
    EXPECT_EQ(win->y, 64);
    EXPECT_EQ(quickbar_bottom_y(), 64 + 30 * c.shown + 1);
  }
}

TEST_F(QuickbarDemo, AFixedBarLiesUnderTheOthersAndARelocatableOneComesBackOnTheScreen) {
  ui_window* win = window();
  EXPECT_EQ(win->flags & (WF_BOTTOM_LAYER | WF_TITLE | WF_MOVABLE), WF_BOTTOM_LAYER);
  EXPECT_LT(win->order, 0) << "the bottom layer's order is negative";

  // Relocatable: ctrl+left click makes it draggable, titled and on top of the bottom layer.
  relocate_quickbar = 1;
  open_quickbar_window();
  click_slot(1, CLICK_FLAG_LEFT | KMOD_LCTRL);
  EXPECT_EQ(quickbar_layout.draggable, 1);
  EXPECT_EQ(win->flags & (WF_BOTTOM_LAYER | WF_TITLE | WF_MOVABLE), WF_TITLE | WF_MOVABLE);
  EXPECT_GT(win->order, 0);
  // Shift+left click on a titled bar turns it into a row.
  click_slot(1, CLICK_FLAG_LEFT | KMOD_LSHIFT);
  EXPECT_EQ(quickbar_layout.orientation, QUICKBAR_HORIZONTAL);
  EXPECT_EQ(win->width, 30 * m().slot_count + 1);
  EXPECT_EQ(win->height, 30);

  // Moved near the corner, then the screen shrinks under it: it comes back at (100, 100).
  win_move(win->id, win->parent, win->position_kind, 500, 400);
  window_width = 480;
  window_height = 360;
  open_quickbar_window();
  EXPECT_EQ(win->x, 100);
  EXPECT_EQ(win->y, 100);
  EXPECT_EQ(quickbar_bottom_y(), m().default_y) << "away from its place the bar leaves the column free";

  // "Reset Position": a fixed column under the logo again, the option off.
  reset_quickbar_position();
  EXPECT_EQ(relocate_quickbar, 0);
  EXPECT_EQ(quickbar_layout.orientation, QUICKBAR_VERTICAL);
  EXPECT_EQ(quickbar_layout.draggable, 0);
  EXPECT_EQ(win->x, 480 - 31);
  EXPECT_EQ(win->y, 64);
  EXPECT_EQ(win->width, 30);
  EXPECT_LT(win->order, 0);
  EXPECT_EQ(win->flags & (WF_BOTTOM_LAYER | WF_TITLE | WF_MOVABLE), WF_BOTTOM_LAYER);
}

TEST_F(QuickbarDemo, ARightClickStepsTheModeUnlessItLetsGoOfADragOrAChoice) {
  struct Case {
    int mode, dragged, chosen;
    int mode_after, dragged_after, chosen_after;
  };
  const Case cases[] = {
      {0, -1, -1, 1, -1, -1},     {0, HERBS_SLOT, -1, 0, -1, -1}, {1, -1, -1, 2, -1, -1},
      {2, -1, -1, 3, -1, -1},     {3, -1, -1, 0, -1, -1},         {3, -1, HERBS_SLOT, 3, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", dragging " + std::to_string(c.dragged) + ", chosen " +
                 std::to_string(c.chosen));
    quickbar_action_mode = c.mode;
    dragged_slot = c.dragged;
    use_with_first = c.chosen;
    click_slot(0, CLICK_FLAG_RIGHT);
    EXPECT_EQ(quickbar_action_mode, c.mode_after);
    EXPECT_EQ(dragged_slot, c.dragged_after);
    EXPECT_EQ(use_with_first, c.chosen_after);
  }
  expect_requests({});
}

TEST_F(QuickbarDemo, ClicksActOnTheSlotsItemByTheBarsMode) {
  struct Case {
    const char* what;
    int mode, modifiers, first, second;
    std::vector<std::pair<uint8_t, bytes>> sent;
  };
  const Case cases[] = {
      {"use mode eats the bread", 2, 0, BREAD_SLOT, -1, {{ACTIVATE_INVENTORY_SLOT, {0}}}},
      {"use mode leaves the coins alone", 2, 0, COINS_SLOT, -1, {}},
      {"look mode examines", 1, 0, HERBS_SLOT, -1, {{EXAMINE_INVENTORY_SLOT, {2}}}},
      {"ctrl drops the whole stack", 2, KMOD_RCTRL, COINS_SLOT, -1, {{DROP_FROM_INVENTORY, {3, 20, 0, 0, 0}}}},
      {"use-with combines the second with the first", 3, 0, HERBS_SLOT, BREAD_SLOT,
       {{COMBINE_INVENTORY_SLOTS, {2, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quickbar_action_mode = c.mode;
    use_with_first = -1;
    click_slot(c.first, CLICK_FLAG_LEFT | c.modifiers);
    if (c.second >= 0) click_slot(c.second, CLICK_FLAG_LEFT | c.modifiers);
    expect_requests(c.sent);
  }
  EXPECT_EQ(use_with_first, -1) << "the combination ends the choice without shift";
  EXPECT_EQ(current_action_mode(), ACTION_USE_WITEM) << "a left click in use-with mode sets the game's mode";
  EXPECT_EQ(sounds, (std::vector<std::string>{"Drop Item"})) << "the ctrl drop";
  sounds.clear();

  // Mode 0 picks the item up; dropped on an empty slot it moves there.
  num_quickbar_slots = 8;
  open_quickbar_window();
  quickbar_action_mode = 0;
  click_slot(HERBS_SLOT, CLICK_FLAG_LEFT);
  EXPECT_EQ(dragged_slot, HERBS_SLOT);
  click_slot(7, CLICK_FLAG_LEFT);
  EXPECT_EQ(dragged_slot, -1);
  expect_requests({{RELOCATE_INVENTORY_SLOT, {2, 7}}});
  // Dropped on another item nothing moves; dropped on its own slot it is put on.
  dragged_slot = CAP_SLOT;
  click_slot(BREAD_SLOT, CLICK_FLAG_LEFT);
  expect_requests({});
  click_slot(CAP_SLOT, CLICK_FLAG_LEFT);
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, RELOCATE_INVENTORY_SLOT);
  EXPECT_EQ(sent[0].payload[0], CAP_SLOT);
  EXPECT_GE(sent[0].payload[1], FIRST_EQUIPMENT_SLOT) << "into a worn slot";
  EXPECT_EQ(sounds, (std::vector<std::string>{"Drag Item", "Drag Item", "Drop Item"}));
  // A click on a border between two cells hits no slot.
  ui_window* win = window();
  quickbar_action_mode = 2;
  win_click(win->id, win->screen_x + 15, win->screen_y + 30, CLICK_FLAG_LEFT);
  expect_requests({});
}

TEST_F(QuickbarDemo, ItemKeysUseOrEquipAndASecondEquipWithinHalfASecondIsRefused) {
  // "#demo quickbar" moved the bread, the potions and the herbs first; the coins and the cap
  // took their places.
  expect_slot(BREAD_SLOT, demo_items::BREAD, 5);
  expect_slot(1, demo_items::POTION, 3);
  expect_slot(HERBS_SLOT, demo_items::HERBS, 12);
  expect_slot(COINS_SLOT, demo_items::COINS, 20);
  expect_slot(CAP_SLOT, demo_items::CAP, 1);
  EXPECT_EQ(quickbar_keypress(SDLK_1, KMOD_LCTRL), 1);
  expect_requests({{ACTIVATE_INVENTORY_SLOT, {0}}});

  // The cap is put on; the same key 100 ms later is refused and the slot marked.
  inventory_test::now = 60000;
  EXPECT_EQ(quickbar_keypress(SDLK_5, KMOD_LCTRL), 1);
  auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, RELOCATE_INVENTORY_SLOT);
  EXPECT_EQ(sent[0].payload[0], CAP_SLOT);
  inventory_test::now = 60100;
  EXPECT_EQ(quickbar_keypress(SDLK_5, KMOD_LCTRL), 1);
  expect_requests({});
  EXPECT_EQ(refused_use_time[CAP_SLOT], 60100u);
  EXPECT_EQ(sounds, (std::vector<std::string>{"alert1"}));
  // 501 ms after the first try the key equips again.
  inventory_test::now = 60501;
  EXPECT_EQ(quickbar_keypress(SDLK_5, KMOD_LCTRL), 1);
  EXPECT_EQ(requests().size(), 1u);

  // A key of an empty slot is taken and does nothing; other keys are not the bar's.
  EXPECT_EQ(quickbar_keypress(SDLK_9, KMOD_LCTRL), 1);
  EXPECT_EQ(quickbar_keypress(SDLK_1, 0), 0);
  EXPECT_EQ(quickbar_keypress(SDLK_a, KMOD_LCTRL), 0);
  expect_requests({});
}

TEST(QuickbarCooldown, TheFanCoversTheRemainingShareOfTheCooldown) {
  struct Case {
    uint32_t now, end, length;
    float fraction;
  };
  const Case cases[] = {
      {1000, 11000, 10000, 1.0f},  // just started: full
      {6000, 11000, 10000, 0.5f},  {11000, 11000, 10000, 0.0f},  // ended: empty
      {12000, 11000, 10000, 0.0f}, {1000, 31000, 10000, 1.0f},   // more left than the length: full
      {1000, 2000, 0, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.now) + " of a cool-down ending at " + std::to_string(c.end));
    EXPECT_FLOAT_EQ(quickbar_cooldown_fraction(c.now, c.end, c.length), c.fraction);
  }
  // A full fan goes round the whole cell from 12 o'clock; an empty one draws nothing.
  float points[8][2];
  const int n = cooldown_sector_fan(1.0f, 15.0f, 15.0f, 15.0f, points);
  ASSERT_EQ(n, 7);
  EXPECT_FLOAT_EQ(points[1][0], 15.0f);
  EXPECT_FLOAT_EQ(points[1][1], 0.0f);
  EXPECT_FLOAT_EQ(points[n - 1][0], 15.0f);
  EXPECT_FLOAT_EQ(points[n - 1][1], 0.0f);
  EXPECT_EQ(cooldown_sector_fan(0.0f, 15.0f, 15.0f, 15.0f, points), 0);
}

}  // namespace
