/*
 * Takes the height bytes out of a map file and answers from them which cells can be entered, which
 * steps are allowed and which cells lead to a target. Until load() succeeds the map has size 0 and
 * each cell counts as outside. route() and path() differ in the box they hand to search(), which
 * tests its steps with step_allowed().
 */
#include "test_server/demo_ground.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <queue>

namespace test_server {

namespace {

constexpr size_t HEADER_SIZE = 88;
constexpr int CELLS_PER_TILE = 6;
constexpr int MAX_TILES = 4096;  // a side longer than this is no map of ours
constexpr int MAX_HEIGHT_STEP = 2;
constexpr uint8_t WALKABLE_BITS = 0x3F;

// Puts four bytes together, lowest first, without a bounds check: load() has made sure of the
// header's size before it calls this. The top byte is made unsigned so that the shift by 24 stays
// within its type.
int32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

bool DemoGround::load(const std::string& map_file, std::string* error) {
  std::ifstream in(map_file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < HEADER_SIZE || bytes[0] != 'o' || bytes[1] != 'v' || bytes[2] != 'm' || bytes[3] != 'f') {
    *error = "no map file: " + map_file;
    return false;
  }
  const int32_t tiles_x = get32(bytes, 4), tiles_y = get32(bytes, 8), heights_at = get32(bytes, 16);
  if (tiles_x <= 0 || tiles_y <= 0 || tiles_x > MAX_TILES || tiles_y > MAX_TILES || heights_at < 0) {
    *error = "bad map size in " + map_file;
    return false;
  }
  // MAX_TILES bounds this product: 4096 x 4096 tiles of 36 cells are 603,979,776, which still fits
  // the int indices that search() works with.
  const size_t cells = static_cast<size_t>(tiles_x) * tiles_y * CELLS_PER_TILE * CELLS_PER_TILE;
  // The first test keeps the subtraction in the second from wrapping below zero. The members are
  // assigned after this last check, so a failed load leaves an earlier map as it was.
  if (static_cast<size_t>(heights_at) > bytes.size() || bytes.size() - static_cast<size_t>(heights_at) < cells) {
    *error = "the height map runs past the end of " + map_file;
    return false;
  }
  heights_.assign(bytes.begin() + heights_at, bytes.begin() + heights_at + static_cast<std::ptrdiff_t>(cells));
  width_ = tiles_x * CELLS_PER_TILE;
  height_ = tiles_y * CELLS_PER_TILE;
  return true;
}

bool DemoGround::walkable(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return (heights_[static_cast<size_t>(y) * width_ + x] & WALKABLE_BITS) != 0;
}

bool DemoGround::step_allowed(int from_x, int from_y, int to_x, int to_y) const {
  if (std::abs(to_x - from_x) > 1 || std::abs(to_y - from_y) > 1) return false;
  if (!walkable(from_x, from_y) || !walkable(to_x, to_y)) return false;
  const int from = heights_[static_cast<size_t>(from_y) * width_ + from_x];
  const int to = heights_[static_cast<size_t>(to_y) * width_ + to_x];
  return std::abs(from - to) <= MAX_HEIGHT_STEP;
}

std::vector<std::pair<int, int>> DemoGround::route(int from_x, int from_y, int to_x, int to_y) const {
  if (std::abs(to_x - from_x) > ROUTE_REACH || std::abs(to_y - from_y) > ROUTE_REACH) return {};
  // The box may hang over the map's edge; step_allowed() refuses the cells out there.
  return search(from_x, from_y, to_x, to_y, from_x - ROUTE_REACH, from_y - ROUTE_REACH, from_x + ROUTE_REACH,
                from_y + ROUTE_REACH);
}

std::vector<std::pair<int, int>> DemoGround::path(int from_x, int from_y, int to_x, int to_y) const {
  return search(from_x, from_y, to_x, to_y, 0, 0, width_ - 1, height_ - 1);
}

std::vector<std::pair<int, int>> DemoGround::search(int from_x, int from_y, int to_x, int to_y, int left, int top,
                                                    int right, int bottom) const {
  std::vector<std::pair<int, int>> cells;
  if ((from_x == to_x && from_y == to_y) || !walkable(to_x, to_y)) return cells;
  const auto inside = [&](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; };
  if (!inside(from_x, from_y) || !inside(to_x, to_y)) return cells;
  // Breadth first over the box: straight steps first, so that a route keeps to the plain line
  // where it can.
  const int side = right - left + 1;
  // Holds for each cell of the box the index it was reached from, or -1 while unreached, so it
  // also marks visited cells. The start points to itself and is therefore not entered again.
  std::vector<int> came_from(static_cast<size_t>(side) * (bottom - top + 1), -1);
  auto index = [&](int x, int y) { return (y - top) * side + (x - left); };
  std::queue<std::pair<int, int>> open;
  open.push({from_x, from_y});
  came_from[static_cast<size_t>(index(from_x, from_y))] = index(from_x, from_y);
  static const int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  while (!open.empty()) {
    const auto [x, y] = open.front();
    open.pop();
    if (x == to_x && y == to_y) break;
    for (const auto& s : steps) {
      const int nx = x + s[0], ny = y + s[1];
      if (!inside(nx, ny)) continue;
      const int i = index(nx, ny);
      if (came_from[static_cast<size_t>(i)] >= 0 || !step_allowed(x, y, nx, ny)) continue;
      came_from[static_cast<size_t>(i)] = index(x, y);
      open.push({nx, ny});
    }
  }
  int at = index(to_x, to_y);
  if (came_from[static_cast<size_t>(at)] < 0) return cells;
  const int start = index(from_x, from_y);
  while (at != start) {
    // Turns an index back into a cell: with side 41, left 80 and top 90, index 85 is (83, 92). The
    // walk runs from the target back to the start, which is left out, hence the reversal below.
    cells.emplace_back(at % side + left, at / side + top);
    at = came_from[static_cast<size_t>(at)];
  }
  std::reverse(cells.begin(), cells.end());
  return cells;
}

}  // namespace test_server
