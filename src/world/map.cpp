#include "world/map.h"

int map_loaded = 0;

void destroy_map() {}
void free_buffers() {}

// No height map is loaded yet: nothing can be walked on.
int cell_is_walkable(int cx, int cy) {
  (void)cx;
  (void)cy;
  return 0;
}
