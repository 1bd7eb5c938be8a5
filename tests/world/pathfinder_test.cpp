// The path finder on small height maps made here: which steps a search takes and refuses,
// the search round a target that is not walkable, the costs kept within 16 bits on a long
// map, and the walker's WALK_TO_TILE targets as the test server receives them; and the
// walker's loop check of your recent cells.
#include "world/pathfinder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "net/connection.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/test_server.h"
#include "world/tile_map.h"

namespace {

constexpr uint8_t GROUND = 11;
constexpr int YOUR_ID = 9;

int random_value = 0;
int fixed_random() { return random_value; }

using cell = std::pair<int, int>;

class PathFinder : public ::testing::Test {
 protected:
  void SetUp() override {
    random_value = 0;
    pathfinder_random = fixed_random;
    pf_search_destination_area = 1;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
  }
  void TearDown() override {
    cancel_walk_path();
    free_path_nodes();
    height_map = nullptr;
    map_width = map_height = 0;
    destroy_all_actors();
    cleanup_tcp();
    pathfinder_random = saved_random;
    pf_search_destination_area = 1;
  }

  // A flat map of that many tiles, every cell at `GROUND`.
  void make_map(int tiles_x, int tiles_y) {
    heights.assign(static_cast<size_t>(36) * tiles_x * tiles_y, GROUND);
    height_map = heights.data();
    map_width = tiles_x;
    map_height = tiles_y;
  }
  uint8_t& at(int x, int y) { return heights[static_cast<size_t>(y) * 6 * map_width + x]; }
  void build() { ASSERT_EQ(build_path_nodes(), 1); }

  static actor_record* stand_at(int x, int y) {
    destroy_all_actors();
    actor_record* you = create_actor_record(YOUR_ID, 0, x * 0.5, y * 0.5, 0.0, 0.0f, 1.0f);
    you->tile_x = x;
    you->tile_y = y;
    add_actor_to_registry(you, nullptr);
    your_actor_id = YOUR_ID;
    refresh_your_actor();
    return you;
  }
  // Plans from (x0, y0) to (x1, y1) as a click does, under the registry lock.
  int plan(int x0, int y0, int x1, int y1) {
    stand_at(x0, y0);
    actor_record* you = nullptr;
    actor_registry_token token = acquire_registry_your_actor(&you);
    const int found = plan_walk_path_to_cell(you, x1, y1);
    release_actor_registry(token);
    return found;
  }
  static std::vector<cell> path() {
    std::vector<walk_path_cell> cells(100000);
    const int n = walk_path_cells(cells.data(), static_cast<int>(cells.size()));
    std::vector<cell> out;
    for (int i = 0; i < n && i < static_cast<int>(cells.size()); ++i) out.emplace_back(cells[i].x, cells[i].y);
    return out;
  }

  // The WALK_TO_TILE targets the client sent since the last call; a marker line ends them.
  std::vector<cell> walks() {
    const std::string mark = "#mark " + std::to_string(++marks);
    std::vector<uint8_t> line = {RAW_TEXT};
    line.insert(line.end(), mark.begin(), mark.end());
    send_message_buffer(line.data(), static_cast<int>(line.size()));
    flush_send_buffer();
    std::vector<cell> frames;
    for (;;) {
      auto frame = server.next_frame(5000);
      if (!frame) {
        ADD_FAILURE() << "the marker never came";
        break;
      }
      if (frame->type == RAW_TEXT && std::string(frame->payload.begin(), frame->payload.end()) == mark) break;
      if (frame->type == WALK_TO_TILE && frame->payload.size() == 4)
        frames.emplace_back(frame->payload[0] | frame->payload[1] << 8, frame->payload[2] | frame->payload[3] << 8);
    }
    return frames;
  }

  std::vector<uint8_t> heights;
  int (*saved_random)() = pathfinder_random;
  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
  int marks = 0;
};

TEST_F(PathFinder, AStepClimbsOrDropsTwoHeightLevelsButNotThree) {
  struct Case {
    int ridge;  // height byte of the ridge across the map
    int found;
  } cases[] = {{GROUND + 2, 1}, {GROUND - 2, 1}, {GROUND + 3, 0}, {GROUND - 3, 0}};
  for (const Case& c : cases) {
    make_map(3, 1);
    for (int y = 0; y < 6; ++y) at(8, y) = static_cast<uint8_t>(c.ridge);
    build();
    EXPECT_EQ(plan(2, 3, 15, 3), c.found) << "ridge at " << c.ridge;
    if (c.found) {
      const std::vector<cell> p = path();
      ASSERT_FALSE(p.empty());
      EXPECT_EQ(p.front(), cell(2, 3));
      EXPECT_EQ(p.back(), cell(15, 3));
    }
  }
}

TEST_F(PathFinder, APathGoesRoundABlockAndNeverThroughIt) {
  make_map(4, 4);
  for (int y = 4; y < 20; ++y)
    for (int x = 10; x < 14; ++x) at(x, y) = 0;
  build();
  ASSERT_EQ(plan(4, 12, 20, 12), 1);
  const std::vector<cell> p = path();
  ASSERT_GE(p.size(), 2u);
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_NE(at(p[i].first, p[i].second), 0) << "cell " << i << " is a wall";
    if (i > 0) {
      EXPECT_LE(std::abs(p[i].first - p[i - 1].first), 1);
      EXPECT_LE(std::abs(p[i].second - p[i - 1].second), 1);
    }
  }
  int first_x = 0, first_y = 0;
  ASSERT_EQ(walk_path_first_step(&first_x, &first_y), 1);
  EXPECT_EQ(cell(first_x, first_y), p[1]);
  EXPECT_EQ(path_destination.set, 1);
  EXPECT_EQ(cell(path_destination.x, path_destination.y), cell(20, 12));
}

TEST_F(PathFinder, ATargetThatIsNotWalkableIsReachedFromTheNearestRing) {
  struct Case {
    const char* what;
    int wall_half;  // blocked square of this half size round the target
    int search;     // pf_search_destination_area
    int found;
    int within;     // the goal's distance from the target
  } cases[] = {
      {"a wall cell next to open ground", 0, 1, 1, 1},
      {"the same with the area search off", 0, 0, 0, 0},
      {"a wall two cells thick", 1, 1, 1, 2},
      {"a wall three cells thick", 2, 1, 0, 0},
  };
  for (const Case& c : cases) {
    make_map(4, 4);
    const int tx = 12, ty = 12;
    for (int y = ty - c.wall_half; y <= ty + c.wall_half; ++y)
      for (int x = tx - c.wall_half; x <= tx + c.wall_half; ++x) at(x, y) = 0;
    build();
    pf_search_destination_area = c.search;
    EXPECT_EQ(plan(2, 2, tx, ty), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(std::max(std::abs(path_destination.x - tx), std::abs(path_destination.y - ty)), c.within) << c.what;
    EXPECT_NE(at(path_destination.x, path_destination.y), 0) << c.what;
  }
  pf_search_destination_area = 1;
  EXPECT_EQ(plan(2, 2, 24, 2), 0) << "a target off the map";
  EXPECT_EQ(walk_path_followed(), 0);
}

TEST_F(PathFinder, CostsPastSixteenBitsAreNotOpenedOnALongMap) {
  // 6600 cells from end to end: the straight cost to the far goal is 65000, within 16 bits.
  make_map(1100, 1);
  build();
  EXPECT_EQ(plan(2, 3, 6502, 3), 1) << "every step costing 10";
  // Each step costing 12 passes 65535 some 268 steps out: those nodes stay shut rather than
  // wrapping round to cheap ones, and the search gives up.
  random_value = 2;
  EXPECT_EQ(plan(2, 3, 6502, 3), 0);
  EXPECT_EQ(plan(2, 3, 6590, 3), 0) << "a start whose estimate is past 16 bits";
}

TEST_F(PathFinder, TheWalkerAimsTenToTwelveStepsAheadThenAtTheGoal) {
  make_map(8, 1);
  build();
  ASSERT_EQ(plan(0, 3, 40, 3), 1);
  ASSERT_EQ(path().size(), 41u) << "straight along the row";
  struct Step {
    int you_x, you_y;
    int random;
    std::vector<cell> sent;
  } steps[] = {
      {0, 3, 0, {{10, 3}}},   // on the path: 10 ahead
      {5, 3, 2, {{17, 3}}},   // 10 + 2 ahead
      {28, 3, 2, {{40, 3}}},  // exactly 12 left: the goal
      {30, 3, 0, {{40, 3}}},  // 10 left
      {34, 3, 0, {{40, 3}}},  // 6 left: the goal by the fallback
      {20, 20, 0, {}},        // off the path, nothing within 12 cells: nothing sent
      {10, 14, 0, {{22, 3}}}, // off the path: the first path cell from the goal within 12
  };
  for (const Step& s : steps) {
    random_value = s.random;
    stand_at(s.you_x, s.you_y);
    step_along_walk_path();
    EXPECT_EQ(walks(), s.sent) << "from " << s.you_x << "," << s.you_y;
    EXPECT_EQ(walk_path_followed(), 1);
  }
  // Someone stands on the goal: the fallback takes the path cell before it.
  stand_at(34, 3);
  actor_record* other = create_actor_record(YOUR_ID + 1, 0, 20.0, 1.5, 0.0, 0.0f, 1.0f);
  other->tile_x = 40;
  other->tile_y = 3;
  add_actor_to_registry(other, nullptr);
  step_along_walk_path();
  EXPECT_EQ(walks(), (std::vector<cell>{{39, 3}}));
  // Within 1 cell of the goal the walk ends, and nothing more is sent.
  stand_at(39, 4);
  step_along_walk_path();
  EXPECT_EQ(walk_path_followed(), 0);
  step_along_walk_path();
  EXPECT_TRUE(walks().empty());
}

TEST_F(PathFinder, TheWalkEndsWithItsNodes) {
  make_map(4, 1);
  build();
  ASSERT_EQ(plan(0, 3, 20, 3), 1);
  free_path_nodes();
  EXPECT_EQ(walk_path_followed(), 0);
  step_along_walk_path();
  int x = -1, y = -1;
  EXPECT_EQ(walk_path_first_step(&x, &y), 0);
  EXPECT_TRUE(walks().empty());
  EXPECT_EQ(plan(0, 3, 20, 3), 0) << "no nodes, no search";
}

TEST(PathWalkerLoopCheck, ACellSeenAgainNearTheGoalMeansTheWalkCircles) {
  cancel_walk_path();
  path_destination = {100, 100, 1};
  struct Step {
    int x, y;
    int looping;
  } steps[] = {
      {96, 96, 0},    // new
      {97, 97, 0},    // new
      {96, 96, 1},    // seen, 4 cells from the goal in x and y
      {90, 90, 0},    // new
      {90, 90, 0},    // seen, but 10 cells from the goal
      {100, 105, 0},  // new
      {100, 105, 0},  // seen, 5 cells from the goal in y
  };
  for (const Step& s : steps) EXPECT_EQ(path_walker_is_looping(s.x, s.y), s.looping) << s.x << "," << s.y;

  // Twenty newer cells push a cell out of the history; cancelling forgets it at once.
  path_walker_is_looping(99, 99);
  for (int i = 0; i < 20; ++i) path_walker_is_looping(200 + i, 0);
  EXPECT_EQ(path_walker_is_looping(99, 99), 0);
  EXPECT_EQ(path_walker_is_looping(99, 99), 1);
  cancel_walk_path();
  path_destination = {100, 100, 1};
  EXPECT_EQ(path_walker_is_looping(99, 99), 0);
  path_destination = {0, 0, 0};
  EXPECT_EQ(path_walker_is_looping(99, 99), 0) << "no walk, no goal";
}

}  // namespace
