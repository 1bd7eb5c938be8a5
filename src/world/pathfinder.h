// The click-to-walk path.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int always_pathfinding;
extern int pf_search_destination_area;

void step_along_walk_path();
