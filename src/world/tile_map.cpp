#include "world/tile_map.h"

int map_width = 0;
int map_height = 0;
