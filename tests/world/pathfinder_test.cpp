// The walker's loop check: your recent cells, and a repeat near the goal.
#include "world/pathfinder.h"

#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(path_walker_is_looping(99, 99), 0);
  path_destination = {0, 0, 0};
  EXPECT_EQ(path_walker_is_looping(99, 99), 0) << "no walk, no goal";
}

}  // namespace
