// The current map.
#pragma once

extern int map_loaded;  // set once a map was entered

void destroy_map();
void free_buffers();
