#include "world/pathfinder.h"

int always_pathfinding = 0;
int pf_search_destination_area = 1;

void step_along_walk_path() {}
