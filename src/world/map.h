// The current map.
#pragma once

extern int map_loaded;  // set once a map was entered

void destroy_map();
void free_buffers();

// The map cluster (area id) of a height-map cell; 0 outside the map or without a cluster map.
int cluster_at_cell(int cx, int cy);
// The cluster your own actor stands in; 0 while you have no actor.
int your_actor_cluster();
// 1 when cell (cx, cy) of the height map can be walked on; 0 outside the map and with no map.
int cell_is_walkable(int cx, int cy);
