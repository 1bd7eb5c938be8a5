// The quickbar drawn under Xvfb at 800 x 600 with the demo data's item sheet, in its column
// under the logo: the first carried items in their slots, the cool-down fan covering the whole
// slot at its start and when more is left than its length, half of it half way, and a slot
// whose use a key refused shaded for 250 ms.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/quickbar.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/drawing_support.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

class QuickbarDrawing : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600: room for the six slots
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    game_root_window_id = -1;
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    strcpy_capped(ttf_directory, "/usr/share/fonts/truetype/dejavu", sizeof(ttf_directory));
    font_reset_for_tests();
    ASSERT_TRUE(font_load_all());
    for (texture_handle& t : item_image_textures) t = TEXTURE_NONE;
    item_image_textures[0] = register_texture("textures/items1.dds", 0);
    inventory_test::start(500000);
    reset_quickbar();
    relocate_quickbar = 0;
    num_quickbar_slots = 6;
    mouse_x = mouse_y = 10;
    open_quickbar_window();
    ASSERT_GE(quickbar_window_id(), 0);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      reset_quickbar();
      reset_inventory();
      win_free_all();
      ctxmenu_free_all();
      mwin_set_id(MW_QUICKBAR, -1);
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
  static void cool(int slot, uint32_t left, uint32_t length) {
    inventory[slot].cooldown_end = inventory_test::now + left;
    inventory[slot].cooldown_length = length;
  }
  // Pixels of a slot, inside its lines, that pass a test; and how many there are.
  template <typename Test>
  static int count_in_slot(int slot, Test test) {
    const ui_window* win = win_get(quickbar_window_id());
    const int s = current_quickbar_metrics().slot_size;
    int n = 0;
    for (int y = win->screen_y + s * slot + 2; y < win->screen_y + s * (slot + 1) - 1; ++y)
      for (int x = win->screen_x + 2; x < win->screen_x + s - 1; ++x) n += test(pixel(x, y)) ? 1 : 0;
    return n;
  }
  static int slot_area() {
    const int inner = current_quickbar_metrics().slot_size - 3;
    return inner * inner;
  }
};

TEST_F(QuickbarDrawing, SlotsShowTheirItemsCoolDownsAndRefusals) {
  const ui_window* win = win_get(quickbar_window_id());
  EXPECT_EQ(win->screen_x, 800 - 31);
  EXPECT_EQ(win->screen_y, 64);
  put(0, 0, 20);  // gold coins
  put(1, 24, 3);  // empty pictures under cool-downs: just started,
  cool(1, 10000, 10000);
  put(2, 24, 3);  // more left than the cool-down's length,
  cool(2, 30000, 10000);
  put(3, 24, 3);  // half way,
  cool(3, 5000, 10000);
  put(4, 0, 20);  // coins a key refused 100 ms ago,
  refused_use_time[4] = inventory_test::now - 100;
  put(5, 0, 20);  // and 300 ms ago
  refused_use_time[5] = inventory_test::now - 300;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/quickbar.bmp"));

  auto gold = [](rgb p) { return p.r > 200 && p.g > 150 && p.b < 100; };
  auto blue = [](rgb p) { return p.b > 60 && p.b > p.r + 40; };
  EXPECT_GT(count_in_slot(0, gold), 50) << "the coins";
  const float area = static_cast<float>(slot_area());
  EXPECT_GT(static_cast<float>(count_in_slot(1, blue)) / area, 0.85f) << "a full fan at the start";
  EXPECT_GT(static_cast<float>(count_in_slot(2, blue)) / area, 0.85f) << "full while more is left than the length";
  // Half way the hand has swept from 12 to 6 o'clock: the left half is covered, the right clear.
  const int s = current_quickbar_metrics().slot_size;
  const int cx = win->screen_x + s / 2, cy = win->screen_y + 3 * s + s / 2;
  EXPECT_TRUE(blue(pixel(cx - s / 4, cy - s / 4))) << "upper left covered";
  EXPECT_FALSE(blue(pixel(cx + s / 4, cy - s / 4))) << "upper right clear";
  EXPECT_FALSE(blue(pixel(cx + s / 4, cy + s / 4))) << "lower right clear";
  EXPECT_EQ(count_in_slot(0, blue), 0);
  EXPECT_EQ(count_in_slot(4, gold), 0) << "the refused slot is shaded";
  EXPECT_GT(count_in_slot(5, gold), 50) << "the shade lasts 250 ms";

  // At the cool-down's end the fan is gone.
  inventory_test::now += 10000;
  orvane_test::draw_windows_frame();
  EXPECT_EQ(count_in_slot(1, blue), 0);
}

}  // namespace
