// A walk planned corner to corner across the demo map, from the south-west corner to the
// north-east one, round the lake that lies across the diagonal, against a plain breadth-first
// flood over the same cells with the same step rule in the same run. The planner should stay
// within three times the flood's time. The demo map's height map is read from the bundle's
// generated data.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "actors/actors.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

namespace {

constexpr int START_X = 4, START_Y = 4;

struct demo_ground {
  std::vector<uint8_t> heights;
  int goal_x = 0, goal_y = 0;
  bool ready = false;
};

// Loads the demo map's heights into the tile map once, builds the path nodes and picks the
// walkable cell nearest the north-east corner.
demo_ground& ground() {
  static demo_ground g;
  if (g.ready) return g;
  std::ifstream in(std::string(ORVANE_BENCH_DATA) + "/maps/demo.ovm", std::ios::binary);
  const std::vector<uint8_t> map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (map.size() < 88) return g;
  auto get32 = [&](size_t at) { return map[at] | map[at + 1] << 8 | map[at + 2] << 16 | map[at + 3] << 24; };
  map_width = get32(4);
  map_height = get32(8);
  const size_t at = static_cast<size_t>(get32(16)), cells = 36u * map_width * map_height;
  if (at + cells > map.size()) return g;
  g.heights.assign(map.begin() + static_cast<std::ptrdiff_t>(at), map.begin() + static_cast<std::ptrdiff_t>(at + cells));
  height_map = g.heights.data();
  build_path_nodes();
  const int side = 6 * map_width;
  for (int d = 4; d < side && !g.goal_x; ++d)
    if (cell_is_walkable(side - d, side - d)) g.goal_x = g.goal_y = side - d;
  g.ready = g.goal_x > 0;
  return g;
}

void BM_PlanAcrossTheDemoMap(benchmark::State& state) {
  demo_ground& g = ground();
  if (!g.ready) {
    state.SkipWithError("no demo map in the bundle's data");
    return;
  }
  static actor_record you;
  you.tile_x = START_X;
  you.tile_y = START_Y;
  pathfinder_random = [] { return 1; };
  for (auto _ : state) {
    const int found = plan_walk_path_to_cell(&you, g.goal_x, g.goal_y);
    cancel_walk_path();
    if (!found) state.SkipWithError("no path across the demo map");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PlanAcrossTheDemoMap)->Unit(benchmark::kMillisecond);

// The baseline: every reachable cell in order of steps from the start, until the goal.
void BM_FloodAcrossTheDemoMap(benchmark::State& state) {
  demo_ground& g = ground();
  if (!g.ready) {
    state.SkipWithError("no demo map in the bundle's data");
    return;
  }
  const int side_x = 6 * map_width, side_y = 6 * map_height;
  std::vector<int> queue(static_cast<size_t>(side_x) * side_y);
  std::vector<int32_t> came_from(queue.size());
  static const int steps[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
  for (auto _ : state) {
    std::fill(came_from.begin(), came_from.end(), -1);
    size_t head = 0, tail = 0;
    const int start = START_Y * side_x + START_X, goal = g.goal_y * side_x + g.goal_x;
    queue[tail++] = start;
    came_from[static_cast<size_t>(start)] = start;
    while (head < tail) {
      const int at = queue[head++];
      if (at == goal) break;
      const int x = at % side_x, y = at / side_x;
      for (const auto& s : steps) {
        const int nx = x + s[0], ny = y + s[1];
        if (nx < 0 || ny < 0 || nx >= side_x || ny >= side_y) continue;
        const int n = ny * side_x + nx;
        if (came_from[static_cast<size_t>(n)] >= 0 || g.heights[static_cast<size_t>(n)] == 0 ||
            std::abs(g.heights[static_cast<size_t>(n)] - g.heights[static_cast<size_t>(at)]) > 2)
          continue;
        came_from[static_cast<size_t>(n)] = at;
        queue[tail++] = n;
      }
    }
    benchmark::DoNotOptimize(came_from.data());
  }
}
BENCHMARK(BM_FloodAcrossTheDemoMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
