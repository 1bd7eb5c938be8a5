// Map marks; the server marks are kept in a hash table by server id.
#pragma once

#include "core/hash_table.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char npc_mark_template[26];
extern int enable_3d_map_markers;
extern int filter_3d_map_markers;

extern hash_table* server_marks;
