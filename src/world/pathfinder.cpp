#include "world/pathfinder.h"

void step_along_walk_path() {}
