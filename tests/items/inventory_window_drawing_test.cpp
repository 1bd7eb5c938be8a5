// The inventory window drawn under Xvfb with the demo data's item sheets: pictures from the
// first and the second sheet in their cells, nothing for an image whose sheet does not exist,
// and a cool-down with 3 of 10 seconds left covering about 30 % of its cell in blue.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "config/string_utils.h"
#include "core/events.h"
#include "gfx/text.h"
#include "core/cache.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "items/inventory_window.h"
#include "items/item_drawing_fixture.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/drawing_support.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

constexpr int WINDOW_X = 100, WINDOW_Y = 100;

class InventoryWindowDrawing : public inventory_test::ItemWindowDrawingTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    set_up_item_drawing();
    if (HasFatalFailure()) return;
    inventory_window_switches.manual_size = 0;
    inventory_window_switches.disable_text_block = 0;
    reset_inventory_window();
    open_inventory_window();
    ASSERT_GE(inventory_window_id(), 0);
    win_move(inventory_window_id(), -1, 0, WINDOW_X, WINDOW_Y);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      reset_inventory_window();
      tear_down_item_drawing();
    }
    GameWindowTest::TearDown();
  }

  static void put(int slot, int image_id, int quantity) {
    inventory[slot].image_id = image_id;
    inventory[slot].quantity = quantity;
    inventory[slot].position = slot;
  }

  // Pixels of a carried cell, inside its grid lines, that pass a test.
  template <typename Test>
  static int count_in_cell(int slot, Test test) {
    const inventory_layout& l = current_inventory_layout();
    const int x0 = WINDOW_X + l.carried_left + (slot % 6) * l.cell, y0 = WINDOW_Y + l.carried_top + (slot / 6) * l.cell;
    int n = 0;
    for (int y = y0 + 2; y < y0 + l.cell - 1; ++y)
      for (int x = x0 + 2; x < x0 + l.cell - 1; ++x) {
        const rgb p = pixel(x, y);
        n += test(p) ? 1 : 0;
      }
    return n;
  }
  static int cell_area() {
    const int inner = current_inventory_layout().cell - 3;
    return inner * inner;
  }
};

TEST_F(InventoryWindowDrawing, PicturesComeFromTheirSheetAndACooldownCoversItsShare) {
  put(0, 0, 20);           // gold coins, first sheet
  put(1, 25, 4);           // the red mushroom, first picture of the second sheet
  put(2, 32 * 25, 1);      // a sheet past the 32
  put(3, 50, 1);           // the third sheet, whose file does not exist
  put(4, 24, 3);           // an empty picture, under a cool-down
  inventory[4].cooldown_length = 10000;
  inventory[4].cooldown_end = inventory_test::now + 3000;
  put(5, 0, 20);           // coins the quickbar refused 100 ms ago: shaded
  refused_use_time[5] = inventory_test::now - 100;
  put(6, 0, 20);           // and 300 ms ago: no longer
  refused_use_time[6] = inventory_test::now - 300;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/inventory_window.bmp"));

  auto gold = [](rgb p) { return p.r > 200 && p.g > 150 && p.b < 100; };
  auto mushroom_red = [](rgb p) { return p.r > 170 && p.g < 70 && p.b < 70; };
  EXPECT_GT(count_in_cell(0, gold), 150) << "the coins";
  EXPECT_GT(count_in_cell(1, mushroom_red), 100) << "the mushroom from items2.dds";
  EXPECT_EQ(count_in_cell(0, mushroom_red), 0);
  auto dim_gold = [](rgb p) { return p.r > 60 && p.r < 120 && p.g < 60 && p.b < 40; };
  EXPECT_EQ(count_in_cell(5, gold), 0) << "the refused slot is shaded";
  EXPECT_GT(count_in_cell(5, dim_gold), 100) << "to 0.4, 0.2, 0.2 of its colour";
  EXPECT_GT(count_in_cell(6, gold), 150) << "the shade lasts 250 ms";

  // Nothing is drawn for the missing sheets; picture 0 of the first texture the cache gave
  // (the coins) would show if a missing sheet fell back to handle 0.
  EXPECT_EQ(count_in_cell(2, gold), 0) << "a sheet past the 32";
  EXPECT_EQ(count_in_cell(3, gold), 0) << "a sheet without its file";

  // 3 of 10 seconds left: the sector from 252 degrees round to 12 o'clock, about 29 % of the
  // cell, in a translucent blue.
  auto blue = [](rgb p) { return p.b > 60 && p.b > p.r + 40; };
  const float covered = static_cast<float>(count_in_cell(4, blue)) / static_cast<float>(cell_area());
  EXPECT_NEAR(covered, 0.29f, 0.05f);
  // The covered part is the upper left: the top right quarter stays clear.
  const inventory_layout& l = current_inventory_layout();
  const int cx = WINDOW_X + l.carried_left + 4 * l.cell + l.cell / 2, cy = WINDOW_Y + l.carried_top + l.cell / 2;
  EXPECT_TRUE(blue(pixel(cx - l.cell / 4, cy - l.cell / 4))) << "upper left covered";
  EXPECT_FALSE(blue(pixel(cx + l.cell / 4, cy - l.cell / 4))) << "upper right clear";
  EXPECT_FALSE(blue(pixel(cx - l.cell / 4, cy + l.cell / 4))) << "lower left clear";
}

TEST_F(InventoryWindowDrawing, HelpShowsBelowAHoveredButtonAndADotMarksAnUnreadMessage) {
  ui_window* win = win_get(inventory_window_id());
  const inventory_layout& l = current_inventory_layout();
  auto white = [](rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; };
  auto count_below = [&](auto test) {
    int n = 0;
    for (int y = WINDOW_Y + win->height + 8; y < WINDOW_Y + win->height + 50; ++y)
      for (int x = 0; x < 400; ++x) n += test(pixel(x, y)) ? 1 : 0;
    return n;
  };
  mouse_x = mouse_y = 590;
  orvane_test::draw_windows_frame();
  EXPECT_EQ(count_below(white), 0);
  mouse_x = WINDOW_X + l.buttons_left + l.button_width / 2;
  mouse_y = WINDOW_Y + l.buttons_top + l.equip_cell / 2;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/inventory_help.bmp"));
  EXPECT_GT(count_below(white), 200) << "the button's help and the right-click line";

  // The panel hidden by its toggle, a message in colour 2 arrives: a dot of that colour shows
  // above the toggle; once the panel shows again the dot goes.
  const int toggle_x = WINDOW_X + l.toggle_x + l.small_box / 2, toggle_y = WINDOW_Y + l.toggle_y + l.small_box / 2;
  win_click(win->id, toggle_x, toggle_y, CLICK_FLAG_LEFT);
  ASSERT_EQ(inventory_window_switches.disable_text_block, 1);
  set_inventory_text(2, "A message while the panel is hidden.");
  mouse_x = mouse_y = 590;
  const inventory_layout& hidden = current_inventory_layout();
  const unsigned char* colour = text_colour_table[2];
  auto dot = [&](rgb p) { return std::abs(p.r - colour[0]) < 30 && std::abs(p.g - colour[1]) < 30 && std::abs(p.b - colour[2]) < 30; };
  auto dots_above_toggle = [&]() {
    int n = 0;
    // A smaller window stays at its anchor place: it moved with the new layout.
    const int wx = win->screen_x, wy = win->screen_y;
    for (int y = wy + hidden.toggle_y - hidden.small_box; y < wy + hidden.toggle_y; ++y)
      for (int x = wx + hidden.toggle_x; x < wx + hidden.toggle_x + hidden.small_box; ++x)
        n += dot(pixel(x, y)) ? 1 : 0;
    return n;
  };
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/inventory_unread.bmp"));
  EXPECT_GE(dots_above_toggle(), 4) << "the unread-message dot";
  set_inventory_text(2, "");
  orvane_test::draw_windows_frame();
  EXPECT_EQ(dots_above_toggle(), 0) << "no text, no dot";
  inventory_window_switches.disable_text_block = 0;
}

}  // namespace
