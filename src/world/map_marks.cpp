#include "world/map_marks.h"

char npc_mark_template[26] = "%s (npc)";
int enable_3d_map_markers = 1;
int filter_3d_map_markers = 0;

hash_table* server_marks = nullptr;

map_mark map_marks[MAP_MARK_SLOTS];
int map_mark_count = 0;
map_mark other_map_marks[MAP_MARK_SLOTS];
int other_map_mark_count = 0;
int other_map_width = 0;
int other_map_height = 0;

int mark_filter_active = 0;
char mark_filter_text[MARK_FILTER_SIZE] = "";
mark_rgb mark_colour = {0, 255, 0};
int pending_mark_active = 0;
int pending_mark_x = 0;
int pending_mark_y = 0;

// The mark files come with the map change; until then marks live for the session only, so
// the list in memory already is what a reload would read.
void write_map_marks_file() {}
void reload_map_marks() {}
void write_server_marks_file() {}
