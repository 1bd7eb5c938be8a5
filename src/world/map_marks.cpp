#include "world/map_marks.h"

char npc_mark_template[26] = "%s (npc)";
int enable_3d_map_markers = 1;
int filter_3d_map_markers = 0;

hash_table* server_marks = nullptr;
