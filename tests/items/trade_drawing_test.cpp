// The trade window drawn under Xvfb with the demo data's item sheet: both offers in their
// grids, the accept labels in red, yellow and green by acceptance, and the "S" of an item
// asked into storage only while the partner's storage flag is set.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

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
#include "items/item_drawing_fixture.h"
#include "items/item_info.h"
#include "items/trade.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/drawing_support.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace {

// Opens the trade window at a fixed place, fills the first slot of each offer, draws whole frames
// and judges them by counting pixels that pass a colour test. The fixture puts the window and both
// offers in place. Each test then changes the accept states, the storage flag or an item's source,
// and has to draw a new frame before it counts again. Regions come from the current trade layout
// as offsets within the window, and the counting helper turns them into screen positions.
constexpr int WINDOW_X = 200, WINDOW_Y = 100;

// Red, yellow and green exclude one another, so a label pixel counts for one of them at most. Gold
// overlaps yellow, for example at (230, 210, 40), and is therefore counted only inside an item
// cell.
bool red(drawing_test::rgb p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool yellow(drawing_test::rgb p) { return p.r > 200 && p.g > 200 && p.b < 60; }
bool green(drawing_test::rgb p) { return p.r < 60 && p.g > 200 && p.b < 60; }
bool white(drawing_test::rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }
bool gold(drawing_test::rgb p) { return p.r > 200 && p.g > 150 && p.b < 100; }
bool bread_brown(drawing_test::rgb p) { return p.r > 150 && p.g > 90 && p.g < 130 && p.b < 70; }

class TradeWindowDrawing : public inventory_test::ItemWindowDrawingTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    set_up_item_drawing();
    // A fatal assertion in the helper returns only from the helper, so the failure has to be
    // checked here to stop the set-up.
    if (HasFatalFailure()) return;
    item_uid_enabled = 1;
    cleanup_item_info();
    reset_trade_window();
    open_trade_window();
    // count_in adds the same WINDOW_X and WINDOW_Y to its offsets, so the window must stand
    // exactly here.
    win_move(trade_window_id(), -1, 0, WINDOW_X, WINDOW_Y);
    strcpy(trade_partner_name, "Mira");
    const demo_items::Item& coins = demo_items::ITEMS[demo_items::COINS];
    const demo_items::Item& bread = demo_items::ITEMS[demo_items::BREAD];
    your_trade_items[0] = {TRADE_FROM_INVENTORY, coins.image_id, 20, static_cast<int16_t>(coins.unique_id)};
    // The storage source in the partner's slot 0 is what the mark test relies on, and mark_pixels
    // looks at that cell only.
    partner_trade_items[0] = {TRADE_FROM_STORAGE, bread.image_id, 5, static_cast<int16_t>(bread.unique_id)};
    mouse_x = mouse_y = 590;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      reset_trade_window();
      cleanup_item_info();
      tear_down_item_drawing();
    }
    GameWindowTest::TearDown();
  }

  template <typename Test>
  static int count_in(int x0, int y0, int width, int height, Test test) {
    int n = 0;
    for (int y = WINDOW_Y + y0; y < WINDOW_Y + y0 + height; ++y)
      for (int x = WINDOW_X + x0; x < WINDOW_X + x0 + width; ++x) n += test(drawing_test::pixel(x, y)) ? 1 : 0;
    return n;
  }
  static const trade_layout& l() { return current_trade_layout(); }
  template <typename Test>
  static int in_button(int left, Test test) {
    // Leaves out one pixel on every side, so the button's outermost pixels do not count.
    return count_in(left + 1, l().button_top + 1, l().button_width - 2, l().button_bottom - l().button_top - 2, test);
  }
  // The upper right quarter of the partner's first cell: where its "S" stands (the amount of
  // an even slot is at the bottom).
  static int mark_pixels() {
    // With a cell of 33, half is 16: columns 16 to 30 and rows 1 to 14 of the cell are counted,
    // short of its edges.
    const int half = l().cell / 2;
    return count_in(l().partner_grid_left + half, l().grid_top + 1, half - 1, half - 2, white);
  }
};

TEST_F(TradeWindowDrawing, BothOffersShowWithTheirAcceptLabelsColouredByAcceptance) {
  struct state_case {
    int yours, partners;
    bool (*your_colour)(drawing_test::rgb);
    bool (*partner_colour)(drawing_test::rgb);
  };
  // Between them the cases show state 0 as red, 1 as yellow and 2 as green; the first two give the
  // sides different states, so swapped labels would fail.
  const state_case cases[] = {{0, 1, red, yellow}, {1, 2, yellow, green}, {2, 2, green, green}};
  for (const state_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.yours) + " " + std::to_string(c.partners));
    your_accept_state = c.yours;
    partner_accept_state = c.partners;
    orvane_test::draw_windows_frame();
    EXPECT_GT(in_button(l().your_button_left, c.your_colour), 20);
    EXPECT_GT(in_button(l().partner_button_left, c.partner_colour), 20);
    for (auto other : {red, yellow, green}) {
      // The colours are compared as function pointers, so the cases must name these same
      // functions.
      if (other != c.your_colour) EXPECT_EQ(in_button(l().your_button_left, other), 0);
      if (other != c.partner_colour) EXPECT_EQ(in_button(l().partner_button_left, other), 0);
    }
  }
  EXPECT_TRUE(drawing_test::save_frame(orvane_test::test_home() + "/trade_window.bmp"));
  // These counts read the frame of the last case, with both sides at 2.
  EXPECT_GT(count_in(l().your_grid_left, l().grid_top, l().cell, l().cell, gold), 150) << "your coins";
  EXPECT_GT(count_in(l().partner_grid_left, l().grid_top, l().cell, l().cell, bread_brown), 150) << "her bread";
  // "You" and "Mira" above the grids.
  EXPECT_GT(count_in(l().your_grid_left, l().grid_top - 14, 4 * l().cell, 14, white), 10);
  EXPECT_GT(count_in(l().partner_grid_left, l().grid_top - 14, 4 * l().cell, 14, white), 10);
}

TEST_F(TradeWindowDrawing, AnItemAskedIntoStorageIsMarkedOnlyWhileThePartnerHasStorage) {
  partner_storage_available = 1;
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(drawing_test::save_frame(orvane_test::test_home() + "/trade_storage_mark.bmp"));
  EXPECT_GT(mark_pixels(), 5) << "the S";
  partner_storage_available = 0;
  orvane_test::draw_windows_frame();
  EXPECT_EQ(mark_pixels(), 0);
  // The flag is set again so that only the item's source can explain the missing mark.
  partner_storage_available = 1;
  partner_trade_items[0].source = TRADE_FROM_INVENTORY;
  orvane_test::draw_windows_frame();
  EXPECT_EQ(mark_pixels(), 0) << "into the inventory: no mark";
}

}  // namespace
