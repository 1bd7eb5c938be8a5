// Continent maps and the map window.
#pragma once

void load_continent_map_lists();
void cleanup_mapinfo();
void setup_map_window(int width, int height);
