// The terrain of the loaded map: its size in tiles (3 x 3 world units, 6 x 6 height-map
// cells each). Main thread only.
#pragma once

// Map state, reset by destroy_map (size 0, no arrays).
extern int map_width;   // tiles; 0 when no map is loaded
extern int map_height;  // tiles
