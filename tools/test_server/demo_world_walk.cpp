// Walking: each WALK_TO_TILE on the map sets your goal, and the walker thread moves you one
// cell every step_ms towards it, each step an ACTOR_COMMANDS record. With the map's ground
// (demo_ground.h) a near goal is reached by a route round walls and water, and a far one
// straight on until a step into a blocked cell, or one too steep, is refused: you stop there.
// A word that promises a place leads you along a path over the whole map.
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "test_server/demo_world.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// The direction of a step (dx, dy each -1, 0 or 1, not both 0): 0 is +y, 2 is +x.
int direction_of(int dx, int dy) {
  static const int table[3][3] = {{5, 6, 7}, {4, 0, 0}, {3, 2, 1}};
  return table[dx + 1][dy + 1];
}

}  // namespace

void DemoWorld::on_walk(const Frame& frame) {
  if (frame.payload.size() < 4) return;
  walk_to(get16(frame.payload, 0), get16(frame.payload, 2));
}

void DemoWorld::walk_to(int x, int y) {
  // Cells off the map are refused, as a server would.
  if (x >= options_.map_cells_x || y >= options_.map_cells_y) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!logged_in_) return;
  set_goal_locked(x, y, ground_.loaded() ? ground_.route(x_, y_, x, y) : std::vector<std::pair<int, int>>{});
}

void DemoWorld::lead_to(int x, int y) {
  if (x >= options_.map_cells_x || y >= options_.map_cells_y) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!logged_in_) return;
  std::vector<std::pair<int, int>> path;
  if (ground_.loaded()) {
    path = ground_.path(x_, y_, x, y);
    if (path.empty() && (x != x_ || y != y_))
      fprintf(stderr, "demo world: no path from %d,%d to %d,%d; walking straight\n", x_, y_, x, y);
  }
  set_goal_locked(x, y, std::move(path));
}

void DemoWorld::set_goal_locked(int x, int y, std::vector<std::pair<int, int>> route) {
  target_x_ = goal_x_ = x;
  target_y_ = goal_y_ = y;
  route_ = std::move(route);
  wake_.notify_all();
}

bool DemoWorld::wait_until_standing(int timeout_ms) {
  std::unique_lock<std::mutex> guard(lock_);
  return stepped_.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                           [this] { return !logged_in_ || (x_ == target_x_ && y_ == target_y_); });
}

void DemoWorld::walker() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stopping_) {
    if (!logged_in_ || (x_ == target_x_ && y_ == target_y_)) {
      wake_.wait(guard);
      continue;
    }
    wake_.wait_for(guard, std::chrono::milliseconds(options_.step_ms));
    if (stopping_ || !logged_in_ || (x_ == target_x_ && y_ == target_y_)) continue;
    int dx = sign(target_x_ - x_);
    int dy = sign(target_y_ - y_);
    if (!route_.empty()) {
      dx = route_.front().first - x_;
      dy = route_.front().second - y_;
      route_.erase(route_.begin());
    }
    if (ground_.loaded() && !ground_.step_allowed(x_, y_, x_ + dx, y_ + dy)) {
      target_x_ = x_;  // refused: you stand where you are
      target_y_ = y_;
      route_.clear();
      stepped_.notify_all();
      continue;
    }
    x_ += dx;
    y_ += dy;
    heading_ = direction_of(dx, dy) * 45;
    std::vector<uint8_t> step;
    put16(step, YOUR_ID);
    step.push_back(static_cast<uint8_t>(WALK_COMMAND + direction_of(dx, dy)));
    server_.send(ACTOR_COMMANDS, step);
    if (stats_) stats_->stepped(x_, y_);
    if (!server_.connected()) logged_in_ = false;
    stepped_.notify_all();
  }
}

}  // namespace test_server
