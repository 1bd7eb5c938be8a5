#include "world/map.h"

int map_loaded = 0;

void destroy_map() {}
void free_buffers() {}
