// Far walks against the demo world over a loopback connection: the world's ground keeps a
// straight walk out of the north-west house, while the path finder, planning over the demo
// map's height map, walks you round it; every WALK_TO_TILE it sends is a walkable cell of
// its planned path, and you arrive on the clicked cell. The world's ground itself refuses
// blocked cells and steps of three height levels, and routes near walks round a wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../tools/make_demo_data/ovm_writer.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/demo_ground.h"
#include "test_server/demo_minimap.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

namespace {

using cell = std::pair<int, int>;
constexpr int YOUR_ID = 1;  // the demo world's id for you

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string demo_map_file() { return orvane_test::bundle_data_dir() + "maps/demo.ovm"; }

TEST(DemoGround, RefusesWallsAndSteepStepsAndRoutesNearWalksRoundAWall) {
  demo::map_desc m(4, 4);
  for (int y = 0; y < 24; ++y) m.cell(8, y) = 0;  // a wall across the map ...
  m.cell(8, 20) = demo::GROUND_LEVEL;             // ... with a gap near the top
  m.cell(12, 3) = demo::GROUND_LEVEL + 3;
  m.cell(13, 3) = demo::GROUND_LEVEL + 2;
  const std::string path = orvane_test::make_scratch_dir("ground") + "/walls.ovm";
  const std::vector<uint8_t> bytes = demo::encode(m);
  orvane_test::write_file(path, std::string(bytes.begin(), bytes.end()));
  test_server::DemoGround ground;
  std::string error;
  ASSERT_TRUE(ground.load(path, &error)) << error;
  struct Step {
    cell from, to;
    bool allowed;
  } steps[] = {
      {{7, 3}, {8, 3}, false},    // into the wall
      {{11, 3}, {12, 3}, false},  // three levels up
      {{14, 3}, {13, 3}, true},   // two levels up
      {{13, 4}, {13, 3}, true},
      {{10, 3}, {12, 3}, false},  // two cells at once
      {{23, 3}, {24, 3}, false},  // off the map
  };
  for (const Step& s : steps)
    EXPECT_EQ(ground.step_allowed(s.from.first, s.from.second, s.to.first, s.to.second), s.allowed)
        << s.from.first << "," << s.from.second << " -> " << s.to.first << "," << s.to.second;
  const std::vector<cell> route = ground.route(5, 10, 11, 10);
  ASSERT_FALSE(route.empty());
  EXPECT_EQ(route.back(), cell(11, 10));
  EXPECT_NE(std::find(route.begin(), route.end(), cell(8, 20)), route.end()) << "through the gap";
  EXPECT_TRUE(ground.route(5, 10, 8, 10).empty()) << "a wall cell";
  EXPECT_TRUE(ground.route(0, 0, 23, 23).empty()) << "beyond a near walk";
  EXPECT_FALSE(ground.load(path + ".missing", &error));
  orvane_test::write_file(path, std::string(bytes.begin(), bytes.begin() + 200));
  EXPECT_FALSE(ground.load(path, &error)) << "a height map cut short";
}

class FarWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> map = read_bytes(demo_map_file());
    ASSERT_GT(map.size(), 88u);
    auto get32 = [&](size_t at) { return map[at] | map[at + 1] << 8 | map[at + 2] << 16 | map[at + 3] << 24; };
    map_width = get32(4);
    map_height = get32(8);
    const size_t heights_at = static_cast<size_t>(get32(16));
    heights.assign(map.begin() + static_cast<std::ptrdiff_t>(heights_at),
                   map.begin() + static_cast<std::ptrdiff_t>(heights_at + 36u * map_width * map_height));
    height_map = heights.data();
    ASSERT_EQ(build_path_nodes(), 1);
    test_server::DemoWorld::Options options;
    options.ground_map = demo_map_file();
    options.step_ms = 10;
    ASSERT_TRUE(server.start());
    world = std::make_unique<test_server::DemoWorld>(server, options);
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    const std::string login = "Walker secret";
    std::vector<uint8_t> message = {LOGIN_REQUEST};
    message.insert(message.end(), login.begin(), login.end());
    message.push_back(0);
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
    for (int i = 0; i < 200 && !world->logged_in(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(world->logged_in());
  }
  void TearDown() override {
    cancel_walk_path();
    cleanup_tcp();
    server.stop();
    world.reset();
    free_path_nodes();
    height_map = nullptr;
    map_width = map_height = 0;
    destroy_all_actors();
  }
  // Your actor where the world has you.
  cell follow_world() {
    int x = 0, y = 0;
    world->your_cell(&x, &y);
    destroy_all_actors();
    actor_record* you = create_actor_record(YOUR_ID, 0, x * 0.5, y * 0.5, 0.0, 0.0f, 1.0f);
    you->tile_x = x;
    you->tile_y = y;
    add_actor_to_registry(you, nullptr);
    your_actor_id = YOUR_ID;
    refresh_your_actor();
    return {x, y};
  }
  // Waits until the world has you standing still, and returns where.
  cell settle() {
    cell last{-1, -1};
    for (int i = 0; i < 500; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      int x = 0, y = 0;
      world->your_cell(&x, &y);
      if (cell(x, y) == last) break;
      last = {x, y};
    }
    return follow_world();
  }

  std::vector<uint8_t> heights;
  test_server::Server server{[] {
    test_server::Server::Options o;
    o.log = nullptr;
    return o;
  }()};
  std::unique_ptr<test_server::DemoWorld> world;
};

TEST_F(FarWalk, AStraightWalkStopsAtTheHouseAndAPlannedOneGoesRoundIt) {
  const test_server::DemoWorld::Options places;
  const cell start = settle();
  ASSERT_EQ(start, cell(places.start_x, places.start_y));
  const cell behind(test_server::MINIMAP_MARK_X, test_server::MINIMAP_MARK_Y);

  // Straight on, the world stops you at the house's corner.
  world->walk_to(behind.first, behind.second);
  const cell stopped = settle();
  EXPECT_NE(stopped, behind);
  EXPECT_GT(stopped.first, behind.first + 10) << "stopped before the house";
  world->walk_to(start.first, start.second);
  ASSERT_EQ(settle(), start);

  // Planned, the walk goes round it: each tick of the walker sends a cell of the path.
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  ASSERT_EQ(plan_walk_path_to_cell(you, behind.first, behind.second), 1);
  release_actor_registry(token);
  std::vector<walk_path_cell> planned(4096);
  const int length = walk_path_cells(planned.data(), static_cast<int>(planned.size()));
  ASSERT_GT(length, 0);
  std::set<cell> path_cells;
  for (int i = 0; i < length; ++i) path_cells.insert({planned[i].x, planned[i].y});
  std::vector<cell> targets;
  for (int tick = 0; tick < 40 && walk_path_followed(); ++tick) {
    step_along_walk_path();
    flush_send_buffer();
    if (!walk_path_followed()) break;
    auto frame = server.wait_for(WALK_TO_TILE, 5000);
    ASSERT_TRUE(frame) << "no WALK_TO_TILE on tick " << tick;
    ASSERT_EQ(frame->payload.size(), 4u);
    targets.emplace_back(frame->payload[0] | frame->payload[1] << 8, frame->payload[2] | frame->payload[3] << 8);
    settle();
  }
  ASSERT_GE(targets.size(), 2u) << "a walk of several legs";
  for (const cell& t : targets) {
    EXPECT_TRUE(path_cells.count(t)) << t.first << "," << t.second << " off the planned path";
    EXPECT_EQ(cell_is_walkable(t.first, t.second), 1) << t.first << "," << t.second;
  }
  // A leg lands up to two cells short of the path's end, as the walker's random choice has it,
  // and a walk within a cell of its goal has arrived: the last leg and where you stop lie
  // within a cell of the spot behind the house.
  const auto near_behind = [&](const cell& c) {
    return std::abs(c.first - behind.first) <= 1 && std::abs(c.second - behind.second) <= 1;
  };
  EXPECT_TRUE(near_behind(targets.back())) << targets.back().first << "," << targets.back().second;
  const cell arrived = settle();
  EXPECT_TRUE(near_behind(arrived)) << "arrived behind the house: " << arrived.first << "," << arrived.second;
  EXPECT_EQ(walk_path_followed(), 0) << "the walk ended there";
}

TEST_F(FarWalk, AFarClickInTheViewPlansAndSendsNoStraightWalk) {
  settle();
  always_pathfinding = 1;
  int x = test_server::MINIMAP_MARK_X, y = test_server::MINIMAP_MARK_Y;
  EXPECT_EQ(walk_to_tile(&x, &y, 1), 1);
  always_pathfinding = 0;
  EXPECT_EQ(walk_path_followed(), 1);
  EXPECT_EQ(cell(path_destination.x, path_destination.y), cell(test_server::MINIMAP_MARK_X, test_server::MINIMAP_MARK_Y));
  int first_x = 0, first_y = 0;
  ASSERT_EQ(walk_path_first_step(&first_x, &first_y), 1);
  EXPECT_EQ(cell(x, y), cell(first_x, first_y)) << "the click's cell became the walk's first step";
  flush_send_buffer();
  EXPECT_FALSE(server.wait_for(WALK_TO_TILE, 300)) << "the walker sends the legs, not the click";
}

}  // namespace
