#include "ui/map_window.h"

void load_continent_map_lists() {}
void cleanup_mapinfo() {}
void setup_map_window(int width, int height) {
  (void)width;
  (void)height;
}
