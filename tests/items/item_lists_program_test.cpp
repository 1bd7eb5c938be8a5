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

#include "items/item_window_finder.h"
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

bool npc_blue(int r, int g, int b) { return r < 150 && g > 150 && b > 200; }
bool text_white(int r, int g, int b) { return r > 230 && g > 230 && b > 230; }
// The grid lines and "+" of the item lists.
bool tan(int r, int g, int b) { return r > 180 && r < 210 && g > 130 && g < 160 && b > 85 && b < 115; }

class ItemListsProgram : public DemoClientProgram {
 protected:
  ItemListsProgram() : DemoClientProgram(177) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }
};

TEST_F(ItemListsProgram, AListMadeWithPlusPicksItsBreadFromTheBankersStorage) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoStorage storage(world, server, 192, 192);
  ASSERT_TRUE(start_and_log_in(server, "Lister"));

  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  const int mid_x = view_w / 2, mid_y = view_h / 2;
  move_to(600, 20);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto banker_named = [&](const screenshot& s) {
    return s.bounds(mid_x - 80, 40, 230, mid_y - 120, npc_blue, &x0, &y0, &x1, &y1);
  };
  screenshot s = capture_when(banker_named);
  ASSERT_TRUE(banker_named(s)) << "no banker's name behind you; see " << dir;
  const int body_x = (x0 + x1) / 2, body_y = y1 + 60;
  move_to(body_x, body_y);
  capture();
  capture();
  click_at(body_x, body_y);
  ASSERT_TRUE(server.wait_for(40, 10000)) << "no INTERACT_WITH_ACTOR; see " << dir;

  int store_left = 0, store_top = 0, inv_left = 0, inv_top = 0;
  auto both_open = [&](const screenshot& s) {
    return item_windows::find_title_bar(s, WIDTH / 2, WIDTH, 200, &store_left, &store_top) &&
           item_windows::find_title_bar(s, 0, WIDTH / 2, 200, &inv_left, &inv_top);
  };
  move_to(400, 580);
  s = capture_when(both_open);
  keep("storage_open.png");
  ASSERT_TRUE(both_open(s)) << "Storage and Inventory are not both open; see " << dir;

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
  capture();
  click_at(weapons_x, weapons_y);
  auto weapons = server.wait_for(LIST_STORAGE_CATEGORY, 10000);
  ASSERT_TRUE(weapons) << "no LIST_STORAGE_CATEGORY for Weapons; see " << dir;
  EXPECT_EQ(weapons->payload, (std::vector<uint8_t>{0}));
  capture();

  // "Itm Lst", then "+" right of the grid, half a cell below its top.
  click_at(inv_left + ITM_LST_X, inv_top + ITM_LST_Y);
  const int lists_left = inv_left + INVENTORY_WIDTH + 5;
  auto lists_open = [&](const screenshot& s) { return s.count(lists_left, inv_top, 6 * CELL, 3 * CELL, tan) > 100; };
  move_to(400, 580);
  s = capture_when(lists_open);
  keep("lists_open.png");
  ASSERT_TRUE(lists_open(s)) << "no Item lists grid beside the inventory; see " << dir;
  click_at(lists_left + 6 * CELL + 3 + 10, inv_top + 3 * CELL / 2);
  capture();
  type("supplies");
  key("Return");
  // The list holds what you carry in slot order: the coins, then the bread.
  auto list_made = [&](const screenshot& s) { return s.count(lists_left, inv_top + 3 * CELL, 150, 30, text_white) > 20; };
  s = capture_when(list_made);
  keep("list_made.png");
  ASSERT_TRUE(list_made(s)) << "no list name under the grid; see " << dir;
  click_at(lists_left + CELL + CELL / 2, inv_top + CELL / 2);
  auto picked = server.wait_for(LIST_STORAGE_CATEGORY, 10000);
  capture();
  keep("picked.png");
  ASSERT_TRUE(picked) << "the pick asked for no category; see " << dir;
  EXPECT_EQ(picked->payload, (std::vector<uint8_t>{1}));

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
