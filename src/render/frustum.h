// The view frustum: the plane sets of the main, shadow and reflection views and the portal
// planes of the reflecting water tiles. Main thread only.
#pragma once

#include "render/bbox_tree.h"

// Four portal planes per reflecting water tile.
extern frustum_plane* water_tile_planes;
extern int water_tile_plane_capacity;  // tiles

// Makes room for the portal planes of n water tiles (called on a map change).
void reserve_water_tile_planes(int n);
