// The real client in the demo world on a private X server, driven by real clicks: the bag icon
// of the icon bar opens "Inventory" with what the log-in gave you, a dragged stack changes
// cell (and the world hears RELOCATE_INVENTORY_SLOT), and the leather cap dropped on a worn
// cell shows as a helmet on your actor's head. The screenshots of each step are kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "items/item_window_finder.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The demo items' pictures and the window's frame.
bool coin_gold(int r, int g, int b) { return r > 200 && g > 150 && b < 100; }
bool herb_green(int r, int g, int b) { return g > 100 && g > r + 40 && g > b + 40; }
bool potion_red(int r, int g, int b) { return r > 170 && g < 60 && b < 70; }
// The bronze helmet the cap becomes on your actor, lit by the noon sun.
bool bronze(int r, int g, int b) { return r > 110 && g * 100 > r * 55 && g * 100 < r * 85 && b * 100 < r * 45; }

class InventoryProgram : public DemoClientProgram {
 protected:
  InventoryProgram() : DemoClientProgram(161) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }

  // The icon bar: 32-pixel icons from the bottom left; the bag is the eighth.
  static constexpr int ICON = 32, BAG = 7;
  // At 800 x 600 the carried cells are 33 pixels.
  static constexpr int CELL = 33;

  // The window's content corner, found below its title bar: the lowest row of the widest run
  // of the frame's tan across the left half of the screen.
  static bool find_window(const screenshot& s, int* left, int* top) {
    return item_windows::find_title_bar(s, 0, WIDTH / 2, 200, left, top);
  }
  int cell_x(int slot) const { return left_ + (slot % 6) * CELL; }
  int cell_y(int slot) const { return top_ + (slot / 6) * CELL; }
  int in_cell(const screenshot& s, int slot, bool (*match)(int, int, int)) const {
    return s.count(cell_x(slot) + 2, cell_y(slot) + 2, CELL - 4, CELL - 4, match);
  }
  void click_cell(int slot) { click_at(cell_x(slot) + CELL / 2, cell_y(slot) + CELL / 2); }

  int left_ = 0, top_ = 0;
};

TEST_F(InventoryProgram, TheBagOpensTheInventoryWhereItemsMoveAndTheCapIsWorn) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  ASSERT_TRUE(start_and_log_in(server, "Packer"));

  // Your actor in the middle of the 3D view, bare-headed.
  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  const int mid_x = view_w / 2, mid_y = view_h / 2;
  const int head_x = mid_x - 40, head_y = mid_y - 100, head_w = 80, head_h = 80;
  move_to(600, 100);
  screenshot s = capture_when([](const screenshot& s) { return s.count(0, HEIGHT - ICON, ICON, ICON, [](int r, int, int b) { return b > r + 50; }) > 200; });
  const int bronze_before = s.count(head_x, head_y, head_w, head_h, bronze);

  // The bag icon opens the window with the log-in's coins, potions and herbs in cells 0, 2, 3.
  click_at(BAG * ICON + ICON / 2, HEIGHT - ICON / 2);
  auto opened = [&](const screenshot& s) {
    int left = 0, top = 0;
    if (!find_window(s, &left, &top)) return false;
    left_ = left;
    top_ = top;
    return in_cell(s, 0, coin_gold) > 100 && in_cell(s, 3, herb_green) > 40;
  };
  move_to(600, 100);
  s = capture_when(opened);
  keep("inventory_open.png");
  ASSERT_TRUE(opened(s)) << "no inventory with the log-in's items; see " << dir;
  EXPECT_GT(in_cell(s, 2, potion_red), 40) << "the potions";
  EXPECT_EQ(in_cell(s, 10, herb_green), 0);

  // The herbs dragged from cell 3 to cell 10.
  click_cell(3);
  click_cell(10);
  auto relocate = server.wait_for(20, 10000);
  ASSERT_TRUE(relocate) << "no RELOCATE_INVENTORY_SLOT";
  EXPECT_EQ(relocate->payload, (std::vector<uint8_t>{3, 10}));
  move_to(600, 100);
  auto moved = [&](const screenshot& s) { return in_cell(s, 10, herb_green) > 40 && in_cell(s, 3, herb_green) == 0; };
  s = capture_when(moved);
  keep("herbs_moved.png");
  EXPECT_TRUE(moved(s)) << "the herbs did not change cell; see " << dir;

  // The cap (cell 4) dropped on the third worn cell: the world puts it on your head.
  click_cell(4);
  const int equip_left = left_ + 6 * CELL + 5, equip_top = top_ + CELL;
  click_at(equip_left + CELL / 2, equip_top + CELL + CELL / 2);
  auto worn = server.wait_for(20, 10000);
  ASSERT_TRUE(worn) << "no RELOCATE_INVENTORY_SLOT for the cap";
  EXPECT_EQ(worn->payload, (std::vector<uint8_t>{4, 38}));
  move_to(600, 100);
  auto on_head = [&](const screenshot& s) { return s.count(head_x, head_y, head_w, head_h, bronze) > bronze_before + 40; };
  s = capture_when(on_head);
  keep("cap_worn.png");
  EXPECT_TRUE(on_head(s)) << "no helmet on your head (" << s.count(head_x, head_y, head_w, head_h, bronze) << " bronze pixels, "
                          << bronze_before << " before); see " << dir;

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
