// The map loader: turns one ".ovm" file of the data tree into the client's map state — the
// tile and height maps, the 3D and 2D objects, lights, particle systems and effects, the
// cluster map and the map's culling tree — and reports its progress in steps. Called by the
// map change after the old map was destroyed. Main thread only.
#pragma once

// Takes (text, increment in percent); the increments of one load add up to 100.
using map_progress_callback = void (*)(const char* text, float increment);

// Units by which the outer tiles' culling boxes reach past the map's edge (water quads are
// widened as much), so the ground under the horizon is not culled away.
constexpr float map_edge_margin = 200.0f;

// 1 when the map was loaded. 0 when the file cannot be opened (nothing logged, nothing
// changed), or when it was refused — wrong magic, wrong entry sizes, or sizes, counts and
// offsets that do not fit the file — with an error line and the program's exit request.
int load_map_file(const char* file_name, map_progress_callback progress);
// Stores the width and height of a map file (no other check) and returns 1; 0 with the outputs
// untouched when the file cannot be opened or is too short to hold them.
int read_map_size(const char* file_name, int* width, int* height);
// Sizes the ground-tile and water buffers for the tiles of the loaded tile map.
void init_map_buffers();

// Marks the cells under a box given in world units: x and y times 2, truncated toward zero,
// rows and columns clipped to the grid of 6 * map_width by 6 * map_height cells.
void mark_footprint_cells(unsigned char* occupancy, float min_x, float min_y, float max_x, float max_y);
