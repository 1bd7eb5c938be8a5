#include "ui/map_window.h"

float minimap_scale = 0.7f;
int rotate_minimap = 1;
int pin_minimap = 0;
int continent_map_boundaries = 1;

void load_continent_map_lists() {}
// The map list is not read yet, so no map is listed.
int find_map_index_by_file(const char* file_name) {
  (void)file_name;
  return -1;
}
void cleanup_mapinfo() {}
void setup_map_window(int width, int height) {
  (void)width;
  (void)height;
}

// The current map's own marks come with the map window; until then no cell takes a mark.
int add_map_mark_at(int, int, const char*) { return 0; }
int add_map_mark_here(const char*) { return 0; }
