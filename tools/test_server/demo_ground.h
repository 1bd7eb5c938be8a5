// The demo world's ground: which cells of the demo map a walk may enter, read from the map
// file itself (its header and height map), and the short routes a server finds for a walk
// of a few cells. A cell with no walkable level (the low six bits of its height byte) is a
// wall, water or a house; a step between two cells whose height bytes differ by more than 2
// is too steep. Far walks the client asks for are not routed: the walker goes straight and
// stops where a step is refused, as a server does. The walks the demo world promises itself (a
// "#demo" word that takes you somewhere) follow a path over the whole map instead.
//
// Written from the map file's format, never from the client's code. Immutable once loaded;
// any thread may ask.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test_server {

class DemoGround {
 public:
  // A route is found for targets at most this many cells away in x and in y.
  static constexpr int ROUTE_REACH = 20;

  // Reads the map file's height map; false with the reason in *error for a file that cannot
  // be read or whose header does not hold together.
  bool load(const std::string& map_file, std::string* error);
  bool loaded() const { return width_ > 0; }
  int width() const { return width_; }
  int height() const { return height_; }

  bool walkable(int x, int y) const;
  // A step of one cell, straight or diagonal, that a server lets you take.
  bool step_allowed(int from_x, int from_y, int to_x, int to_y) const;
  // The cells of a shortest route after (from_x, from_y) up to the target, each step allowed;
  // empty when the target is the start, not walkable, farther than ROUTE_REACH or out of reach.
  std::vector<std::pair<int, int>> route(int from_x, int from_y, int to_x, int to_y) const;
  // The same over the whole map, however far the target lies.
  std::vector<std::pair<int, int>> path(int from_x, int from_y, int to_x, int to_y) const;

 private:
  // A shortest route within the box [left, right] x [top, bottom] (cells, inclusive).
  std::vector<std::pair<int, int>> search(int from_x, int from_y, int to_x, int to_y, int left, int top, int right,
                                          int bottom) const;

  int width_ = 0, height_ = 0;  // cells
  std::vector<uint8_t> heights_;
};

}  // namespace test_server
