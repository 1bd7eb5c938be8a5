// The real client in the demo world on a private X server, driven by real clicks and keys:
// the banker's storage teaches the item lists where the bread lies as its Food category is
// shown, "Itm Lst" opens "Item lists" beside the inventory, "+" makes a list of what you carry
// under a typed name, and a click on the list's bread asks the storage for the Food category
// (LIST_STORAGE_CATEGORY with its id) while Weapons is on show. The screenshots of each step
// are kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "items/banker_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_storage.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

constexpr uint8_t LIST_STORAGE_CATEGORY = 44;
constexpr int CELL = 33;
// At 800 x 600 the inventory is 295 pixels wide, its buttons 21 wide from x 274, one a cell
// high; "Itm Lst" is the sixth.
constexpr int INVENTORY_WIDTH = 295;
constexpr int ITM_LST_X = 274 + 10, ITM_LST_Y = 5 * CELL + CELL / 2;

bool text_white(int r, int g, int b) { return r > 230 && g > 230 && b > 230; }
// The grid lines and "+" of the item lists.
bool tan(int r, int g, int b) { return r > 180 && r < 210 && g > 130 && g < 160 && b > 85 && b < 115; }

class ItemListsProgram : public item_windows::BankerProgram {
 protected:
  ItemListsProgram() : BankerProgram(177) {}
};

TEST_F(ItemListsProgram, AListMadeWithPlusPicksItsBreadFromTheBankersStorage) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoStorage storage(world, server, 192, 192);
  ASSERT_TRUE(start_and_log_in(server, "Lister"));

  screenshot s = touch_banker(server);
  ASSERT_TRUE(storage_shown);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  // Food (the second category row) teaches where the bread lies; then Weapons goes on show.
  ASSERT_TRUE(s.bounds(store_left, store_top, 120, 120, text_white, &x0, &y0, &x1, &y1)) << "no categories; see " << dir;
  const int weapons_x = x0 + 10, weapons_y = y0 + 5;
  int fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
  for (int y = y0 + 4; y < y0 + 60 && !fy0; ++y)
    if (s.count(store_left, y, 120, 1, text_white) == 0)
      s.bounds(store_left, y + 1, 120, 40, text_white, &fx0, &fy0, &fx1, &fy1);
  ASSERT_GT(fy0, y0) << "no second category; see " << dir;
  click_at(fx0 + 10, fy0 + 4);
  auto food = server.wait_for(LIST_STORAGE_CATEGORY, 10000);
  ASSERT_TRUE(food) << "no LIST_STORAGE_CATEGORY for Food; see " << dir;
  EXPECT_EQ(food->payload, (std::vector<uint8_t>{1}));
  capture_after_two_frames();
  click_at(weapons_x, weapons_y);
  auto weapons = server.wait_for(LIST_STORAGE_CATEGORY, 10000);
  ASSERT_TRUE(weapons) << "no LIST_STORAGE_CATEGORY for Weapons; see " << dir;
  EXPECT_EQ(weapons->payload, (std::vector<uint8_t>{0}));
  capture_after_two_frames();

  // "Itm Lst", then "+" right of the grid, half a cell below its top.
  click_at(inv_left + ITM_LST_X, inv_top + ITM_LST_Y);
  const int lists_left = inv_left + INVENTORY_WIDTH + 5;
  auto lists_open = [&](const screenshot& s) { return s.count(lists_left, inv_top, 6 * CELL, 3 * CELL, tan) > 100; };
  move_to(400, 580);
  s = capture_when(lists_open);
  keep("lists_open.png");
  ASSERT_TRUE(lists_open(s)) << "no Item lists grid beside the inventory; see " << dir;
  click_at(lists_left + 6 * CELL + 3 + 10, inv_top + 3 * CELL / 2);
  capture_after_two_frames();
  type("supplies");
  key("Return");
  // The list holds what you carry in slot order: the coins, then the bread.
  auto list_made = [&](const screenshot& s) { return s.count(lists_left, inv_top + 3 * CELL, 150, 30, text_white) > 20; };
  s = capture_when(list_made);
  keep("list_made.png");
  ASSERT_TRUE(list_made(s)) << "no list name under the grid; see " << dir;
  click_at(lists_left + CELL + CELL / 2, inv_top + CELL / 2);
  auto picked = server.wait_for(LIST_STORAGE_CATEGORY, 10000);
  capture_after_two_frames();
  keep("picked.png");
  ASSERT_TRUE(picked) << "the pick asked for no category; see " << dir;
  EXPECT_EQ(picked->payload, (std::vector<uint8_t>{1}));

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
