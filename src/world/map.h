// The current map: the map-loaded flag and the tearing down of a map. The terrain itself and
// its per-cell queries (cell_is_walkable and the others) are in world/tile_map.h.
#pragma once

#include "world/tile_map.h"

extern int map_loaded;  // 1 from a successful map change until destroy_map
// The current map's index in the map list (continent_maps), -1 when it is not listed; set by
// the map change.
extern int current_map_index;

// Frees everything of the current map: culling tree, tile and height maps, objects, lights
// and clusters. Also called at shutdown.
void destroy_map();
// Shutdown: the ground-tile vertex array and the water buffers, which live across maps.
void free_buffers();

#include <cstdint>

// The flags the server sent for the current map (MAP_FLAGS).
extern uint32_t map_flags;

// The whole map change to the named map file ("./maps/...").
void enter_new_map(const char* name);
