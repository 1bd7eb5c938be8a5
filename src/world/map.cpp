#include "world/map.h"

int map_loaded = 0;

void destroy_map() {}
void free_buffers() {}

// No map carries a cluster map yet, so every cell is in no cluster.
int cluster_at_cell(int, int) { return 0; }
int your_actor_cluster() { return 0; }

// No height map is loaded yet: nothing can be walked on.
int cell_is_walkable(int cx, int cy) {
  (void)cx;
  (void)cy;
  return 0;
}
