// The current map.
#pragma once

extern int map_loaded;  // set once a map was entered

void destroy_map();
void free_buffers();

// 1 when cell (cx, cy) of the height map can be walked on; 0 outside the map and with no map.
int cell_is_walkable(int cx, int cy);

#include <cstdint>

// The flags the server sent for the current map (MAP_FLAGS).
extern uint32_t map_flags;

// The whole map change to the named map file ("./maps/...").
void enter_new_map(const char* name);
