// The storage window drawn under Xvfb with the demo data's item sheets and information: the
// items of a category in their cells, all of them shaded by a filter that matches nothing and
// bright again after Escape, and a view-only grid whose lines turn red for 250 ms after a
// refused drop.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/events.h"
#include "demo_items.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "items/inventory_window.h"
#include "items/item_drawing_fixture.h"
#include "items/item_info.h"
#include "items/storage.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/drawing_support.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

// The tests move the window here, so a cell's screen pixel is this corner plus the offsets in the
// storage layout.
constexpr int WINDOW_X = 300, WINDOW_Y = 100;

uint32_t now = 0;
// Stands in for SDL_GetTicks, so a test passes the flash's 250 ms by adding to `now` instead of
// waiting.
uint32_t test_clock() { return now; }

class StorageWindowDrawing : public inventory_test::ItemWindowDrawingTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    set_up_item_drawing();
    // A failed ASSERT inside the helper only returns from the helper, so the failure has to be
    // checked for here before going on.
    if (HasFatalFailure()) return;
    item_uid_enabled = 1;
    cleanup_item_info();
    reset_inventory_window();
    reset_storage_window();
    storage_clock = test_clock;
    now = 700000;
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when none of this was set up; the base class is
    // torn down either way.
    if (!IsSkipped()) {
      reset_storage_window();
      reset_inventory_window();
      cleanup_item_info();
      storage_clock = SDL_GetTicks;
      tear_down_item_drawing();
    }
    GameWindowTest::TearDown();
  }

  // A list of the named categories, then the coins and the bread as the first one's items.
  static void open_with_coins_and_bread(const std::vector<std::string>& names) {
    // The payload is a count byte, then id, name and NUL for each category, with ids counting from
    // 0: Purse and Quest give 2, 0, "Purse", 0, 1, "Quest", 0.
    std::vector<uint8_t> list = {static_cast<uint8_t>(names.size())};
    for (size_t i = 0; i < names.size(); ++i) {
      list.push_back(static_cast<uint8_t>(i));
      list.insert(list.end(), names[i].begin(), names[i].end());
      list.push_back(0);
    }
    set_storage_categories(list.data(), static_cast<int>(list.size()));
    // Two records follow, for category 0. A first byte of 255 would instead mean an update of a
    // single item.
    std::vector<uint8_t> items = {2, 0};
    for (int item : {demo_items::COINS, demo_items::BREAD}) {
      const demo_items::Item& it = demo_items::ITEMS[item];
      // Low bytes come first: image id (2 bytes), quantity 9 (4), storage id (2), unique id (2).
      // The image id's high byte is fixed at 0, so only images below 256 fit.
      const uint8_t record[10] = {static_cast<uint8_t>(it.image_id), 0, 9, 0, 0, 0, static_cast<uint8_t>(item + 1), 0,
                                  static_cast<uint8_t>(it.unique_id), static_cast<uint8_t>(it.unique_id >> 8)};
      items.insert(items.end(), record, record + 10);
    }
    set_storage_items(items.data(), static_cast<int>(items.size()));
    // This comes after the category list, which is what opens the window.
    win_move(storage_window_id(), -1, 0, WINDOW_X, WINDOW_Y);
  }

  template <typename Test>
  static int count_in_cell(int cell, Test test) {
    const storage_layout& l = current_storage_layout();
    const int x0 = WINDOW_X + l.grid_left + cell * l.cell, y0 = WINDOW_Y + l.grid_top;
    int n = 0;
    // The margins leave out the grid lines: a 33-pixel cell would have 30 by 30 pixels tested.
    // `cell` counts along the first row only.
    for (int y = y0 + 2; y < y0 + l.cell - 1; ++y)
      for (int x = x0 + 2; x < x0 + l.cell - 1; ++x) n += test(drawing_test::pixel(x, y)) ? 1 : 0;
    return n;
  }
  // Pixels of that colour along the grid's top line, past the first cell.
  static int on_top_line(drawing_test::rgb want) {
    const storage_layout& l = current_storage_layout();
    int n = 0;
    // Three rows are read, so a line drawn one pixel off still counts. One full row is 4 * cell -
    // 2 pixels, comfortably over the 3 * cell the test asks for.
    for (int x = WINDOW_X + l.grid_left + l.cell + 2; x < WINDOW_X + l.grid_left + 5 * l.cell; ++x)
      for (int dy = -1; dy <= 1; ++dy) n += drawing_test::near(drawing_test::pixel(x, WINDOW_Y + l.grid_top + dy), want) ? 1 : 0;
    return n;
  }
  static void key(uint32_t code, uint32_t character) {
    ui_window* win = win_get(storage_window_id());
    win_key(win->id, win->screen_x + 5, win->screen_y + 5, code, character, 0);
  }
};

auto gold = [](drawing_test::rgb p) { return p.r > 200 && p.g > 150 && p.b < 100; };

TEST_F(StorageWindowDrawing, AFilterMatchingNothingShadesEveryItemUntilEscape) {
  open_with_coins_and_bread({"Purse"});
  mouse_x = mouse_y = 590;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(drawing_test::save_frame(orvane_test::test_home() + "/storage_window.bmp"));
  // Green stays below 130 here while `gold` needs more than 150, so no pixel passes as both.
  auto bread_brown = [](drawing_test::rgb p) { return p.r > 150 && p.g > 90 && p.g < 130 && p.b < 70; };
  EXPECT_GT(count_in_cell(0, gold), 150) << "the coins";
  EXPECT_GT(count_in_cell(1, bread_brown), 150) << "the bread";

  for (char c : std::string("zzz")) key(static_cast<uint32_t>(c), static_cast<uint32_t>(c));
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(drawing_test::save_frame(orvane_test::test_home() + "/storage_filtered.bmp"));
  EXPECT_EQ(count_in_cell(0, gold), 0) << "the coins are shaded";
  EXPECT_EQ(count_in_cell(1, bread_brown), 0) << "and so is the bread";

  key(SDLK_ESCAPE, 27);
  orvane_test::draw_windows_frame();
  EXPECT_GT(count_in_cell(0, gold), 150);
  EXPECT_GT(count_in_cell(1, bread_brown), 150);
}

TEST_F(StorageWindowDrawing, AViewOnlyGridFlashesRedAfterARefusedDrop) {
  open_with_coins_and_bread({"Purse", "Quest"});
  // The category named Quest makes the storage view-only; in an ordinary one the drop below would
  // be a deposit.
  ASSERT_EQ(storage_view_only, 1);
  inventory[3].quantity = 2;
  dragged_slot = 3;
  const storage_layout& l = current_storage_layout();
  // With `dragged_slot` set, a click on the grid is the drop. It lands mid-cell in the fourth
  // cell, past the two items.
  win_click(storage_window_id(), WINDOW_X + l.grid_left + 3 * l.cell + l.cell / 2, WINDOW_Y + l.grid_top + l.cell / 2,
            CLICK_FLAG_LEFT);
  EXPECT_EQ(storage_refused_time, now);
  mouse_x = mouse_y = 590;
  // The grid's colour fractions times 255: 0.8 and 0.2 give 204 and 51, and 0.37 gives 94.
  const drawing_test::rgb red{204, 51, 51}, grey{94, 94, 99};
  now += 100;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(drawing_test::save_frame(orvane_test::test_home() + "/storage_refused.bmp"));
  EXPECT_GT(on_top_line(red), 3 * l.cell) << "red within 250 ms";
  // 100 + 150 puts the clock exactly 250 ms after the refusal, the first moment at which the red
  // must be gone.
  now += 150;
  orvane_test::draw_windows_frame();
  EXPECT_EQ(on_top_line(red), 0);
  EXPECT_GT(on_top_line(grey), 3 * l.cell) << "the view-only grey after";
  // The drag is a global that outlives the test, so it is ended here.
  dragged_slot = -1;
}

}  // namespace
