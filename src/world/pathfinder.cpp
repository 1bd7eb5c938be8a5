#include "world/pathfinder.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "actors/actor_movement.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "core/events.h"
#include "engine/logging.h"
#include "net/connection.h"
#include "net/message_types.h"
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
  // The walk points into the nodes: it ends, timer first, before they go.
  cancel_walk_path();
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

// The search's limits: steps of the search loop, the highest total cost worth expanding, and
// the height-byte difference a step can climb or drop.
constexpr int MAX_SEARCH_STEPS = 200000;
constexpr int64_t COST_LIMIT = 65521;
constexpr int MAX_HEIGHT_STEP = 2;
constexpr int STRAIGHT_COST = 10, DIAGONAL_COST = 14;
constexpr int64_t MAX_NODE_COST = 0xFFFF;  // the nodes keep 16-bit costs
// Rings searched around a target that is not walkable, nearest first.
constexpr int MAX_DESTINATION_RING = 2;
// The walker aims this many steps ahead (plus 0-2 at random), and otherwise at the first path
// cell this near you.
constexpr int STEPS_AHEAD = 10;
constexpr int FALLBACK_REACH = 12;
// Steps of your actor between two walk ticks.
constexpr uint32_t STEPS_PER_TICK = 10;

int default_random() { return rand(); }

// Per walk: the goal and start nodes (into pf_nodes) and whether the walk is followed; the
// timer that posts its steps. Reset by cancel_walk_path.
pf_node* walk_goal = nullptr;
pf_node* walk_start = nullptr;
int walk_following = 0;
SDL_TimerID walk_timer = 0;
// Written by the timer thread as it reads your step time; read when it ticks again.
std::atomic<uint32_t> walk_interval{0};  // ms

// Per search: the open list, a min-heap on f kept 1-based (slot 0 unused), each node's
// heap_pos its slot.
pf_node** open_heap = nullptr;
size_t open_count = 0;

void forget_walk_history() {
  for (int64_t& cell : walk_history) cell = -1;
}

pf_node* node_at(int x, int y) {
  if (!pf_nodes || !cell_in_map(x, y)) return nullptr;
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(6 * map_width) + static_cast<size_t>(x);
  return i < pf_node_count ? &pf_nodes[i] : nullptr;
}

void heap_place(pf_node* node, size_t slot) {
  open_heap[slot] = node;
  node->heap_pos = static_cast<int32_t>(slot);
}

void heap_sift_up(pf_node* node) {
  size_t slot = static_cast<size_t>(node->heap_pos);
  while (slot > 1 && open_heap[slot / 2]->f > node->f) {
    heap_place(open_heap[slot / 2], slot);
    slot /= 2;
  }
  heap_place(node, slot);
}

void heap_push(pf_node* node) {
  heap_place(node, ++open_count);
  heap_sift_up(node);
}

// The open node of least f. Ties go by the heap's shape: the sift-down takes the right child
// only when its f is strictly smaller than the left one's.
pf_node* heap_pop() {
  pf_node* top = open_heap[1];
  pf_node* last = open_heap[open_count--];
  size_t slot = 1;
  for (;;) {
    size_t child = 2 * slot;
    if (child > open_count) break;
    if (child + 1 <= open_count && open_heap[child + 1]->f < open_heap[child]->f) ++child;
    if (open_heap[child]->f >= last->f) break;
    heap_place(open_heap[child], slot);
    slot = child;
  }
  if (open_count > 0) heap_place(last, slot);
  return top;
}

int64_t manhattan(const pf_node* n, int x, int y) { return std::abs(n->x - x) + std::abs(n->y - y); }

// Opens or improves neighbour n of p, as the costs allow.
void relax(pf_node* p, pf_node* n, int goal_x, int goal_y) {
  if (!n || n->state == 2 || n->height == 0 || std::abs(static_cast<int>(p->height) - n->height) > MAX_HEIGHT_STEP)
    return;
  const int step = (n->x == p->x || n->y == p->y) ? STRAIGHT_COST : DIAGONAL_COST;
  // Wide sums: on a large map a cost past 16 bits would wrap to a small one and lure the
  // search; such a node is not opened at all.
  const int64_t g = static_cast<int64_t>(p->g) + step + pathfinder_random() % 3;
  const int64_t f = g + STRAIGHT_COST * manhattan(n, goal_x, goal_y);
  if (f > MAX_NODE_COST) return;
  if (n->state == 1 && f >= n->f) return;
  n->f = static_cast<uint16_t>(f);
  n->g = static_cast<uint16_t>(g);
  n->parent = p;
  if (n->state == 1) {
    heap_sift_up(n);
  } else {
    n->state = 1;
    heap_push(n);
  }
}

// The first walkable cell on the square ring of radius r round (x, y), or null. The ring is
// walked row y - r rightwards, column x + r upwards, row y + r leftwards, column x - r
// downwards, so that the same click always settles on the same side of a wall.
pf_node* walkable_on_ring(int x, int y, int r) {
  auto walkable = [](int cx, int cy) -> pf_node* {
    pf_node* n = node_at(cx, cy);
    return n && n->height != 0 ? n : nullptr;
  };
  for (int cx = x - r; cx <= x + r - 1; ++cx)
    if (pf_node* n = walkable(cx, y - r)) return n;
  for (int cy = y - r; cy <= y + r - 1; ++cy)
    if (pf_node* n = walkable(x + r, cy)) return n;
  for (int cx = x + r; cx >= x - r + 1; --cx)
    if (pf_node* n = walkable(cx, y + r)) return n;
  for (int cy = y + r; cy >= y - r + 1; --cy)
    if (pf_node* n = walkable(x - r, cy)) return n;
  return nullptr;
}

// Runs on SDL's timer thread: only posts the step and reads your step time for the next tick.
uint32_t walk_timer_tick(uint32_t interval, void*) {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  event.user.code = USER_EVENT_WALK_STEP;
  SDL_PushEvent(&event);
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (you) walk_interval.store(static_cast<uint32_t>(actor_step_ms(you)) * STEPS_PER_TICK);
  release_actor_registry(token);
  const uint32_t next = walk_interval.load();
  return next > 0 ? next : interval;
}

void start_walk(pf_node* goal, const actor_record* actor) {
  walk_goal = goal;
  walk_following = 1;
  path_destination = walk_destination{goal->x, goal->y, 1};
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  event.user.code = USER_EVENT_WALK_STEP;
  SDL_PushEvent(&event);  // the first step goes out at once
  walk_interval.store(static_cast<uint32_t>(actor_step_ms(actor)) * STEPS_PER_TICK);
  walk_timer = SDL_AddTimer(walk_interval.load(), walk_timer_tick, nullptr);
  if (walk_timer == 0) LOG_ERROR("Cannot start the walk timer: %s", SDL_GetError());
}

}  // namespace

int (*pathfinder_random)() = default_random;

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

int plan_walk_path_to_cell(actor_record* actor, int x, int y) {
  cancel_walk_path();
  walk_goal = nullptr;
  walk_start = nullptr;
  pf_node* target = node_at(x, y);
  if (!target || !actor) return 0;
  pf_node* start = node_at(actor->tile_x, actor->tile_y);
  if (!start) return 0;
  int accept_radius = 0;
  int64_t cost_limit = COST_LIMIT;
  if (target->height == 0) {
    if (!pf_search_destination_area) return 0;
    for (int r = 1; r <= MAX_DESTINATION_RING && accept_radius == 0; ++r)
      if (walkable_on_ring(x, y, r)) accept_radius = r;
    if (accept_radius == 0) return 0;
    // A goal beside a wall: the search gives up once its costs pass a plain walk's three
    // times over. Worked wide and capped, so that a far click on a large map is no cheaper.
    const int64_t limit = 30 * (std::abs(x - start->x) + std::abs(y - start->y)) - 14;
    cost_limit = limit < COST_LIMIT ? limit : COST_LIMIT;
  }
  const int64_t start_f = STRAIGHT_COST * manhattan(start, x, y);
  if (start_f > MAX_NODE_COST) return 0;

  for (size_t i = 0; i < pf_node_count; ++i) {
    pf_nodes[i].state = 0;
    pf_nodes[i].parent = nullptr;
  }
  open_heap = static_cast<pf_node**>(malloc((pf_node_count + 1) * sizeof(pf_node*)));
  if (!open_heap) {
    LOG_ERROR("Can't allocate memory for the path finder's open list of %zu nodes", pf_node_count);
    return 0;
  }
  open_count = 0;
  walk_start = start;
  start->f = static_cast<uint16_t>(start_f);
  start->g = 0;
  start->state = 1;
  heap_push(start);

  static const int neighbours[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
  int found = 0;
  for (int steps = 0; steps < MAX_SEARCH_STEPS && open_count > 0; ++steps) {
    pf_node* p = heap_pop();
    p->state = 2;
    if (std::abs(p->x - x) <= accept_radius && std::abs(p->y - y) <= accept_radius) {
      start_walk(p, actor);
      found = 1;
      break;
    }
    if (p->f >= cost_limit) continue;
    for (const auto& d : neighbours) relax(p, node_at(p->x + d[0], p->y + d[1]), x, y);
  }
  free(open_heap);
  open_heap = nullptr;
  open_count = 0;
  return found;
}

int walk_path_first_step(int* x, int* y) {
  if (!walk_following || !walk_goal) return 0;
  const pf_node* n = walk_goal;
  while (n->parent && n->parent != walk_start) n = n->parent;
  *x = n->x;
  *y = n->y;
  return 1;
}

int walk_path_cells(walk_path_cell* out, int capacity) {
  if (!walk_following || !walk_goal) return 0;
  int count = 0;
  for (const pf_node* n = walk_goal; n; n = n->parent) ++count;
  int i = count;
  for (const pf_node* n = walk_goal; n; n = n->parent)
    if (--i < capacity) out[i] = walk_path_cell{n->x, n->y};
  return count;
}

void step_along_walk_path() {
  int you_x, you_y;
  if (!walk_following || !walk_goal || !read_your_tile_position(&you_x, &you_y)) return;
  if (std::abs(you_x - walk_goal->x) <= 1 && std::abs(you_y - walk_goal->y) <= 1) {
    cancel_walk_path();
    return;
  }
  const pf_node* chosen = nullptr;
  int steps = 0;
  const pf_node* n = walk_goal;
  while (n && !(n->x == you_x && n->y == you_y)) {
    n = n->parent;
    ++steps;
  }
  if (n) {
    const int back = steps - STEPS_AHEAD - pathfinder_random() % 3;
    if (back >= 0) {
      chosen = walk_goal;
      for (int i = 0; i < back; ++i) chosen = chosen->parent;
    }
  }
  if (!chosen) {
    // Off the path, or near its end: the first path cell within reach that nobody stands on.
    for (n = walk_goal; n && !chosen; n = n->parent)
      if (std::abs(n->x - you_x) <= FALLBACK_REACH && std::abs(n->y - you_y) <= FALLBACK_REACH &&
          !actor_on_cell(n->x, n->y))
        chosen = n;
    if (!chosen) return;
  }
  const uint8_t message[5] = {WALK_TO_TILE, static_cast<uint8_t>(chosen->x & 0xFF),
                              static_cast<uint8_t>((chosen->x >> 8) & 0xFF), static_cast<uint8_t>(chosen->y & 0xFF),
                              static_cast<uint8_t>((chosen->y >> 8) & 0xFF)};
  send_message_buffer(message, sizeof(message));
}

int walk_path_followed() { return walk_following; }

void cancel_walk_path() {
  if (walk_timer != 0) {
    SDL_RemoveTimer(walk_timer);
    walk_timer = 0;
  }
  walk_following = 0;
  path_destination.set = 0;
  forget_walk_history();
}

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
