// The item lists window without a GL context: its grid rows, the item and names menus, finding
// a list by typing, the switch to the left of the inventory, the quantity popup's input and a
// pick whose storage category is unknown. The window hangs on a plain window standing in for
// the inventory; the lists file is written by the test.
#include "items/item_lists_window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "chat/text_buffer.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "items/inventory_window.h"
#include "items/item_lists.h"
#include "login/login.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

using Item_Lists::container;
using Item_Lists::list_window;

// Stands in for the clock, in milliseconds. Failed picks are stamped with it, so a test can tell a
// new failure from an old one.
uint32_t window_now = 0;

// Every entry gets its own values, so a test can tell from a number which entry it came from. Two
// items give the rows "10 11", "1 2" and "500 501".
std::string list_text(const std::string& name, int items) {
  std::string images, counts, ids;
  for (int i = 0; i < items; ++i) {
    images += std::to_string(10 + i) + " ";
    counts += std::to_string(i + 1) + " ";
    ids += std::to_string(500 + i) + " ";
  }
  return name + "\n" + images + "\n" + counts + "\n" + ids + "\n\n";
}

// The lists, categories, window state and quantity presets are shared objects, not members of the
// fixture, so they are put back to a known state around each test.
class ItemListsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inventory_test::start(1000);
    item_lists_clock = [] { return window_now; };
    window_now = 100000;
    win_free_all();
    ctxmenu_free_all();
    // win_free_all has just dropped the windows, so the ids kept for managed windows no longer
    // name anything. Setting them to -1 keeps the code from using a later window that happens to
    // get the same number.
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    game_root_window_id = -1;
    window_width = 800;
    window_height = 600;
    reset_item_lists_window();
    // The switches belong to the whole program. They are kept here and put back in TearDown, so
    // turning one on does not change later tests.
    kept_switches = item_list_switches;
    item_list_switches = {0, 0};
    for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i) reset_quantity_preset(i);
    select_quantity_preset(0);
    set_login_name("ann");
    for (const char* name : {"item_lists.txt", "item_lists_ann.txt", "item_categories.txt"}) remove_in_config_dir(name);
    container().set_initial(0);
  }
  void TearDown() override {
    reset_item_lists_window();
    win_free_all();
    ctxmenu_free_all();
    item_list_switches = kept_switches;
    for (const char* name : {"item_lists.txt", "item_categories.txt"}) remove_in_config_dir(name);
    set_login_name("");
    cleanup_text_buffers();
  }

  // The lists file, then the window opened beside a stand-in inventory at (200, 100).
  void open(const std::string& lists) {
    // The file has to be there before the window opens, because the lists shown come from it. The
    // version and blank line are added here, so tests pass just the lists, already in sorted
    // order.
    orvane_test::write_file(std::string(server_config_dir()) + "item_lists.txt", "2\n\n" + lists);
    inventory_win = win_create("Inventory", -1, 0, 200, 100, 300, 200, WF_OPEN_AT_CREATE);
    ASSERT_GE(inventory_win, 0);
    toggle_item_lists_window(inventory_win);
    ASSERT_NE(window(), nullptr);
    // The rows and the place of the window are worked out while drawing. Without this first draw,
    // tests would read values that do not fit the lists yet.
    draw();
  }
  // Looks the window up by id each time instead of keeping a pointer, so a window that was not
  // created shows as null.
  static ui_window* window() { return win_get(list_window().window_id); }
  static void draw() { Item_Lists::draw_window(window()); }
  // The answer is 1 when the window used the key and 0 when it leaves the key to others.
  static int key(uint32_t code, uint32_t character, uint32_t modifiers = 0) {
    return Item_Lists::key_window(window(), 0, 0, code, character, modifiers);
  }
  static std::vector<std::pair<int, std::string>> console() {
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i <= last_text_line; ++i) {
      const text_line& line = text_buffer[i];
      if (line.text && line.text[0])
        out.push_back({static_cast<unsigned char>(line.text[0]) - 127, std::string(line.text + 1)});
    }
    return out;
  }

  int inventory_win = -1;
  item_list_switch_set kept_switches{};
};

TEST(ItemListsWindowRows, SixItemsARowAndNeverFewerThanThree) {
  // The count is rounded up to whole rows of six: 18 items fill three rows, the 19th starts a
  // fourth, and 37 need seven. Below 13 items the minimum of three decides.
  const std::pair<size_t, int> cases[] = {{0, 3}, {5, 3}, {18, 3}, {19, 4}, {37, 7}};
  for (const auto& [items, rows] : cases) EXPECT_EQ(Item_Lists::grid_rows_for(items), rows) << items;
}

TEST_F(ItemListsWindowTest, TheGridGrowsWithTheActiveListAndTheWindowWithIt) {
  open(list_text("big", 19) + list_text("small", 5));
  EXPECT_EQ(list_window().grid_rows, 4);
  // Height and name rows are kept from the tall grid, to compare with the state after the switch
  // to a list of five items.
  const int tall = window()->height;
  const int name_rows = list_window().name_rows;
  container().set_active(1);
  draw();
  EXPECT_EQ(list_window().grid_rows, 3);
  // The names take the room the grid gave up.
  EXPECT_GT(list_window().name_rows, name_rows);
  // The height may change a little, because the freed grid row is filled with whole name rows and
  // need not divide evenly. A change of a full cell would mean the names had not taken the room.
  EXPECT_LT(std::abs(window()->height - tall), list_window().cell);
  EXPECT_EQ(window()->width, list_window().strip + 6 * list_window().cell + 3);
}

TEST_F(ItemListsWindowTest, DeletingTheOnlyItemRemovesTheList) {
  open(list_text("one", 1) + list_text("two", 2));
  // Action 2 deletes the item the menu was opened on. The container itself would keep an empty
  // list; it is the window's menu that removes the list with its last item.
  list_window().menu_item = 0;
  ASSERT_TRUE(Item_Lists::item_menu_action(2));
  EXPECT_EQ(container().size(), 1u);
  EXPECT_EQ(container().get_list_name(0), "two");
  // The list "two" has items 0 and 1, so 5 stands for a menu opened on an empty cell. The action
  // must refuse and leave both items.
  list_window().menu_item = 5;
  EXPECT_FALSE(Item_Lists::item_menu_action(2)) << "not an item";
  EXPECT_EQ(container().get_list().get_num_items(), 2u);
}

TEST_F(ItemListsWindowTest, TypingSearchesAtEachKeyUnlessFindIsDisabled) {
  open(list_text("a1", 1) + list_text("ab", 1) + list_text("xa", 1) + list_text("zab", 1));
  container().set_active(0);
  // The search starts behind the active list "a1" and finds "ab". The second key makes the text
  // "ab" and searches again from there, so it moves on to "zab" although "ab" itself fits.
  EXPECT_EQ(key(SDLK_a, 'a'), 1);
  EXPECT_EQ(container().get_active(), 1u);
  EXPECT_EQ(key(SDLK_b, 'b'), 1);
  EXPECT_EQ(container().get_active(), 3u);
  EXPECT_EQ(list_window().find_text, "ab");
  EXPECT_EQ(key(SDLK_ESCAPE, 27), 1);
  EXPECT_EQ(list_window().find_text, "");
  // A letter with Ctrl is not text to search for. It must be left unused so that key shortcuts
  // still work while the pointer is over the window.
  EXPECT_EQ(key(SDLK_a, 'a', KMOD_LCTRL), 0);

  item_list_switches.disable_find = 1;
  EXPECT_EQ(key(SDLK_a, 'a'), 0);
  EXPECT_EQ(list_window().find_text, "");
  EXPECT_EQ(container().get_active(), 3u);
  // The point lies five pixels below the last grid row, where the find control takes the pointer.
  // Its help has to say that typing does nothing.
  Item_Lists::hover_window(window(), 5, list_window().grid_rows * list_window().cell + 5);
  ASSERT_FALSE(list_window().help.empty());
  EXPECT_STREQ(list_window().help.back(), "Find list - (disabled)");
}

TEST_F(ItemListsWindowTest, OnLeftMovesTheWindowAtTheNextFrame) {
  open(list_text("a", 1));
  const ui_window* inv = win_get(inventory_win);
  EXPECT_EQ(window()->screen_x, inv->screen_x + inv->width + 5);
  item_list_switches.on_left = 1;
  draw();
  // The window is 6 cells + strip + 3 wide and keeps a gap of 5 to the inventory, which makes the
  // 8. On the right side the same gap is added to the inventory's right edge.
  EXPECT_EQ(window()->screen_x, inv->screen_x - (6 * list_window().cell + list_window().strip + 8));
  EXPECT_EQ(window()->screen_y, inv->screen_y);
}

TEST_F(ItemListsWindowTest, UpdateWithAnEmptyInventoryDeletesTheActiveList) {
  open(list_text("a", 1) + list_text("b", 1));
  container().set_active(1);
  // Action 3 fills the active list again from the inventory. Nothing is carried here, so the list
  // "b" goes away instead of staying with its old items, and the console tells why.
  ASSERT_TRUE(Item_Lists::names_menu_action(3));
  EXPECT_EQ(container().size(), 1u);
  EXPECT_EQ(container().get_list_name(0), "a");
  ASSERT_FALSE(console().empty());
  EXPECT_EQ(console().back(), std::make_pair(0, std::string("No point saving an empty list.")));

  inventory[0].image_id = 40;
  inventory[0].unique_id = 900;
  inventory[0].quantity = 3;
  // With something to carry, the same action replaces the contents and keeps the name. The size
  // stays 1, so no second list "a" appears beside the first.
  container().set_active(0);
  ASSERT_TRUE(Item_Lists::names_menu_action(3));
  ASSERT_EQ(container().size(), 1u);
  EXPECT_EQ(container().get_list_name(0), "a");
  EXPECT_EQ(container().get_list().get_image_id(0), 40);
}

TEST_F(ItemListsWindowTest, TheQuantityPopupTakesOnlyNumbersAboveZeroForItsOwnList) {
  open(list_text("a", 2) + list_text("b", 1));
  container().set_active(0);
  list_window().menu_item = 1;
  ASSERT_TRUE(Item_Lists::item_menu_action(0));
  int data = 0;
  // The order matters: "12" sets a value first, so that each refused text can be seen to leave 12
  // in place. The final "7" shows that a refusal does not block later input.
  const std::pair<const char*, int> cases[] = {{"12", 12}, {"0", 12}, {"-3", 12}, {"x", 12}, {"7", 7}};
  for (const auto& [text, quantity] : cases) {
    quantity_input_handler(text, &data);
    EXPECT_EQ(container().get_list().get_quantity(1), quantity) << text;
  }
  container().set_active(1);
  // The popup was opened for list "a". Input that arrives after a switch to "b" must not change an
  // item of "b", whose quantity is still the 1 it was written with.
  quantity_input_handler("30", &data);
  EXPECT_EQ(container().get_list().get_quantity(0), 1) << "another list is active";
  EXPECT_EQ(quantity_input_handler("30", nullptr), 0);
}

TEST_F(ItemListsWindowTest, APickOfAnItemOfUnknownCategoryFlashesAndHintsOnce) {
  // What the storage taught before the window opened is kept.
  Item_Lists::categories().load();
  // Image 77 is in none of the lists opened below, so this entry does not make any pick succeed.
  // It shows that opening the window keeps categories that are not saved yet.
  Item_Lists::categories().learn(77, 9000, 2);
  open(list_text("a", 3));
  EXPECT_EQ(Item_Lists::categories().lookup(77, 9000), 2);
  const int lines = last_text_line;
  // Items 0 and 1 have the ids 500 and 501, which no category knows. The pick still highlights the
  // item and puts its quantity, 1 or 2, into the custom slot; just the request to the storage
  // fails.
  for (int item : {0, 1}) {
    Item_Lists::click_window(window(), item * list_window().cell + 5, 5, CLICK_FLAG_LEFT);
    EXPECT_EQ(list_window().highlighted, item);
    EXPECT_EQ(quantity_presets.selected, CUSTOM_QUANTITY_SLOT);
    EXPECT_EQ(current_quantity, item + 1);
    EXPECT_EQ(list_window().pick_failure_time, window_now);
    // Moves the clock so that the second failure gets a stamp of its own. With equal times, a pick
    // that left the old stamp would pass too.
    window_now += 1000;
  }
  const auto shown = console();
  ASSERT_EQ(last_text_line, lines + 1) << "the hint once";
  EXPECT_EQ(shown.back(), std::make_pair(0, std::string("Note: storage categories need to be learnt by selecting each category.")));
  // A known category with no storage open: the storage refuses, and the flash comes back.
  Item_Lists::categories().learn(12, 502, 4);
  // Cleared so that the stamp below can come from nowhere but this click. Image 12 with id 502 is
  // the third item, whose category was learnt just above.
  list_window().pick_failure_time = 0;
  Item_Lists::click_window(window(), 2 * list_window().cell + 5, 5, CLICK_FLAG_LEFT);
  EXPECT_EQ(list_window().pick_failure_time, window_now);
  // A right click only uses the quantity; the next click restores the preset.
  Item_Lists::click_window(window(), 5, 5, CLICK_FLAG_RIGHT);
  EXPECT_EQ(current_quantity, 1);
  Item_Lists::click_window(window(), 5, 5, CLICK_FLAG_RIGHT);
  EXPECT_EQ(quantity_presets.selected, 0);
  EXPECT_EQ(list_window().highlighted, -1);
}

}  // namespace
