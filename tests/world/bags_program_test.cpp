// The real client against the demo world's bags and mines on a private X server: the bag two
// cells east of your start lies on the square; you walk up to it, and a click on it opens the
// "Bag" window (placed by the saved client state) whose grid
// shows the three items' pictures (coins, herbs, a flask) with their quantities; a click on
// the coins takes one, "Get All" takes the rest, and the bag vanishes from the square with
// its window. "#demo lake" walks you to the lake, where the two mines stand on the grass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_bags.h"
#include "test_server/demo_lake.h"
#include "test_server/demo_mines.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

constexpr int CLIENT_W = 800, CLIENT_H = 600;
// The 3D view left of and above the HUD's strips.
constexpr int VIEW_W = CLIENT_W - 64;
constexpr int VIEW_H = CLIENT_H - 49;
// Where the "Bag" window's content begins; at scale 1 its cells are 33 pixels inside a border
// of 2, five to a row with the get-all cell right of them, ten rows high.
constexpr int WINDOW_X = 20, WINDOW_Y = 190;
constexpr int BORDER = 2, CELL = 33;
constexpr int WINDOW_W = 6 * CELL + BORDER, WINDOW_H = 10 * CELL + 2 * BORDER;
// The middle of a cell of the grid (the get-all cell is column 5 of row 0).
int cell_x(int column) { return WINDOW_X + BORDER + column * CELL + CELL / 2; }
int cell_y(int row) { return WINDOW_Y + BORDER + row * CELL + CELL / 2; }

// The bag's coarse cloth: a warm tan, well apart from the square's grey-beige paving.
bool cloth(int r, int g, int b) { return r > 110 && r - g > 18 && g - b > 28 && b < 130; }
// The square's paving, and your townsman's blue tunic.
bool paving(int r, int g, int b) { return r > 90 && r >= g && g >= b && r - b > 12 && r - b < 70; }
bool tunic(int r, int g, int b) { return b > 120 && b > r + 60 && b > g + 30; }
// The mines' riveted iron: dark bluish grey.
bool iron(int r, int g, int b) { return r < 110 && r > 40 && b >= r && b - r < 20 && std::abs(g - r) < 10; }
// The item pictures: the gold coins' yellow, the herbs' green, the flask's blue.
bool gold(int r, int g, int b) { return r > 200 && g > 160 && b < 90; }
bool herb_green(int r, int g, int b) { return g > 110 && g > r + 40 && g > b + 40; }
bool flask_blue(int r, int, int b) { return b > 150 && b > r + 40; }
// The window's quantities and labels: the UI text colour (0.77, 0.57, 0.39).
bool label_brown(int r, int g, int b) { return r > 150 && r - g > 30 && g - b > 25 && b > 50; }

struct box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, n = 0;
  int mid_x() const { return (x0 + x1) / 2; }
  int mid_y() const { return (y0 + y1) / 2; }
};
// The box round the matching pixels of a region outside the one to skip.
box find(const screenshot& s, int x, int y, int w, int h, bool (*match)(int, int, int), int sx = 0, int sy = 0,
         int sw = 0, int sh = 0) {
  box b;
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px) {
      if (px >= sx && px < sx + sw && py >= sy && py < sy + sh) continue;
      if (s.count(px, py, 1, 1, match) == 0) continue;
      b.x0 = std::min(b.x0, px);
      b.y0 = std::min(b.y0, py);
      b.x1 = std::max(b.x1, px);
      b.y1 = std::max(b.y1, py);
      ++b.n;
    }
  return b;
}

class BagsProgram : public DemoClientProgram {
 protected:
  BagsProgram() : DemoClientProgram(660) {}
};

TEST_F(BagsProgram, TheBagIsOpenedEmptiedAndGoesAndTheMinesStandByTheLake) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoBags bags(world, server);
  test_server::DemoMines mines(world, server);
  test_server::add_lake_walk(world);
  // The "Bag" window was left at the left edge of the view in an earlier run.
  write_file(dir + "/home/.local/share/Orvane/demo/client_state.json",
             "{\"login\":{\"have_language\":true,\"rules_accepted\":true},"
             "\"bags_window\":{\"pos_x\":" + std::to_string(WINDOW_X) + ",\"pos_y\":" + std::to_string(WINDOW_Y) +
                 "}}\n");
  // The inventory window, which a bag's contents open beside it by default, stays shut here so
  // that it never covers the bag's grid.
  ASSERT_TRUE(start_and_log_in(server, "Finder", {"--item_window_on_drop=0"}));

  // The bag two cells east of you lies a little right of and below your feet in the middle
  // of the view.
  const int mid_x = VIEW_W / 2, mid_y = VIEW_H / 2;
  const int you_x = mid_x - 40, you_y = mid_y - 120, you_w = 80, you_h = 220;
  const int bag_x = mid_x + 25, bag_y = mid_y - 30, bag_w = 130, bag_h = 120;
  auto bag_on_screen = [&](const screenshot& s) { return find(s, bag_x, bag_y, bag_w, bag_h, cloth).n > 30; };
  // The game view first: the paving round you, and you in the middle.
  screenshot s = capture_when([&](const screenshot& s) {
    return s.count(mid_x - 150, mid_y - 100, 300, 200, paving) > 20000 && s.count(you_x, you_y, you_w, you_h, tunic) > 200;
  });
  s = capture_when(bag_on_screen);
  const box bag = find(s, bag_x, bag_y, bag_w, bag_h, cloth);
  ASSERT_GT(bag.n, 30) << "the bag by your start";

  // You walk up to it: a click on the ground right of the bag, and the world walks you there.
  click_at(bag.mid_x() + 60, bag.y1);
  auto walk = server.wait_for(1, 10000);
  ASSERT_TRUE(walk) << "no WALK_TO_TILE";
  ASSERT_EQ(walk->payload.size(), 4u);
  const int wx = walk->payload[0] | walk->payload[1] << 8, wy = walk->payload[2] | walk->payload[3] << 8;
  auto arrived = [&] {
    int x = 0, y = 0;
    world.your_cell(&x, &y);
    return x == wx && y == wy;
  };
  for (int i = 0; i < 200 && !arrived(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(arrived()) << "the walk to the bag";
  const test_server::DemoWorld::Options places;
  EXPECT_LE(std::abs(wx - places.start_x - test_server::DemoBags::BAG_DX) + std::abs(wy - places.start_y), 3)
      << "a cell by the bag";
  // The camera follows you: the bag now lies left of your feet.
  const int near_x = mid_x - 170, near_y = mid_y - 20, near_w = 140, near_h = 130;
  // Read back until the view stands still: the camera glides after you for a moment. The
  // pictures compared lie two of the client's frames apart (a slow client can show one frame
  // to two reads in a row).
  box near_bag, before;
  for (int read = 0; read < 60; ++read) {
    s = capture_after_two_frames();
    before = near_bag;
    near_bag = find(s, near_x, near_y, near_w, near_h, cloth);
    if (near_bag.n > 30 && near_bag.x0 == before.x0 && near_bag.y0 == before.y0 && near_bag.n == before.n) break;
  }
  ASSERT_GT(near_bag.n, 30) << "the bag beside you";

  // A click on it opens it: the window with the items' pictures and quantities. The client
  // knows what lies under the pointer from a frame drawn with the pointer there, and shows
  // its picking pointer from that frame on: the click waits for that pointer, told by its hot
  // spot, the only one at (2, 15). A mere change of pointer is not enough: the frame between
  // can show the walking pointer, and a click then walks you.
  move_to(near_bag.mid_x(), near_bag.mid_y());
  capture_after_two_frames();
  for (int i = 0; i < 200 && !x.pointer_hot_spot_is(2, 15); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(x.pointer_hot_spot_is(2, 15)) << "the picking pointer over the bag";
  x.xdotool("click 1");
  auto open = server.wait_for(25, 10000);
  ASSERT_TRUE(open) << "no OPEN_GROUND_BAG";
  EXPECT_EQ(open->payload, std::vector<uint8_t>{0});
  // The window at its remembered place: the three pictures in the first row's cells.
  auto in_cell = [&](const screenshot& s, int column, bool (*match)(int, int, int)) {
    return s.count(cell_x(column) - CELL / 2, cell_y(0) - CELL / 2, CELL, CELL, match);
  };
  s = capture_when([&](const screenshot& s) { return in_cell(s, 0, gold) > 60 && in_cell(s, 1, herb_green) > 30; });
  EXPECT_GT(in_cell(s, 0, gold), 60) << "the coins' picture";
  EXPECT_GT(in_cell(s, 1, herb_green), 30) << "the herbs' picture";
  EXPECT_GT(in_cell(s, 2, flask_blue), 20) << "the flask's picture";
  EXPECT_EQ(s.count(cell_x(3) - CELL / 2 + 2, cell_y(0) - CELL / 2 + 2, CELL - 4, CELL - 4, gold), 0) << "an empty cell";
  // The quantities: "50" at the bottom edge of the coins' cell, "7" at the top edge of the
  // herbs' cell, in the window's text colour; and the get-all label in its cell.
  const int text_h = 12;
  EXPECT_GT(s.count(cell_x(0) - CELL / 2, cell_y(0) + CELL / 2 - text_h, CELL, text_h, label_brown), 5) << "50";
  EXPECT_GT(s.count(cell_x(1) - CELL / 2, cell_y(0) - CELL / 2, CELL, text_h, label_brown), 2) << "7";
  EXPECT_GT(in_cell(s, 5, label_brown), 10) << "Get All";

  // The coins' cell: one taken with the selected quantity 1; the quantity under the picture
  // changes once the world's answer is in.
  auto quantity_text = [&](const screenshot& s) {
    std::vector<bool> on;
    for (int y = cell_y(0) + CELL / 2 - text_h; y < cell_y(0) + CELL / 2; ++y)
      for (int x = cell_x(0) - CELL / 2; x < cell_x(0) + CELL / 2; ++x) on.push_back(s.count(x, y, 1, 1, label_brown) > 0);
    return on;
  };
  const std::vector<bool> fifty = quantity_text(s);
  click_at(cell_x(0), cell_y(0));
  auto take = server.wait_for(23, 10000);
  ASSERT_TRUE(take) << "no TAKE_GROUND_ITEM";
  EXPECT_EQ(take->payload, (std::vector<uint8_t>{0, 1, 0, 0, 0}));
  s = capture_when([&](const screenshot& s) { return quantity_text(s) != fifty; });
  ASSERT_NE(quantity_text(s), fifty) << "50 became 49";

  // "Get All" takes the rest, one request a slot; the click goes to the cell's lower left,
  // clear of the close box in the window's top right corner.
  click_at(cell_x(5) - 8, cell_y(0) + 8);
  for (const std::vector<uint8_t>& expected :
       {std::vector<uint8_t>{0, 49, 0, 0, 0}, std::vector<uint8_t>{1, 7, 0, 0, 0}, std::vector<uint8_t>{2, 1, 0, 0, 0}}) {
    auto each = server.wait_for(23, 10000);
    ASSERT_TRUE(each) << "a TAKE_GROUND_ITEM of Get All missing";
    EXPECT_EQ(each->payload, expected);
  }
  // The bag goes from the square, and its window with it.
  s = capture_when([&](const screenshot& s) {
    return find(s, near_x, near_y, near_w, near_h, cloth).n < 5 &&
           s.count(WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H, gold) == 0;
  });
  EXPECT_LT(find(s, near_x, near_y, near_w, near_h, cloth).n, 5) << "the bag is gone";
  EXPECT_EQ(s.count(WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H, gold), 0) << "its window closed";
  EXPECT_TRUE(bags.bag_ids().empty());

  // At the lake the mines stand on the grass left and right of you.
  move_to(mid_x, mid_y);
  type("'#demo lake'");
  key("Return");
  auto at_shore = [&] {
    int x = 0, y = 0;
    world.your_cell(&x, &y);
    return x == test_server::LAKE_SHORE_X && y == test_server::LAKE_SHORE_Y;
  };
  for (int i = 0; i < 600 && !at_shore(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(at_shore()) << "the walk to the lake";
  s = capture_when([&](const screenshot& s) {
    return find(s, 0, 0, mid_x, VIEW_H, iron, you_x, you_y, you_w, you_h).n > 100 &&
           find(s, mid_x, 0, VIEW_W - mid_x, VIEW_H, iron, you_x, you_y, you_w, you_h).n > 100;
  });
  const box left = find(s, 0, 0, mid_x, VIEW_H, iron, you_x, you_y, you_w, you_h);
  const box right = find(s, mid_x, 0, VIEW_W - mid_x, VIEW_H, iron, you_x, you_y, you_w, you_h);
  EXPECT_GT(left.n, 100) << "the mine left of you";
  EXPECT_GT(right.n, 100) << "the mine right of you";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
