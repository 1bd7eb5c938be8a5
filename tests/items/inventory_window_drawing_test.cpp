// The inventory window drawn under Xvfb with the demo data's item sheets: pictures from the
// first and the second sheet in their cells, nothing for an image whose sheet does not exist,
// and a cool-down with 3 of 10 seconds left covering about 30 % of its cell in blue.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>

#include "config/string_utils.h"
#include "core/cache.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "items/inventory_window.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/drawing_support.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

constexpr int WINDOW_X = 100, WINDOW_Y = 100;

class InventoryWindowDrawing : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600: the small cells
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    strcpy_capped(ttf_directory, "/usr/share/fonts/truetype/dejavu", sizeof(ttf_directory));
    font_reset_for_tests();
    ASSERT_TRUE(font_load_all());
    for (texture_handle& t : item_image_textures) t = TEXTURE_NONE;
    item_image_textures[0] = register_texture("textures/items1.dds", 0);
    item_image_textures[1] = register_texture("textures/items2.dds", 0);
    inventory_test::start(500000);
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
      reset_inventory();
      win_free_all();
      ctxmenu_free_all();
      for (texture_handle& t : item_image_textures) t = TEXTURE_NONE;
      free_texture_cache();
      cache_delete(cache_system);
      font_reset_for_tests();
      clear_zip_archives();
      strcpy_capped(data_dir, "./", sizeof(data_dir));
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
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/inventory_window.bmp"));

  auto gold = [](rgb p) { return p.r > 200 && p.g > 150 && p.b < 100; };
  auto mushroom_red = [](rgb p) { return p.r > 170 && p.g < 70 && p.b < 70; };
  EXPECT_GT(count_in_cell(0, gold), 150) << "the coins";
  EXPECT_GT(count_in_cell(1, mushroom_red), 100) << "the mushroom from items2.dds";
  EXPECT_EQ(count_in_cell(0, mushroom_red), 0);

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

}  // namespace
