// The real client in the demo world on a private X server, driven by real clicks: touching the
// banker opens "Storage" on the right beside "Inventory" on the left, a click on the first
// category shows its weapons in the grid, and the sword dragged onto the inventory is
// withdrawn (the world hears WITHDRAW_FROM_STORAGE and the sword shows in the backpack). The
// screenshots of each step are kept.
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

// An NPC's name over its head in light blue.
bool npc_blue(int r, int g, int b) { return r < 150 && g > 150 && b > 200; }
// The item windows' frame.
bool text_white(int r, int g, int b) { return r > 230 && g > 230 && b > 230; }
// The sword's blade and the axe's head: bluish light grey (not the white of text).
bool steel(int r, int g, int b) { return r > 170 && r < 225 && b > r + 8 && b < r + 30 && g >= r; }

class StorageProgram : public DemoClientProgram {
 protected:
  StorageProgram() : DemoClientProgram(171) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }

  // The left edge and the row under the title bar of a window's frame within [from, to) of
  // the screen's width: the lowest row of the first long run of the frame's tan.
  static bool find_window(const screenshot& s, int from, int to, int* left, int* top) {
    return item_windows::find_title_bar(s, from, to, 200, left, top);
  }
};

TEST_F(StorageProgram, TouchingTheBankerOpensStorageWhoseSwordIsWithdrawnByADrag) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoStorage storage(world, server, 192, 192);
  ASSERT_TRUE(start_and_log_in(server, "Saver"));

  // The banker stands a little behind you and to the right; the guard's name is higher up
  // and further right.
  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  const int mid_x = view_w / 2, mid_y = view_h / 2;
  move_to(600, 20);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto banker_named = [&](const screenshot& s) {
    return s.bounds(mid_x - 80, 40, 230, mid_y - 120, npc_blue, &x0, &y0, &x1, &y1);
  };
  screenshot s = capture_when(banker_named);
  keep("arrived.png");
  ASSERT_TRUE(banker_named(s)) << "no banker's name behind you; see " << dir;

  // His body under his name: the pointer rests there a moment for the picking, then touches.
  const int body_x = (x0 + x1) / 2, body_y = y1 + 60;
  move_to(body_x, body_y);
  capture();
  capture();
  click_at(body_x, body_y);
  auto touch = server.wait_for(40, 10000);
  ASSERT_TRUE(touch) << "no INTERACT_WITH_ACTOR; see " << dir;
  EXPECT_EQ(touch->payload, (std::vector<uint8_t>{test_server::DemoStorage::BANKER_ID, 0, 0, 0}));

  // "Storage" on the right half, "Inventory" on the left.
  int store_left = 0, store_top = 0, inv_left = 0, inv_top = 0;
  auto both_open = [&](const screenshot& s) {
    return find_window(s, WIDTH / 2, WIDTH, &store_left, &store_top) && find_window(s, 0, WIDTH / 2, &inv_left, &inv_top);
  };
  move_to(400, 580);
  s = capture_when(both_open);
  keep("storage_open.png");
  ASSERT_TRUE(both_open(s)) << "Storage and Inventory are not both open; see " << dir;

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
