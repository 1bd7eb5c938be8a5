// The storage window without a GL context, against the demo world's banker: the category
// list as its payload holds it (counts, names, sorting, the view-only "Quest"), the items of a
// category and single-item updates with their limits, the sort and filter of the grid, the
// clicks that list, deposit, withdraw and examine (read byte for byte at the server), the
// view-only refusals with the red grid, the console listing and the item lists' search.
#include "items/storage.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/input_line.h"
#include "config/string_utils.h"
#include "core/events.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "items/inventory_demo_fixture.h"
#include "items/inventory_window.h"
#include "items/item_lists.h"
#include "test_server/demo_storage.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

using inventory_test::InventoryDemo;
using bytes = std::vector<uint8_t>;
using test_server::DemoStorage;

// The storage's clock in these tests, ms.
uint32_t storage_now = 0;
uint32_t storage_test_clock() { return storage_now; }

void put16(bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A category list: the count byte, then {id, name, NUL} for each; `no_last_nul` leaves the
// last name unterminated.
bytes category_list(int count, const std::vector<std::pair<int, std::string>>& entries, bool no_last_nul = false) {
  bytes b = {static_cast<uint8_t>(static_cast<int8_t>(count))};
  for (size_t i = 0; i < entries.size(); ++i) {
    b.push_back(static_cast<uint8_t>(entries[i].first));
    b.insert(b.end(), entries[i].second.begin(), entries[i].second.end());
    if (!(no_last_nul && i + 1 == entries.size())) b.push_back(0);
  }
  return b;
}

struct record {
  int image_id, quantity, storage_id, unique_id;
};
// STORAGE_ITEMS in 10-byte records.
bytes items_message(int marker, int category_id, const std::vector<record>& records) {
  bytes b = {static_cast<uint8_t>(marker), static_cast<uint8_t>(category_id)};
  for (const record& r : records) {
    put16(b, r.image_id);
    for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(r.quantity) >> shift));
    put16(b, r.storage_id);
    put16(b, r.unique_id);
  }
  return b;
}

// The newest console lines, oldest first, without their colour bytes, with their colours.
std::vector<std::pair<int, std::string>> console_tail(int n) {
  std::vector<std::pair<int, std::string>> out;
  for (int i = 0; i < n && last_text_line - i >= 0; ++i) {
    const text_line& line = text_buffer[last_text_line - i];
    if (!line.text) break;
    const std::string text(line.text);
    out.insert(out.begin(), {static_cast<unsigned char>(text[0]) - 127, text.substr(1)});
  }
  return out;
}

class StorageDemo : public InventoryDemo {
 protected:
  void SetUp() override {
    InventoryDemo::SetUp();
    empty_window_table();
    reset_inventory_window();
    reset_storage_window();
    kept_switches = storage_window_switches;
    storage_window_switches = {0, 0, 0, 0, 0};
    storage_clock = storage_test_clock;
    storage_now = 100000;
    for (int i = 0; i < QUANTITY_PRESET_COUNT; ++i) reset_quantity_preset(i);
    select_quantity_preset(0);
    inventory_action_mode = 0;
    storage = std::make_unique<DemoStorage>(*world, server, 192, 192);
    also_dispatched = {STORAGE_LIST, STORAGE_ITEMS, STORAGE_TEXT};
    log_in();
  }
  void TearDown() override {
    reset_storage_window();
    reset_inventory_window();
    win_free_all();
    ctxmenu_free_all();
    storage_window_switches = kept_switches;
    storage_clock = SDL_GetTicks;
    InventoryDemo::TearDown();
    storage.reset();
  }

  static void set_categories(const bytes& b) { set_storage_categories(b.data(), static_cast<int>(b.size())); }
  static void set_items(const bytes& b) { set_storage_items(b.data(), static_cast<int>(b.size())); }

  // Touching the banker: the list arrives and the inventory opens.
  void touch_banker() {
    send(INTERACT_WITH_ACTOR, {DemoStorage::BANKER_ID, 0, 0, 0});
    receive_items(1);
  }
  // Sends what the client holds and dispatches the world's `count` answers.
  void answers(size_t count) {
    flush_send_buffer();
    receive_items(count);
  }

  static ui_window* window() { return win_get(storage_window_id()); }
  static const storage_layout& l() { return current_storage_layout(); }
  static void click_in(int window_id, int x, int y, int flags) {
    ui_window* win = win_get(window_id);
    ASSERT_NE(win, nullptr);
    win_click(window_id, win->screen_x + x, win->screen_y + y, flags);
  }
  static void click_category(int row, int flags = CLICK_FLAG_LEFT) {
    click_in(storage_window_id(), l().category_text_x, l().category_text_y + row * l().row_height + l().row_height / 2,
             flags);
  }
  static void click_item(int cell, int flags = CLICK_FLAG_LEFT) {
    click_in(storage_window_id(), l().grid_left + (cell % 6) * l().cell + l().cell / 2,
             l().grid_top + (cell / 6) * l().cell + l().cell / 2, flags);
  }
  static void click_carried(int slot, int flags = CLICK_FLAG_LEFT) {
    const inventory_layout& il = current_inventory_layout();
    click_in(inventory_window_id(), il.carried_left + (slot % 6) * il.cell + il.cell / 2,
             il.carried_top + (slot / 6) * il.cell + il.cell / 2, flags);
  }
  static void key(uint32_t code, uint32_t character = 0, uint32_t modifiers = 0) {
    ui_window* win = window();
    win_key(win->id, win->screen_x + 5, win->screen_y + 5, code, character, modifiers);
  }
  static std::string title() { return window() ? window()->name : ""; }

  // Every request the client sent since the last call, but for the echoes (a marker text
  // goes last and everything before it is taken).
  std::vector<test_server::Frame> requests() {
    const std::string marker = "marker";
    bytes message = {RAW_TEXT};
    message.insert(message.end(), marker.begin(), marker.end());
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
    std::vector<test_server::Frame> out;
    for (auto frame = server.next_frame(5000); frame; frame = server.next_frame(5000)) {
      if (frame->type == RAW_TEXT && std::string(frame->payload.begin(), frame->payload.end()) == marker) return out;
      if (frame->type != PROBE_ECHO) out.push_back(*frame);
    }
    ADD_FAILURE() << "the marker did not arrive";
    return out;
  }
  void expect_requests(const std::vector<std::pair<uint8_t, bytes>>& want) {
    const auto sent = requests();
    ASSERT_EQ(sent.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(sent[i].type, want[i].first) << "request " << i;
      EXPECT_EQ(sent[i].payload, want[i].second) << "request " << i;
    }
  }

  std::unique_ptr<DemoStorage> storage;
  storage_switches kept_switches{};
};

struct ListCase {
  const char* what;
  bytes payload;
  int sort;
  std::vector<std::string> names;  // as stored, in order
  int view_only;
  const char* title;
};

std::vector<ListCase> list_cases() {
  std::vector<std::pair<int, std::string>> sixty;
  std::vector<std::string> fifty;
  for (int i = 0; i < 60; ++i) {
    sixty.push_back({i, "C" + std::to_string(i)});
    if (i < 50) fifty.push_back("C" + std::to_string(i));
  }
  return {
      {"the banker's four", category_list(4, {{0, "Weapons"}, {1, "Food"}, {2, "Herbs"}, {3, "Ores"}}), 0,
       {"Weapons", "Food", "Herbs", "Ores"}, 0, "Storage"},
      {"sorted by name", category_list(3, {{0, "Weapons"}, {1, "Food"}, {2, "Herbs"}}), 1, {"Food", "Herbs", "Weapons"},
       0, "Storage"},
      {"a count above the entries sent counts what was read", category_list(5, {{0, "Food"}, {1, "Ores"}}), 0,
       {"Food", "Ores"}, 0, "Storage"},
      {"an unterminated last name ends with the payload", category_list(2, {{0, "Food"}, {1, "Ores"}}, true), 0,
       {"Food", "Ores"}, 0, "Storage"},
      {"a name is cut to 23 characters", category_list(1, {{7, std::string(30, 'x')}}), 0, {std::string(23, 'x')}, 0,
       "Storage"},
      {"a negative count lists nothing", category_list(-2, {{0, "Food"}}), 0, {}, 0, "Storage"},
      {"more than 50: the first 50", category_list(60, sixty), 0, fifty, 0, "Storage"},
      {"a category named Quest makes it view-only", category_list(2, {{0, "Food"}, {4, "Quest"}}), 0,
       {"Food", "Quest"}, 1, "Storage (view only)"},
  };
}

TEST_F(StorageDemo, TheCategoryListReadsOnlyWhatItsPayloadHolds) {
  for (const ListCase& c : list_cases()) {
    SCOPED_TRACE(c.what);
    reset_inventory_window();
    storage_window_switches.sort_categories = c.sort;
    set_categories(c.payload);
    ASSERT_EQ(storage_category_count, static_cast<int>(c.names.size()));
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(storage_categories[i].name, c.names[i]) << i;
    for (int i = storage_category_count; i < STORAGE_CATEGORY_COUNT; ++i) EXPECT_EQ(storage_categories[i].id, -1) << i;
    EXPECT_EQ(storage_view_only, c.view_only);
    EXPECT_EQ(title(), c.title);
    EXPECT_EQ(storage_open, 1);
    EXPECT_TRUE(win_is_shown(storage_window_id()));
    EXPECT_EQ(inventory_window_id() >= 0, c.view_only == 0) << "the inventory opens unless view-only";
  }
}

TEST_F(StorageDemo, TouchingTheBankerListsCategoriesAndTheClicksSendTheirRequests) {
  touch_banker();
  ASSERT_EQ(storage_category_count, 4);
  EXPECT_EQ(std::string(storage_categories[3].name), "Ores");
  ASSERT_GE(inventory_window_id(), 0) << "Inventory opens beside Storage";
  (void)requests();

  // A click on the Ores row asks for them; the title names the category at once.
  click_category(3);
  expect_requests({{LIST_STORAGE_CATEGORY, {3}}});
  EXPECT_EQ(title(), "Storage - Ores");
  EXPECT_EQ(storage_categories[3].colour, CATEGORY_SELECTED);
  answers(1);
  EXPECT_EQ(selected_category, 3);
  // The demo world keeps its ruby, iron ore and silver ore in that order.
  ASSERT_EQ(storage_item_count, 3);
  EXPECT_EQ(storage_items[0].image_id, demo_items::ITEMS[demo_items::RUBY].image_id);
  EXPECT_EQ(storage_items[1].quantity, 40);
  EXPECT_EQ(storage_items[1].storage_id, DemoStorage::storage_id_of(demo_items::IRON_ORE));
  EXPECT_EQ(storage_items[1].unique_id, 1014);

  // A right click examines: EXAMINE_STORAGE_ITEM with the storage id, answered by a text.
  click_item(0, CLICK_FLAG_RIGHT);
  const int ruby = DemoStorage::storage_id_of(demo_items::RUBY);
  expect_requests({{EXAMINE_STORAGE_ITEM, {static_cast<uint8_t>(ruby), 0}}});
  EXPECT_EQ(chosen_storage_id, ruby);
  answers(1);
  EXPECT_EQ(std::string(storage_text + 1), "A deep red gem.");

  // The iron ore dragged onto an empty carried cell withdraws the preset quantity (5): the
  // inventory gets it in its first free slot and the entry shrinks.
  select_quantity_preset(1);
  click_item(1);
  EXPECT_EQ(dragged_storage_item, 1);
  click_carried(20);
  const int iron = DemoStorage::storage_id_of(demo_items::IRON_ORE);
  expect_requests({{WITHDRAW_FROM_STORAGE, {static_cast<uint8_t>(iron), 0, 5, 0, 0, 0}}});
  answers(2);
  expect_slot(6, demo_items::IRON_ORE, 5);
  EXPECT_EQ(storage_items[1].quantity, 35);
  EXPECT_EQ(dragged_storage_item, 1) << "more than the preset is left: the drag goes on";
  click_carried(20, CLICK_FLAG_RIGHT);
  EXPECT_EQ(dragged_storage_item, -1);

  // Three of the five dropped back on the grid: DEPOSIT_TO_STORAGE with the slot.
  select_quantity_preset(0);
  set_quantity_preset(0, 3);
  click_carried(6);
  click_item(10);
  expect_requests({{DEPOSIT_TO_STORAGE, {6, 3, 0, 0, 0}}});
  EXPECT_EQ(dragged_slot, 6) << "two are left in the slot";
  answers(2);
  EXPECT_EQ(storage_items[1].quantity, 38);
  expect_slot(6, demo_items::IRON_ORE, 2);
  EXPECT_EQ(storage->stored(demo_items::IRON_ORE), 38u);
}

TEST_F(StorageDemo, TheTypedStoShowsAViewOnlyStorageThatRefusesDragsWithARedGrid) {
  char line[] = "#sto";
  process_typed_line(line, static_cast<int>(strlen(line)));
  answers(1);
  ASSERT_EQ(storage_view_only, 1);
  EXPECT_EQ(title(), "Storage (view only)");
  EXPECT_EQ(inventory_window_id(), -1) << "no inventory for a look at the storage";
  (void)requests();
  click_category(1);
  answers(1);
  EXPECT_EQ(title(), "Storage - Food (view only)");

  // A left click on an item examines it instead of dragging it.
  click_item(0);
  EXPECT_EQ(dragged_storage_item, -1);
  EXPECT_EQ(chosen_storage_id, DemoStorage::storage_id_of(demo_items::BREAD));
  expect_requests({{LIST_STORAGE_CATEGORY, {1}}, {EXAMINE_STORAGE_ITEM, {static_cast<uint8_t>(chosen_storage_id), 0}}});
  answers(1);
  EXPECT_EQ(std::string(storage_text + 1), "A loaf of bread, still warm.");

  // An inventory item dropped on the grid is refused, and the grid flashes red for 250 ms.
  float rgb[3];
  ASSERT_EQ(storage_grid_colour(rgb), 1);
  EXPECT_FLOAT_EQ(rgb[0], 0.37f);
  dragged_slot = 1;
  click_item(3);
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(storage_refused_time, storage_now);
  storage_grid_colour(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 0.8f);
  EXPECT_FLOAT_EQ(rgb[1], 0.2f);
  storage_now += STORAGE_REFUSAL_FLASH_MS;
  storage_grid_colour(rgb);
  EXPECT_FLOAT_EQ(rgb[0], 0.37f);
  // A refusal time ahead of the clock is reset rather than flashing for ever.
  storage_refused_time = storage_now + 100000;
  storage_grid_colour(rgb);
  EXPECT_EQ(storage_refused_time, 0u);

  // A map change leaves a view-only storage open; an ordinary one closes.
  close_storage_window();
  EXPECT_TRUE(win_is_shown(storage_window_id()));
  EXPECT_EQ(storage_open, 1);
  dragged_slot = -1;
  touch_banker();
  EXPECT_EQ(storage_view_only, 0);
  close_storage_window();
  EXPECT_FALSE(win_is_shown(storage_window_id()));
  EXPECT_EQ(storage_open, 0);
}

TEST_F(StorageDemo, ItemMessagesKeepToTheTableAndItsFreeEntries) {
  set_categories(category_list(2, {{4, "Food"}, {9, "Ores"}}));
  // A whole category selects it by id; more than 300 records keep the first 300.
  std::vector<record> many;
  for (int i = 0; i < 310; ++i) many.push_back({i % 13, i + 1, i, -1});
  set_items(items_message(static_cast<int>(many.size() % 256), 9, many));
  EXPECT_EQ(selected_category, 1);
  EXPECT_EQ(title(), "Storage - Ores");
  EXPECT_EQ(storage_item_count, STORAGE_ITEM_COUNT);
  EXPECT_EQ(storage_items[299].quantity, 300);

  // Every entry in use: a single-item update for a new id has no room and is dropped.
  orvane_test::LogWatch log;
  set_items(items_message(255, 9, {{3, 7, 1000, -1}}));
  EXPECT_TRUE(log.has("all 300 entries in use"));
  for (const storage_item& item : storage_items) EXPECT_NE(item.storage_id, 1000);

  // An unknown category id leaves the selection; an id listed with quantity 0 is not reused:
  // the update takes the first free entry.
  set_items(items_message(3, 77, {{1, 0, 5, -1}, {2, 3, 6, -1}, {3, 0, 7, -1}}));
  EXPECT_EQ(selected_category, 1);
  set_items(items_message(255, 9, {{3, 4, 7, -1}}));
  EXPECT_EQ(storage_items[0].storage_id, 7);
  EXPECT_EQ(storage_items[0].quantity, 4);
  EXPECT_EQ(storage_items[2].quantity, 0);
  EXPECT_EQ(storage_item_count, 4);
  EXPECT_EQ(chosen_storage_id, 7);
  // A listed id takes the update in place; quantity 0 frees it and ends its drag.
  dragged_storage_item = 1;
  set_items(items_message(255, 9, {{2, 0, 6, -1}}));
  EXPECT_EQ(storage_items[1].quantity, 0);
  EXPECT_EQ(dragged_storage_item, -1);

  // Too short to hold what they say: logged and ignored.
  const bytes short_ones[] = {bytes{3}, items_message(255, 9, {{3, 4, 800, -1}})};
  for (const bytes& b : short_ones) {
    orvane_test::LogWatch watch;
    set_storage_items(b.data(), static_cast<int>(b.size()) - (b.size() > 1 ? 3 : 0));
    EXPECT_TRUE(watch.has("Got incomplete storage items update from the server"));
  }
  for (const storage_item& item : storage_items) EXPECT_NE(item.storage_id, 800);
}

TEST_F(StorageDemo, SortedItemsPutKnownNamesFirstAndEmptiesLast) {
  using namespace demo_items;
  storage_window_switches.sort_items = 1;
  set_categories(category_list(1, {{0, "All"}}));
  auto item = [](int index, int quantity, int id) {
    return record{ITEMS[index].image_id, quantity, id, ITEMS[index].unique_id};
  };
  // Image 200 has no item information; unique id 999 names none either.
  set_items(items_message(6, 0,
                          {{200, 1, 1, -1}, item(SILVER_ORE, 2, 2), item(BREAD, 0, 3), item(IRON_ORE, 3, 4),
                           {ITEMS[BREAD].image_id, 4, 5, 999}, item(BREAD, 5, 6)}));
  const int want_ids[] = {6, 4, 2, 1, 5};
  for (size_t i = 0; i < std::size(want_ids); ++i) EXPECT_EQ(storage_items[i].storage_id, want_ids[i]) << i;
  for (int i = 5; i < STORAGE_ITEM_COUNT; ++i) EXPECT_EQ(storage_items[i].quantity, 0) << i;
}

TEST_F(StorageDemo, TheFilterShadesWhatDoesNotMatchAndEscapeClearsIt) {
  using namespace demo_items;
  set_categories(category_list(1, {{0, "All"}}));
  set_items(items_message(2, 0,
                          {{ITEMS[BREAD].image_id, 2, 1, ITEMS[BREAD].unique_id},
                           {ITEMS[IRON_ORE].image_id, 3, 2, ITEMS[IRON_ORE].unique_id}}));
  for (char c : std::string("zzz")) key(static_cast<uint32_t>(c), static_cast<uint32_t>(c));
  EXPECT_EQ(std::string(storage_filter_text), "zzz");
  EXPECT_EQ(storage_filter_marks[0], 1);
  EXPECT_EQ(storage_filter_marks[1], 1);
  key(SDLK_ESCAPE);
  EXPECT_EQ(std::string(storage_filter_text), "");
  EXPECT_EQ(storage_filter_marks[0] + storage_filter_marks[1], 0);
  for (char c : std::string("ORE")) key(static_cast<uint32_t>(c), static_cast<uint32_t>(c));
  EXPECT_EQ(storage_filter_marks[0], 1) << "bread";
  EXPECT_EQ(storage_filter_marks[1], 0) << "iron ore, in any case";
  // Keys with ctrl held, and all keys while the filter is disabled, are left alone.
  key('x', 'x', KMOD_LCTRL);
  storage_window_switches.disable_filter = 1;
  key('y', 'y');
  EXPECT_EQ(std::string(storage_filter_text), "ORE");
}

TEST_F(StorageDemo, PrintingToTheConsoleListsEveryItemUnlessYouFight) {
  touch_banker();
  click_category(2);
  answers(1);
  ASSERT_EQ(storage_item_count, 2) << "herbs and mushrooms";
  (void)requests();

  add_actor_to_registry(create_actor_record(1, 0, 96.0, 96.0, 0.0, 0.0f, 1.0f), nullptr);
  your_actor_id = 1;
  refresh_your_actor();
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  ASSERT_NE(you, nullptr);
  you->fighting = 1;
  release_actor_registry(token);
  const int lines_before = last_text_line;
  print_storage_items_to_console();
  EXPECT_EQ(last_text_line, lines_before + 1);
  EXPECT_EQ(console_tail(1), (std::vector<std::pair<int, std::string>>{{0, "You can't do this during combat!"}}));
  EXPECT_TRUE(requests().empty());
  destroy_all_actors();

  print_storage_items_to_console();
  const int herbs = DemoStorage::storage_id_of(demo_items::HERBS);
  const int mushroom = DemoStorage::storage_id_of(demo_items::MUSHROOM);
  expect_requests({{EXAMINE_STORAGE_ITEM, {static_cast<uint8_t>(herbs), 0}},
                   {EXAMINE_STORAGE_ITEM, {static_cast<uint8_t>(mushroom), 0}}});
  answers(2);
  EXPECT_EQ(console_tail(3), (std::vector<std::pair<int, std::string>>{
                                 {10, "Herbs: [Quantity Description (Id/Image ID)]"},
                                 {6, "30 Fragrant herbs for potions. (1004/3)"},
                                 {6, "6 A red mushroom with white spots. (1012/25)"}}));
  EXPECT_EQ(storage_text[0], '\0') << "a listed text leaves the window's text empty";
}

TEST_F(StorageDemo, TheItemListsFindAnItemInItsCategory) {
  touch_banker();
  click_category(0);
  answers(1);
  (void)requests();
  // The category's items taught the item lists where they are stored.
  EXPECT_EQ(Item_Lists::categories().lookup(demo_items::ITEMS[demo_items::AXE].image_id,
                                            static_cast<uint16_t>(demo_items::ITEMS[demo_items::AXE].unique_id)),
            0);
  // In the category on show: chosen and dragged at once.
  locate_storage_item(demo_items::ITEMS[demo_items::AXE].image_id, demo_items::ITEMS[demo_items::AXE].unique_id, 0);
  EXPECT_EQ(chosen_storage_id, DemoStorage::storage_id_of(demo_items::AXE));
  ASSERT_GE(dragged_storage_item, 0);
  EXPECT_EQ(storage_items[dragged_storage_item].storage_id, chosen_storage_id);
  dragged_storage_item = -1;
  // In another: its items are asked for, and the item is chosen when they come.
  locate_storage_item(demo_items::ITEMS[demo_items::BREAD].image_id, -1, 1);
  expect_requests({{LIST_STORAGE_CATEGORY, {1}}});
  EXPECT_EQ(chosen_storage_id, DemoStorage::storage_id_of(demo_items::AXE));
  answers(1);
  EXPECT_EQ(chosen_storage_id, DemoStorage::storage_id_of(demo_items::BREAD));
  // A category that is not listed asks for nothing.
  dragged_storage_item = -1;
  locate_storage_item(1, -1, 42);
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(dragged_storage_item, -1);
}

}  // namespace
