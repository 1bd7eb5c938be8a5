// The real client against the demo world on a private X server: the minimap opens at start
// where the saved client state puts it, with the compass ring at the disc's edge and your
// point at its centre; "#demo minimap" pins a server mark behind the square's north-west house
// with a mine beside it, whose point shows; a click on the mark in the minimap plans a path
// round the house, and the client's WALK_TO_TILE targets, each a walkable cell, bring you
// there although the world refuses the straight way through the house.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_ground.h"
#include "test_server/demo_minimap.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The minimap's content corner, its view's side at the default scale 0.7 and radius in cells.
constexpr int MAP_X = 20, MAP_Y = 60;
constexpr int SIDE = 179;
constexpr float CELL = SIDE / 96.0f;  // pixels a cell at the view radius of 48 cells

bool yourself_green(int r, int g, int b) { return g > 200 && r < 60 && b < 60; }
bool compass_bronze(int r, int g, int b) { return r > 120 && r - g > 25 && g - b > 25 && b < 110; }
bool mine_green(int r, int g, int b) { return std::abs(r - 38) < 25 && std::abs(g - 166) < 25 && std::abs(b - 115) < 25; }

class MinimapProgram : public DemoClientProgram {
 protected:
  MinimapProgram() : DemoClientProgram(720) {}
};

TEST_F(MinimapProgram, AClickOnTheMinimapWalksRoundTheHouseToTheMark) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.ground_map = bundle_data_dir() + "maps/demo.ovm";
  options.step_ms = 100;
  test_server::DemoWorld world(server, options);
  test_server::add_minimap_demo(world, options.map);
  test_server::DemoGround ground;
  std::string error;
  ASSERT_TRUE(ground.load(options.ground_map, &error)) << error;
  write_file(dir + "/home/.local/share/Orvane/demo/client_state.json",
             "{\"login\":{\"have_language\":true,\"rules_accepted\":true},"
             "\"minimap_window\":{\"pos_x\":" + std::to_string(MAP_X) + ",\"pos_y\":" + std::to_string(MAP_Y) +
                 ",\"open_on_start\":true}}\n");
  ASSERT_TRUE(start_and_log_in(server, "Pathfinder", {"--always_pathfinding=1", "--rotate_minimap=0"}));

  // Your point in the middle of the disc; the title strip above it is a few pixels high.
  const int near_x = MAP_X + SIDE / 2 - 20, near_y = MAP_Y + SIDE / 2 - 10, near_size = 60;
  screenshot s = capture_when([&](const screenshot& s) { return s.count(near_x, near_y, near_size, near_size, yourself_green) > 20; });
  int x0, y0, x1, y1;
  ASSERT_TRUE(s.bounds(near_x, near_y, near_size, near_size, yourself_green, &x0, &y0, &x1, &y1)) << "your point";
  const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  EXPECT_NEAR(cx, MAP_X + SIDE / 2, 3) << "your point at the centre";
  // The compass ring lies along the disc's edge: at its top and its left, not at its corners.
  EXPECT_GT(s.count(cx - 6, cy - SIDE / 2, 12, 6, compass_bronze), 3) << "the ring at the top";
  EXPECT_GT(s.count(cx - SIDE / 2, cy - 6, 6, 12, compass_bronze), 3) << "the ring at the left";
  EXPECT_EQ(s.count(cx - SIDE / 2, cy - SIDE / 2, 12, 12, compass_bronze), 0) << "outside the disc";

  // The mark and a mine behind the house: the mine's point shows beside the mark.
  move_to(500, 300);
  type("'#demo minimap'");
  key("Return");
  const int mine_x = cx + static_cast<int>((test_server::MINIMAP_MINE_X - options.start_x) * CELL);
  const int mine_y = cy - static_cast<int>((test_server::MINIMAP_MINE_Y - options.start_y) * CELL);
  s = capture_when([&](const screenshot& s) { return s.count(mine_x - 5, mine_y - 5, 11, 11, mine_green) > 6; });
  EXPECT_GT(s.count(mine_x - 5, mine_y - 5, 11, 11, mine_green), 6) << "the mine's point";

  // A click on the mark: the client plans round the house and sends the legs of the walk.
  const int mark_x = cx + static_cast<int>((test_server::MINIMAP_MARK_X - options.start_x + 0.5f) * CELL);
  const int mark_y = cy - static_cast<int>((test_server::MINIMAP_MARK_Y - options.start_y + 0.5f) * CELL);
  click_at(mark_x, mark_y);
  std::vector<std::pair<int, int>> legs;
  auto at_mark = [&] {
    int x = 0, y = 0;
    world.your_cell(&x, &y);
    return std::abs(x - test_server::MINIMAP_MARK_X) <= 1 && std::abs(y - test_server::MINIMAP_MARK_Y) <= 1;
  };
  for (int i = 0; i < 600 && !at_mark(); ++i) {
    if (auto walk = server.wait_for(1, 100)) {
      ASSERT_EQ(walk->payload.size(), 4u);
      legs.emplace_back(walk->payload[0] | walk->payload[1] << 8, walk->payload[2] | walk->payload[3] << 8);
    }
  }
  ASSERT_TRUE(at_mark()) << "arrived by the mark after " << legs.size() << " legs";
  EXPECT_GE(legs.size(), 2u) << "a walk in several legs";
  for (const auto& leg : legs) EXPECT_TRUE(ground.walkable(leg.first, leg.second)) << leg.first << "," << leg.second;
}

}  // namespace
