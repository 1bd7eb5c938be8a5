#include "world/pathfinder.h"

#include <cstdint>
#include <cstdlib>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "core/events.h"
#include "engine/logging.h"

#include "ui/map_window.h"
#include "world/tile_map.h"

int always_pathfinding = 0;
int pf_search_destination_area = 1;
walk_destination path_destination = {0, 0, 0};
pf_node* pf_nodes = nullptr;
size_t pf_node_count = 0;

int alloc_zeroed_path_nodes(size_t count) {
  free_path_nodes();
  pf_nodes = static_cast<pf_node*>(calloc(count, sizeof(pf_node)));
  if (!pf_nodes) {
    LOG_ERROR("Can't allocate memory for %zu path finder nodes", count);
    return 0;
  }
  pf_node_count = count;
  return 1;
}

int build_path_nodes() {
  const int columns = 6 * map_width, rows = 6 * map_height;
  if (!height_map || columns <= 0 || rows <= 0) {
    free_path_nodes();
    return 0;
  }
  if (!alloc_zeroed_path_nodes(static_cast<size_t>(columns) * static_cast<size_t>(rows))) return 0;
  size_t i = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x, ++i) {
      pf_nodes[i].x = x;
      pf_nodes[i].y = y;
      pf_nodes[i].height = height_map[i];
    }
  return 1;
}

void free_path_nodes() {
  free(pf_nodes);
  pf_nodes = nullptr;
  pf_node_count = 0;
}

void block_path_cell(int x, int y) {
  const int columns = 6 * map_width;
  if (!pf_nodes || x < 0 || y < 0 || x >= columns) return;
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x);
  if (i < pf_node_count) pf_nodes[i].height = 0;
}

namespace {

// Your last cells, newest first, each packed as y * 65536 + (x & 0xFFFF); -1 for none.
// Cleared with the walk.
constexpr int WALK_HISTORY_LENGTH = 20;
int64_t walk_history[WALK_HISTORY_LENGTH] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// A repeated cell this near the goal (cells, in x and in y) means the walk circles.
constexpr int LOOP_GOAL_REACH = 4;

void forget_walk_history() {
  for (int64_t& cell : walk_history) cell = -1;
}

}  // namespace

int map_window_point_to_cell_sized(int mx, int my, int* cx, int* cy, int width, int height) {
  const map_view_rects& v = map_view_layout;
  if (width <= 0 || height <= 0 || v.map_right <= v.map_left || v.map_bottom <= v.map_top) return 0;
  if (mx < v.map_left || mx >= v.map_right || my < v.map_top || my >= v.map_bottom) return 0;
  // 64-bit products: a 4096-tile map on a large screen passes 2^31.
  const int64_t cells_x = 6ll * width, cells_y = 6ll * height;
  *cx = static_cast<int>(cells_x * (mx - v.map_left) / (v.map_right - v.map_left));
  *cy = static_cast<int>(cells_y - cells_y * (my - v.map_top) / (v.map_bottom - v.map_top) - 1);
  return 1;
}

int map_window_point_to_cell(int mx, int my, int* cx, int* cy) {
  return map_window_point_to_cell_sized(mx, my, cx, cy, map_width, map_height);
}

void step_along_walk_path() {}

// No height map exists yet to search, so no path is ever found.
int plan_walk_path_to_cell(actor_record* actor, int x, int y) {
  (void)actor;
  (void)x;
  (void)y;
  return 0;
}
int walk_path_first_step(int* x, int* y) {
  (void)x;
  (void)y;
  return 0;
}

int walk_path_followed() { return 0; }
void cancel_walk_path() { forget_walk_history(); }

int path_walker_is_looping(int x, int y) {
  const int64_t cell = static_cast<int64_t>(y) * 65536 + (x & 0xFFFF);
  bool repeated = false;
  for (int64_t old : walk_history) repeated = repeated || old == cell;
  for (int i = WALK_HISTORY_LENGTH - 1; i > 0; --i) walk_history[i] = walk_history[i - 1];
  walk_history[0] = cell;
  if (!repeated || !path_destination.set) return 0;
  return abs(path_destination.x - x) <= LOOP_GOAL_REACH && abs(path_destination.y - y) <= LOOP_GOAL_REACH ? 1 : 0;
}

void walk_to_map_point() {
  int cx, cy;
  if (!map_window_point_to_cell(mouse_x, mouse_y, &cx, &cy)) return;
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!you) return;
  if (!plan_walk_path_to_cell(you, cx, cy)) {
    // A click a little beside a wall or into water still walks to the place nearby.
    int failed = 0;
    for (int x = cx - 3; x <= cx + 3 && failed < 4; ++x)
      for (int y = cy - 3; y <= cy + 3 && failed < 4; ++y) {
        if ((x == cx && y == cy) || !cell_is_walkable(x, y)) continue;
        if (plan_walk_path_to_cell(you, x, y)) {
          release_actor_registry(token);
          return;
        }
        ++failed;
      }
  }
  release_actor_registry(token);
}
