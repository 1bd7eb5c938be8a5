#include "world/map.h"

#include "engine/logging.h"

int map_loaded = 0;

void destroy_map() {}
void free_buffers() {}

// No height map is loaded yet: nothing can be walked on.
int cell_is_walkable(int cx, int cy) {
  (void)cx;
  (void)cy;
  return 0;
}

uint32_t map_flags = 0;

// The map change comes with the map-change issue; until then the server's map is only
// logged.
void enter_new_map(const char* name) { LOG_INFO("Map change to %s", name); }
