#include "world/pathfinder.h"

int always_pathfinding = 0;
int pf_search_destination_area = 1;

void step_along_walk_path() {}

// No height map exists yet to search, so no path is ever found.
int plan_walk_path_to_cell(actor_record* actor, int x, int y) {
  (void)actor;
  (void)x;
  (void)y;
  return 0;
}
int walk_path_first_step(int* x, int* y) {
  (void)x;
  (void)y;
  return 0;
}

int walk_path_followed() { return 0; }
void cancel_walk_path() {}
