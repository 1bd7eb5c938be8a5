// The click-to-walk path.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int always_pathfinding;
extern int pf_search_destination_area;

void step_along_walk_path();

struct actor_record;

// Plans a walk of the actor to cell (x, y) and starts it: 1 when a path was found, else 0.
int plan_walk_path_to_cell(actor_record* actor, int x, int y);
// The first cell of the planned walk after the actor's own, in *x, *y: 1, or 0 (untouched)
// without a planned walk.
int walk_path_first_step(int* x, int* y);

// 1 while a click-to-walk path is being followed.
int walk_path_followed();
// Stops following the path.
void cancel_walk_path();
