// The inventory window without a GL context: its layout at the two screen sizes either side of
// the small-cell limit with the buttons and the equipment grid on either side, the quantity
// presets and their keys, and the clicks by action mode against the demo world, whose server
// receives the requests byte for byte.
#include "items/inventory_window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "config/translations.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "items/inventory_demo_fixture.h"
#include "items/storage.h"
#include "world/bags.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

using inventory_test::InventoryDemo;
using bytes = std::vector<uint8_t>;

// Seven pixels a character at zoom 1: every label word has three.
int fake_word_width(const char*, int length, float zoom) { return static_cast<int>(static_cast<float>(length) * 7.0f * zoom); }

struct LayoutCase {
  const char* what;
  int screen_width, screen_height;
  int buttons_on_left, equip_grid_on_left;
  int cell, carried_left, equip_left, buttons_left, width, upper_bottom;
};

// Scale 1, small-text lines of 14 pixels at zoom 0.785, box size 20: the buttons are 21 wide
// (16 for "Sto" and 5 more), the worn cells 33, the pad 5.
const LayoutCase LAYOUT_CASES[] = {
    {"800 x 600, small cells, buttons right", 800, 600, 0, 0, 33, 0, 203, 274, 295, 198},
    {"801 x 601, large cells, buttons right", 801, 601, 0, 0, 50, 0, 305, 376, 397, 300},
    {"800 x 601 is still small", 800, 601, 0, 0, 33, 0, 203, 274, 295, 198},
    {"buttons left", 801, 601, 1, 0, 50, 26, 331, 0, 397, 300},
    {"equipment left", 801, 601, 0, 1, 50, 71, 0, 376, 397, 300},
    {"both left: one box wider", 800, 600, 1, 1, 33, 97, 26, 0, 315, 198},
};

TEST(InventoryWindowLayout, CellsFollowTheScreenAndTheGridsTheirSides) {
  const inventory_switches kept = inventory_window_switches;
  for (const LayoutCase& c : LAYOUT_CASES) {
    SCOPED_TRACE(c.what);
    inventory_window_switches.manual_size = 0;
    inventory_window_switches.disable_text_block = 0;
    inventory_window_switches.buttons_on_left = c.buttons_on_left;
    inventory_window_switches.equip_grid_on_left = c.equip_grid_on_left;
    const inventory_layout l =
        compute_inventory_layout({1.0f, c.screen_width, c.screen_height, 14, 0.785f, 20, fake_word_width});
    EXPECT_EQ(l.cell, c.cell);
    EXPECT_EQ(l.small, c.cell == 33 ? 1 : 0);
    EXPECT_EQ(l.equip_cell, 33);
    EXPECT_EQ(l.button_width, 21);
    EXPECT_EQ(l.carried_left, c.carried_left);
    EXPECT_EQ(l.carried_top, 0);
    EXPECT_EQ(l.equip_left, c.equip_left);
    EXPECT_EQ(l.equip_top, c.cell) << "one carried cell down";
    EXPECT_EQ(l.buttons_left, c.buttons_left);
    EXPECT_EQ(l.buttons_top, c.cell);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.upper_bottom, c.upper_bottom);
    // Below the grids: the text panel of four lines, the load line, the six boxes.
    EXPECT_EQ(l.text_y, c.upper_bottom + 5);
    EXPECT_EQ(l.text_height, 4 * 14);
    EXPECT_EQ(l.text_width, c.width - 8);
    EXPECT_EQ(l.load_y, c.upper_bottom + 5 + 4 * 14);
    EXPECT_EQ(l.quantity_top, l.load_y + 14);
    EXPECT_EQ(l.quantity_width, c.width / 6);
    EXPECT_EQ(l.quantity_left, (c.width - 6 * (c.width / 6)) / 2);
    EXPECT_EQ(l.height, l.quantity_top + 5 + 14);
    // The two small boxes under the worn grid, 13 pixels, one a column.
    EXPECT_EQ(l.small_box, 13);
    EXPECT_EQ(l.unequip_y, c.cell + 4 * 33 + 10);
    EXPECT_EQ(l.toggle_y + l.small_box, c.upper_bottom);
    EXPECT_EQ(l.unequip_x, c.equip_left + (c.equip_grid_on_left ? 33 : 0) + 10);
    EXPECT_EQ(l.toggle_x, c.equip_left + (c.equip_grid_on_left ? 0 : 33) + 10);
  }
  // A manual size keeps the small cells on a large screen; no text panel, no panel lines.
  inventory_window_switches = kept;
  inventory_window_switches.manual_size = 1;
  inventory_window_switches.small_size = 1;
  inventory_window_switches.disable_text_block = 1;
  const inventory_layout l = compute_inventory_layout({1.0f, 1920, 1080, 14, 0.785f, 20, fake_word_width});
  EXPECT_EQ(l.cell, 33);
  EXPECT_EQ(l.text_height, 0);
  EXPECT_EQ(l.load_y, 198 + 5);
  inventory_window_switches = kept;
}

// The window over the demo world, 800 x 600, nothing drawn.
class InventoryWindowDemo : public InventoryDemo {
 protected:
  void SetUp() override {
    InventoryDemo::SetUp();
    empty_window_table();
    reset_inventory_window();
    kept_switches = inventory_window_switches;
    inventory_window_switches.manual_size = 0;
    inventory_window_switches.mod_click_any_cursor = 0;
    inventory_window_switches.allow_equip_swap = 1;
    for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i) reset_quantity_preset(i);
    select_quantity_preset(0);
    inventory_action_mode = 0;
    assign_action_mode(ACTION_WALK);
    storage_open = 0;
    storage_refused_time = 0;
    log_in();
    open_inventory_window();
    ASSERT_GE(inventory_window_id(), 0);
  }
  void TearDown() override {
    reset_inventory_window();
    win_free_all();
    ctxmenu_free_all();
    inventory_window_switches = kept_switches;
    storage_open = 0;
    InventoryDemo::TearDown();
  }

  static ui_window* window() { return win_get(inventory_window_id()); }
  static const inventory_layout& l() { return current_inventory_layout(); }

  static void click_at(int x, int y, int flags) {
    ui_window* win = window();
    ASSERT_NE(win, nullptr);
    win_click(win->id, win->screen_x + x, win->screen_y + y, flags);
  }
  // The middle of cell `index` of a grid of `columns` cells of width x height at (left, top).
  static void click_cell(int left, int top, int columns, int width, int height, int index, int flags) {
    click_at(left + (index % columns) * width + width / 2, top + (index / columns) * height + height / 2, flags);
  }
  static void click_carried(int slot, int flags = CLICK_FLAG_LEFT) {
    click_cell(l().carried_left, l().carried_top, 6, l().cell, l().cell, slot, flags);
  }
  static void click_worn(int k, int flags = CLICK_FLAG_LEFT) {
    click_cell(l().equip_left, l().equip_top, 2, l().equip_cell, l().equip_cell, k, flags);
  }
  static void click_button(int button, int flags = CLICK_FLAG_LEFT) {
    click_cell(l().buttons_left, l().buttons_top, 1, l().button_width, l().equip_cell, button, flags);
  }
  static void click_preset(int box, int flags = CLICK_FLAG_LEFT) {
    click_cell(l().quantity_left, l().quantity_top, 6, l().quantity_width, l().quantity_height, box, flags);
  }
  static void key(uint32_t code, uint32_t character = 0) {
    ui_window* win = window();
    win_key(win->id, win->screen_x + 5, win->screen_y + 5, code, character, 0);
  }

  inventory_switches kept_switches{};
};

struct ClickCase {
  const char* what;
  int mode;
  int modifiers;     // SDL modifier bits with the left click
  int first_slot;    // -1 none
  int second_slot;   // clicked next, -1 none
  uint8_t type;      // 0: nothing is sent
  bytes payload;
};

const ClickCase CLICK_CASES[] = {
    {"mode 0 drags 3 and drops it on 10", ACTION_WALK, 0, 3, 10, RELOCATE_INVENTORY_SLOT, {3, 10}},
    {"ctrl on the 20 coins drops the stack", ACTION_WALK, KMOD_LCTRL, 0, -1, DROP_FROM_INVENTORY, {0, 20, 0, 0, 0}},
    {"ctrl on the single book drops 36", ACTION_WALK, KMOD_LCTRL, 5, -1, DROP_FROM_INVENTORY, {5, 36, 0, 0, 0}},
    {"ctrl in look mode only looks", ACTION_LOOK, KMOD_LCTRL, 5, -1, EXAMINE_INVENTORY_SLOT, {5}},
    {"look mode examines", ACTION_LOOK, 0, 2, -1, EXAMINE_INVENTORY_SLOT, {2}},
    {"use mode uses the bread", ACTION_USE, 0, 1, -1, ACTIVATE_INVENTORY_SLOT, {1}},
    {"use mode leaves the coins alone", ACTION_USE, 0, 0, -1, 0, {}},
    {"use-with combines the second with the first", ACTION_USE_WITEM, 0, 3, 1, COMBINE_INVENTORY_SLOTS, {3, 1}},
    {"alt without a storage sends nothing", ACTION_WALK, KMOD_LALT, 0, -1, 0, {}},
    {"an empty cell in mode 0 starts nothing", ACTION_WALK, 0, 20, -1, 0, {}},
};

TEST_F(InventoryWindowDemo, ClicksOnTheCarriedGridByModeSendTheirRequests) {
  for (const ClickCase& c : CLICK_CASES) {
    SCOPED_TRACE(c.what);
    forget_requests();
    inventory_action_mode = c.mode;
    click_carried(c.first_slot, CLICK_FLAG_LEFT | c.modifiers);
    if (c.second_slot >= 0) click_carried(c.second_slot, CLICK_FLAG_LEFT | c.modifiers);
    const auto sent = requests();
    if (c.type == 0) {
      EXPECT_TRUE(sent.empty()) << "sent type " << int(sent.empty() ? 0 : sent[0].type);
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].type, c.type);
      EXPECT_EQ(sent[0].payload, c.payload);
    }
    EXPECT_EQ(dragged_slot, -1) << "no drag is left over";
    // A right click on the grid cancels what is left and brings mode 0 back.
    click_carried(30, CLICK_FLAG_RIGHT);
    if (use_with_first >= 0) click_carried(30, CLICK_FLAG_RIGHT);
  }
  EXPECT_NE(storage_refused_time, 0u) << "the alt-click without a storage was refused";
}

TEST_F(InventoryWindowDemo, RightClicksCycleTheModeAndUseWithSetsTheGameWindowsToo) {
  forget_requests();
  const int expected[] = {ACTION_LOOK, ACTION_USE, ACTION_USE_WITEM, ACTION_WALK};
  for (int mode : expected) {
    click_carried(30, CLICK_FLAG_RIGHT);
    EXPECT_EQ(inventory_action_mode, mode);
  }
  // Over the worn grid the right click toggles between walking and looking.
  click_worn(7, CLICK_FLAG_RIGHT);
  EXPECT_EQ(inventory_action_mode, ACTION_LOOK);
  click_worn(0);
  click_worn(7, CLICK_FLAG_RIGHT);
  EXPECT_EQ(inventory_action_mode, ACTION_WALK);
  // Use-with: the first choice stays with shift, and the game window takes the mode.
  inventory_action_mode = ACTION_USE_WITEM;
  click_carried(3);
  EXPECT_EQ(current_action_mode(), ACTION_USE_WITEM);
  click_carried(1, CLICK_FLAG_LEFT | KMOD_LSHIFT);
  click_carried(2);
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].payload, (bytes{36})) << "the look at the worn sword";
  EXPECT_EQ(sent[1].payload, (bytes{3, 1}));
  EXPECT_EQ(sent[2].payload, (bytes{3, 2})) << "the herbs stayed chosen";
  EXPECT_EQ(use_with_first, -1);
}

TEST_F(InventoryWindowDemo, ADropOnItsOwnCellEquipsAndOnAWornItemSwaps) {
  forget_requests();
  // The book dropped back on its own cell is equipped into the first free worn slot.
  click_carried(5);
  click_carried(5);
  expect_requests({{RELOCATE_INVENTORY_SLOT, {5, 38}}});
  // The coins dropped on the worn sword: the sword goes to the first free carried slot, the
  // coins into its place, and the swap waits for the coins' slot to empty.
  click_carried(0);
  click_worn(0);
  expect_requests({{RELOCATE_INVENTORY_SLOT, {36, 6}}, {RELOCATE_INVENTORY_SLOT, {0, 36}}});
  EXPECT_EQ(slot_held_for_equip_swap(6), 1);
  // Without equipment swaps the drop is refused and says so.
  inventory_window_switches.allow_equip_swap = 0;
  click_carried(1);
  click_worn(1);
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(inventory_test::text_shown(), "Cannot equip the item!");
}

// "#demo gift"'s two-handed axe dropped on the worn sword or the worn shield: both go to the
// backpack and the axe takes the sword's place, so that the world lets you wear it.
TEST_F(InventoryWindowDemo, TheAxeDroppedOnEitherHandTakesBothHands) {
  for (const int hand : {0, 1}) {
    SCOPED_TRACE(hand == 0 ? "on the sword" : "on the shield");
    log_in();
    const std::string gift = "#demo gift";
    send(RAW_TEXT, bytes(gift.begin(), gift.end()));
    receive_items(1);
    ASSERT_EQ(inventory[6].image_id, demo_items::ITEMS[demo_items::AXE].image_id);
    forget_requests();
    worn_messages.clear();
    click_carried(6);
    click_worn(hand);
    expect_requests({{RELOCATE_INVENTORY_SLOT, {37, 9}}, {RELOCATE_INVENTORY_SLOT, {36, 10}},
                     {RELOCATE_INVENTORY_SLOT, {6, 36}}});
    receive_items(3);
    expect_slot(36, demo_items::AXE, 1);
    expect_slot(37, demo_items::SHIELD, 0);
    expect_slot(9, demo_items::SHIELD, 1);
    ASSERT_FALSE(worn_messages.empty());
    EXPECT_EQ(worn_messages.back().type, ACTOR_WEAR_ITEM) << "the world let you wear the axe";
    // The swap's last step: the sword into the slot the axe left.
    expect_requests({{RELOCATE_INVENTORY_SLOT, {10, 6}}});
    receive_items(1);
    expect_slot(6, demo_items::SWORD, 1);
  }
}

TEST_F(InventoryWindowDemo, TheCapDroppedOnAWornCellIsSentThere) {
  forget_requests();
  click_carried(4);
  click_worn(2);
  expect_requests({{RELOCATE_INVENTORY_SLOT, {4, 38}}});
  EXPECT_EQ(dragged_slot, -1);
  receive_items(1);
  expect_slot(38, demo_items::CAP, 1);
  ASSERT_FALSE(worn_messages.empty());
  EXPECT_EQ(worn_messages.back().type, ACTOR_WEAR_ITEM) << "your actor puts the cap on";
}

TEST_F(InventoryWindowDemo, StoreAllWithBothRowOptionsKeepsTheFirstAndLastRows) {
  // A backpack full of single coins, and a storage that is open.
  for (int slot = 0; slot < CARRIED_SLOT_COUNT; ++slot) {
    inventory[slot].quantity = slot + 1;
    inventory[slot].position = slot;
    inventory[slot].image_id = 0;
  }
  const int storage = win_create("Storage", -1, 0, 0, 0, 10, 10, 0);
  mwin_set_id(MW_STORAGE, storage);
  storage_open = 1;
  inventory_window_switches.stoall_nofirstrow = 1;
  inventory_window_switches.stoall_nolastrow = 1;
  forget_requests();
  click_button(0);
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 24u);
  for (size_t i = 0; i < sent.size(); ++i) {
    const uint8_t slot = static_cast<uint8_t>(6 + i);
    EXPECT_EQ(sent[i].type, DEPOSIT_TO_STORAGE);
    EXPECT_EQ(sent[i].payload, (bytes{slot, static_cast<uint8_t>(slot + 1), 0, 0, 0}));
  }
  // Without a storage the button is refused and sends nothing.
  storage_open = 0;
  click_button(0);
  EXPECT_TRUE(requests().empty());
  EXPECT_NE(storage_refused_time, 0u);
}

TEST_F(InventoryWindowDemo, TheWheelMixesOnlyOverTheMixButton) {
  forget_requests();
  set_inventory_text(0, "");
  for (int button : {0, 1, 2, 4}) {
    click_button(button, CLICK_FLAG_WHEEL_DOWN);
    EXPECT_EQ(inventory_test::text_shown(), "") << "button " << button;
  }
  EXPECT_EQ(storage_refused_time, 0u) << "the wheel over Sto All stores nothing";
  click_button(3, CLICK_FLAG_WHEEL_UP);
  EXPECT_EQ(inventory_test::text_shown(), "Nothing to mix, add some items using the manufacture window.");
  EXPECT_TRUE(requests().empty());
}

TEST_F(InventoryWindowDemo, PresetKeysTakeFiveDigitsAndEnterOnEmptyRestoresTheDefault) {
  click_preset(3, CLICK_FLAG_RIGHT);
  EXPECT_EQ(quantity_preset_being_edited(), 3);
  for (int i = 0; i < 2; ++i) key(SDLK_BACKSPACE);
  EXPECT_EQ(quantity_presets.presets[3].length, 0);
  for (char digit : std::string("123456")) key(static_cast<uint32_t>(digit), static_cast<uint32_t>(digit));
  EXPECT_STREQ(quantity_presets.presets[3].text, "12345") << "the sixth digit is refused";
  EXPECT_EQ(quantity_presets.presets[3].value, 12345);
  key(SDLK_RETURN);
  EXPECT_EQ(quantity_preset_being_edited(), -1);
  EXPECT_EQ(quantity_presets.selected, 3);
  EXPECT_EQ(current_quantity, 12345);

  // Emptied and ended with Enter, the preset is 20 again.
  click_preset(3, CLICK_FLAG_RIGHT);
  for (int i = 0; i < 5; ++i) key(SDLK_BACKSPACE);
  key(SDLK_KP_ENTER);
  EXPECT_EQ(quantity_presets.presets[3].value, 20);
  EXPECT_STREQ(quantity_presets.presets[3].text, "20");
  EXPECT_EQ(current_quantity, 20);

  // Escape puts the default back; a left click on another box selects that one.
  click_preset(5, CLICK_FLAG_RIGHT);
  key('7', '7');
  key(SDLK_ESCAPE);
  EXPECT_EQ(quantity_presets.presets[5].value, 100);
  click_preset(1);
  EXPECT_EQ(quantity_presets.selected, 1);
  EXPECT_EQ(current_quantity, 5);
  // Keys change nothing while no preset is edited.
  key('4', '4');
  EXPECT_STREQ(quantity_presets.presets[1].text, "5");
}

TEST(InventoryPresets, ResettingAnIndexOutsideTheSixIsRefusedAndLogged) {
  // From the default amounts, whatever an earlier test set.
  for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i) reset_quantity_preset(i);
  orvane_test::LogWatch log;
  set_quantity_preset(2, 77);
  reset_quantity_preset(6);
  reset_quantity_preset(-1);
  EXPECT_TRUE(log.has("Trying to reset invalid element of quantities, pos = 6"));
  EXPECT_TRUE(log.has("Trying to reset invalid element of quantities, pos = -1"));
  reset_quantity_preset(2);
  EXPECT_EQ(quantity_presets.presets[2].value, 10);
  // The custom slot takes any amount and becomes the current quantity.
  set_custom_quantity(3);
  EXPECT_EQ(quantity_presets.selected, CUSTOM_QUANTITY_SLOT);
  EXPECT_EQ(current_quantity, 3);
  EXPECT_EQ(custom_quantity, 3);
  select_quantity_preset(0);
  EXPECT_EQ(current_quantity, 1);
}

}  // namespace

namespace {

TEST(InventoryDrag, TheAmountShownIsWhatTheDragWouldMove) {
  inventory_test::start(1000);
  const auto put = [](int slot, int image, int quantity, int stackable, int16_t uid) {
    inventory[slot].image_id = image;
    inventory[slot].quantity = quantity;
    inventory[slot].is_stackable = stackable;
    inventory[slot].unique_id = uid;
  };
  put(0, 0, 20, 1, 1001);   // a stack of coins
  put(4, 8, 1, 0, 1009);    // two caps alike
  put(7, 8, 1, 0, 1009);
  put(9, 8, 1, 0, -1);      // a cap without unique ids
  put(36, 5, 1, 0, 1006);   // the worn sword
  storage_items[5] = {77, 3, 8, 1004};
  struct AmountCase {
    const char* what;
    int slot, from_storage, quantity, amount;
  } cases[] = {
      {"stack, less than it holds", 0, 0, 5, 5},       {"stack, more than it holds", 0, 0, 50, 20},
      {"caps alike, more than there are", 4, 0, 5, 2}, {"caps alike, one", 7, 0, 1, 1},
      {"no unique id: nothing shown", 9, 0, 5, -1},    {"worn item: nothing shown", 36, 0, 5, -1},
      {"empty slot", 20, 0, 5, -1},                    {"storage, less than stored", 5, 1, 5, 5},
      {"storage, more than stored", 5, 1, 10, 8},      {"storage, free entry", 6, 1, 5, -1},
  };
  for (const AmountCase& c : cases) {
    current_quantity = c.quantity;
    EXPECT_EQ(dragged_item_amount(c.slot, c.from_storage), c.amount) << c.what;
  }
  // The server emptied the dragged slot: the drag and the use-with choice end.
  dragged_slot = 20;
  use_with_first = 4;
  draw_dragged_item(20, 0, 0);
  EXPECT_EQ(dragged_slot, -1);
  EXPECT_EQ(use_with_first, -1);
  dragged_storage_item = 6;
  draw_dragged_item(6, 1, 0);
  EXPECT_EQ(dragged_storage_item, -1);
  storage_items[5] = {};
  current_quantity = 1;
  reset_inventory();
}

}  // namespace

TEST_F(InventoryWindowDemo, UnequipAllAndDropAllSendForEveryItemInTheirRows) {
  disable_double_click = 1;
  forget_requests();
  const inventory_layout& lay = l();
  click_at(lay.unequip_x + lay.small_box / 2, lay.unequip_y + lay.small_box / 2, CLICK_FLAG_LEFT);
  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].payload, (bytes{36, 6})) << "the sword to the first free slot";
  EXPECT_EQ(sent[1].payload, (bytes{37, 7})) << "the shield to the next, the first still empty in the table";

  // Drop all, keeping the first row: nothing of slots 0-5 goes; the world's answers to the
  // unequipping are not read, so only the log-in's items are carried.
  inventory[12].image_id = 0;
  inventory[12].quantity = 3;
  inventory[12].position = 12;
  inventory_window_switches.dropall_nofirstrow = 1;
  click_button(2);
  sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, DROP_FROM_INVENTORY);
  EXPECT_EQ(sent[0].payload, (bytes{12, 3, 0, 0, 0}));

  // With double-click safety one click does nothing.
  disable_double_click = 0;
  win_clock = [] { return 900000u; };
  click_button(2);
  EXPECT_TRUE(requests().empty());
  click_button(2);
  EXPECT_EQ(requests().size(), 1u) << "the second click of the double click drops";
  win_clock = SDL_GetTicks;
}

TEST_F(InventoryWindowDemo, TheMenusBindTheirLinesToTheSettings) {
  ui_window* win = window();
  // The window manager's six lines, then the window's ten.
  ASSERT_EQ(ctxmenu_line_count(win->title_menu), 16);
  int* const bound[] = {&inventory_window_switches.small_size,       &inventory_window_switches.manual_size,
                        &item_window_on_drop,                         &inventory_window_switches.allow_equip_swap,
                        &inventory_window_switches.mod_click_any_cursor, &inventory_window_switches.buttons_on_left,
                        &inventory_window_switches.equip_grid_on_left};
  for (int line = 7; line <= 13; ++line) EXPECT_EQ(ctxmenu_line_bool(win->title_menu, line), bound[line - 7]) << line;
  EXPECT_EQ(ctxmenu_line_bool(win->title_menu, 15), nullptr) << "the storage line is a command";
}

namespace {

TEST(InventoryWindowOpening, TheManagedToggleAndAGroundBagOpenIt) {
  // The window's title is a localised string: the English text stands once the string files
  // were read (there are none here).
  static const bool strings_ready = (init_localised_strings(), load_translation_files(), true);
  (void)strings_ready;
  win_free_all();
  ctxmenu_free_all();
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
  game_root_window_id = -1;
  reset_inventory_window();
  const int kept_option = item_window_on_drop;

  // The bag icon and the key binding go through the managed window's toggle.
  register_inventory_window();
  mwin_toggle(MW_INVENT);
  const int id = inventory_window_id();
  ASSERT_GE(id, 0);
  EXPECT_STREQ(win_get(id)->name, "Inventory");
  EXPECT_EQ(mwin_get_id(MW_INVENT), id);
  EXPECT_EQ(win_is_shown(id), 1);
  mwin_toggle(MW_INVENT);
  EXPECT_EQ(win_is_shown(id), 0);

  // A ground bag's contents show it again only with "item_window_on_drop".
  const uint8_t no_items[1] = {0};
  item_window_on_drop = 0;
  show_ground_items(no_items, sizeof(no_items));
  EXPECT_EQ(win_is_shown(id), 0);
  item_window_on_drop = 1;
  show_ground_items(no_items, sizeof(no_items));
  EXPECT_EQ(win_is_shown(id), 1);
  EXPECT_EQ(inventory_window_id(), id) << "the same window";

  item_window_on_drop = kept_option;
  mwin_set_opener(MW_INVENT, nullptr);
  reset_inventory_window();
  win_free_all();
  ctxmenu_free_all();
}

}  // namespace
