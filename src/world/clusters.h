// Map clusters: a 16-bit area id for every height-map cell (0: none), so that separate areas
// drawn in one map file (building insides, cave levels) are only drawn while you stand in
// them. A map file may carry its cluster map; otherwise the loader computes one from the cells
// that hold anything. One map at a time; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Provisional labels the computation can tell apart; later new areas join the last label.
constexpr int CLUSTER_LABEL_TABLE_SIZE = 1024;

// 6 * map_width by 6 * map_height ids, row after row like the height map; null while no map
// is loaded. Sized from the map size in force when it is made.
extern uint16_t* cluster_map;

// Allocates the cluster map and copies 2 * cell count bytes (little-endian ids) from the file.
void load_cluster_map(const uint8_t* file_data);
// Allocates the cluster map and labels the 8-connected areas of the non-zero cells of the
// occupancy grid (one byte per cell) in two passes over an equivalence table.
void compute_cluster_map(const uint8_t* occupancy);
// The cell's id; 0 outside the map or without a cluster map.
uint16_t cluster_at_cell(int cx, int cy);
void free_cluster_map();
// The cluster of your own actor, 0 without one; the game window culls with it each frame.
uint16_t your_actor_cluster();

// The labelling itself, over any grid: writes width * height ids into out.
void label_cluster_grid(const uint8_t* occupancy, int width, int height, uint16_t* out);
