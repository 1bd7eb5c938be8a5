// The real client in the demo world on a private X server, driven by real clicks: touching the
// banker opens "Storage" on the right beside "Inventory" on the left, a click on the first
// category shows its weapons in the grid, and the sword dragged onto the inventory is
// withdrawn (the world hears WITHDRAW_FROM_STORAGE and the sword shows in the backpack). The
// screenshots of each step are kept.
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

// The item windows' frame.
bool text_white(int r, int g, int b) { return r > 230 && g > 230 && b > 230; }
// The sword's blade and the axe's head: bluish light grey (not the white of text).
bool steel(int r, int g, int b) { return r > 170 && r < 225 && b > r + 8 && b < r + 30 && g >= r; }

class StorageProgram : public item_windows::BankerProgram {
 protected:
  StorageProgram() : BankerProgram(171) {}
};

TEST_F(StorageProgram, TouchingTheBankerOpensStorageWhoseSwordIsWithdrawnByADrag) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoStorage storage(world, server, 192, 192);
  ASSERT_TRUE(start_and_log_in(server, "Saver"));

  screenshot s = touch_banker(server);
  ASSERT_TRUE(storage_shown);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  // The first category row (Weapons), the topmost white text of the list: the sword and the
  // axe show in the grid.
  ASSERT_TRUE(s.bounds(store_left, store_top, 120, 120, text_white, &x0, &y0, &x1, &y1)) << "no categories; see " << dir;
  click_at(x0 + 10, y0 + 5);
  auto listed = server.wait_for(44, 10000);
  ASSERT_TRUE(listed) << "no LIST_STORAGE_CATEGORY; see " << dir;
  EXPECT_EQ(listed->payload, (std::vector<uint8_t>{0}));
  move_to(400, 580);
  auto weapons_shown = [&](const screenshot& s) {
    return s.bounds(store_left, store_top, WIDTH - store_left, 200, steel, &x0, &y0, &x1, &y1) &&
           s.count(store_left, store_top, WIDTH - store_left, 200, steel) > 60;
  };
  s = capture_when(weapons_shown);
  keep("weapons.png");
  ASSERT_TRUE(weapons_shown(s)) << "no weapons in the grid; see " << dir;

  // The sword (the first cell, the leftmost steel) dragged onto an empty backpack cell.
  constexpr int CELL = 33;
  click_at(x0 + 6, (y0 + y1) / 2);
  click_at(inv_left + 2 * CELL + CELL / 2, inv_top + 3 * CELL + CELL / 2);
  auto withdrawn = server.wait_for(46, 10000);
  ASSERT_TRUE(withdrawn) << "no WITHDRAW_FROM_STORAGE; see " << dir;
  const uint8_t sword = static_cast<uint8_t>(test_server::DemoStorage::storage_id_of(demo_items::SWORD));
  EXPECT_EQ(withdrawn->payload, (std::vector<uint8_t>{sword, 0, 1, 0, 0, 0}));
  // The world puts it into the first free slot, 6.
  move_to(400, 580);
  auto in_backpack = [&](const screenshot& s) { return s.count(inv_left, inv_top + CELL, 6 * CELL, CELL, steel) > 20; };
  s = capture_when(in_backpack);
  keep("withdrawn.png");
  EXPECT_TRUE(in_backpack(s)) << "the sword is not in the backpack; see " << dir;
  EXPECT_EQ(storage.stored(demo_items::SWORD), 0u);

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
