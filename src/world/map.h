// The current map.
#pragma once

extern int map_loaded;  // set once a map was entered

void destroy_map();
void free_buffers();

// 1 when cell (cx, cy) of the height map can be walked on; 0 outside the map and with no map.
int cell_is_walkable(int cx, int cy);
