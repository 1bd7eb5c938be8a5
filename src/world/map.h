// The current map: the map-loaded flag and the tearing down of a map. The terrain itself and
// its per-cell queries (cell_is_walkable and the others) are in world/tile_map.h.
#pragma once

#include <atomic>

#include "world/tile_map.h"

// 1 from a successful map change until destroy_map. Written by the main thread; the fast
// timer and the sound thread read it on their own threads.
extern std::atomic<int> map_loaded;
// The current map's index in the map list (continent_maps), -1 when it is not listed; set by
// the map change.
extern int current_map_index;

// Frees everything of the current map: culling tree, tile and height maps, path-finder
// nodes (a walk being followed stops), objects, lights and clusters; the map window stops
// showing another map and leaves mark-adding mode. Also called at shutdown.
void destroy_map();
// Shutdown: the ground-tile vertex array and the water buffers, which live across maps.
void free_buffers();

#include <cstdint>

// The flags the server sent for the current map (MAP_FLAGS).
extern uint32_t map_flags;

// 1 when the last map change could load neither its map nor the fall-back map.
extern int map_failed;

// The whole map change to the named map file ("./maps/....ovm"): the bags, mines, particle
// systems, effects, sounds and missiles of the old map go; the map loads under the loading
// window; a name outside the maps folder, or a map that does not load, is told in the
// console and "./maps/nomap.ovm" is loaded instead; when that fails too, the console takes
// the screen, the connection is closed and an empty map of water stands in (map_failed).
// Then the marks, music, sound set, weather and minimap follow the new map.
void enter_new_map(const char* name);
// Destroys the old map and loads the named one under the loading window with what depends on
// it (sky, path-finder nodes, buffers, light): 1, or 0 when the name is refused (nothing
// destroyed then) or the map could not be loaded.
int load_map_and_setup(const char* name);
