// What the item windows' drawing tests share: the game window at 800 x 600 (the small cells),
// an empty window table, the demo data's two item sheets, the fonts and a fresh inventory;
// everything is let go again after the test.
#pragma once

#include <gtest/gtest.h>

#include "config/string_utils.h"
#include "core/cache.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace inventory_test {

class ItemWindowDrawingTest : public orvane_test::GameWindowTest {
 protected:
  // From SetUp, after GameWindowTest::SetUp when the test is not skipped; check
  // HasFatalFailure after it.
  void set_up_item_drawing() {
    open_with_mode(4);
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
  }
  // From TearDown when the test was not skipped, after the window's own reset.
  void tear_down_item_drawing() {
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
};

}  // namespace inventory_test
