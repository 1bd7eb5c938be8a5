// Map marks; the server marks are kept in a hash table by server id.
#pragma once

#include "core/hash_table.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char npc_mark_template[26];
extern int enable_3d_map_markers;
extern int filter_3d_map_markers;

extern hash_table* server_marks;

// A mark's text: 511 characters.
constexpr int MAP_MARK_TEXT_SIZE = 512;

struct mark_rgb {
  int r, g, b;
};
// The colour given to new own marks; 0, 255, 0 at start.
extern mark_rgb mark_colour;

// Console "mark": the text after the blanks (more than one character) becomes a mark at your
// position, confirmed in the console; returns 1.
int command_mark(const char* text, int length);
// Removes the first mark whose text equals the given one (any case), a server mark also from
// the server marks; with announce, confirms it in the console. Then the marks are saved and
// drawn again.
void remove_map_mark_by_text(const char* text, int length, int announce);

// ---- server marks ----

// A mark the server placed: on any map, kept for all maps in one table and one file per
// player, and merged into the current map's marks.
struct server_mark {
  int id;
  int x, y;            // height-map cells
  char map_name[50];   // the map's file name, 49 characters
  char text[102];      // 101 characters
};

// Drops every server mark and makes an empty table.
void reset_server_marks();
// After log-in: the table from "servermarks_<login>.dat" in the configuration folder.
void load_server_marks();
// Writes every server mark to that file, one "%d %d %d %s %s" line each.
void write_server_marks_file();
// The current map's marks again: its own marks and the server marks of that map.
void reload_map_marks();
// SEND_MAP_MARKER: replaces any mark of the same id, then writes the file and reloads.
void add_server_mark(const server_mark& mark);
// REMOVE_MAP_MARKER: removes the mark of that id, then writes the file and reloads.
void remove_server_mark(int id);
