#include "world/bags.h"

ground_bag_grid_size ground_bag_grid = {10, 5};
