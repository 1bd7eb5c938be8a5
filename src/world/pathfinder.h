// The click-to-walk path.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int always_pathfinding;
extern int pf_search_destination_area;

void step_along_walk_path();

// The target cell of the walk being followed, for the map view's cross.
struct walk_destination {
  int x, y;  // height-map cells
  int set;   // 1 while a walk is followed
};
extern walk_destination path_destination;

// 1 when the window point lies in the map square of the map view (left and top edges
// inside, right and bottom outside), with the height-map cell of a map of width x height
// tiles under it in *cx, *cy; the square's top edge is the map's far (high y) edge. 0 and
// nothing written otherwise.
int map_window_point_to_cell_sized(int mx, int my, int* cx, int* cy, int width, int height);
// The same for the current map.
int map_window_point_to_cell(int mx, int my, int* cx, int* cy);

struct actor_record;

// Plans a walk of the actor to cell (x, y) and starts it: 1 when a path was found, else 0.
int plan_walk_path_to_cell(actor_record* actor, int x, int y);
// The first cell of the planned walk after the actor's own, in *x, *y: 1, or 0 (untouched)
// without a planned walk.
int walk_path_first_step(int* x, int* y);

// 1 while a click-to-walk path is being followed.
int walk_path_followed();
// Stops following the path and forgets your recent cells.
void cancel_walk_path();
// Records a new cell of your actor in the walker's history of your last 20 cells: 1 when the
// cell was among them and the walk's goal lies within 4 cells of it in x and in y (the walk
// goes round in circles near its end; the caller cancels it), else 0.
int path_walker_is_looping(int x, int y);
