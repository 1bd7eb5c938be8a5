// The click-to-walk path finder: A* over the height map from your cell to a clicked one, and
// the walker that feeds the server a target a few cells ahead along the path, one on each
// tick of the walk timer. The nodes live per map; the open list only during a search. The
// walk timer runs on SDL's timer thread and only reads your actor's step time (under the
// registry lock) and posts user event 0; everything else runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The search's node of one height-map cell.
struct pf_node {
  int32_t heap_pos;
  int32_t x, y;    // the cell
  uint16_t f, g;   // total cost, cost so far
  uint8_t state;   // 0 unseen, 1 open, 2 closed
  uint8_t height;  // the cell's height byte; 0 not walkable
  pf_node* parent;
};
// One node per cell of the current map (row by row), null without a map. Built by the map
// change, freed by destroy_map.
extern pf_node* pf_nodes;
extern size_t pf_node_count;
// The nodes of the loaded height map: 1, or 0 with a log line when there is no memory.
int build_path_nodes();
// count zero-filled nodes (the empty map a failed map change leaves): 1, or 0 (logged).
int alloc_zeroed_path_nodes(size_t count);
void free_path_nodes();
// Makes the node of the cell not walkable for the rest of the map (a teleporter stands
// there); cells outside the nodes are ignored.
void block_path_cell(int x, int y);
// A left click on the map window's view: walks to the cell under the mouse or, when no path
// leads there, to the first of up to four walkable cells around it that one leads to.
void walk_to_map_point();

// Plans a walk of the actor (the caller holds the registry lock) from its cell to cell (x, y)
// and starts it: the following flag is set, a walk step is posted at once and the walk timer
// posts one every ten of your steps. 1 when a path was found, else 0 (and no walk). A target
// that is not walkable is reached within 1 or 2 cells while `pf_search_destination_area` is
// on.
int plan_walk_path_to_cell(actor_record* actor, int x, int y);
// The first cell of the planned walk after the actor's own, in *x, *y: 1, or 0 (untouched)
// without a planned walk.
int walk_path_first_step(int* x, int* y);
// The walk's steps: ties between equal paths are broken by this source of chance; tests
// replace it. Returns any non-negative number.
extern int (*pathfinder_random)();
// The planned walk's cells from your start to the goal, for tests and the map views; empty
// without one.
struct walk_path_cell {
  int x, y;
};
int walk_path_cells(walk_path_cell* out, int capacity);

// 1 while a click-to-walk path is being followed.
int walk_path_followed();
// Stops following the path and forgets your recent cells.
void cancel_walk_path();
// Records a new cell of your actor in the walker's history of your last 20 cells: 1 when the
// cell was among them and the walk's goal lies within 4 cells of it in x and in y (the walk
// goes round in circles near its end; the caller cancels it), else 0.
int path_walker_is_looping(int x, int y);
