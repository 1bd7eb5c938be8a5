// Ground bags: the bags of items lying on the map and the window that shows one.
#pragma once

// The ground-bag window's item grid; kept between runs by the client state.
struct ground_bag_grid_size {
  int rows;  // 10 at start
  int cols;  // 5 at start
};
extern ground_bag_grid_size ground_bag_grid;
