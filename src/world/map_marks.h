// Map marks: short texts pinned to height-map cells of a map. The current map's list holds the
// player's own marks first and then the server's marks merged in; the map window keeps a
// second list for another map it shows. The server marks of every map are kept in a hash
// table by server id. Main thread only.
#pragma once

#include <cstdint>

#include "core/hash_table.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern char npc_mark_template[26];
extern int enable_3d_map_markers;
extern int filter_3d_map_markers;

extern hash_table* server_marks;

// A mark's text: 511 characters.
constexpr int MAP_MARK_TEXT_SIZE = 512;
constexpr int MAP_MARK_SLOTS = 300;     // own marks and merged server marks together
constexpr int MAX_USER_MAP_MARKS = 250;  // own marks of one map
constexpr int MARK_FILTER_SIZE = 40;     // 39 characters

struct map_mark {
  int32_t x, y;                    // height-map cells; x < 0 marks a deleted or empty slot
  char text[MAP_MARK_TEXT_SIZE];
  uint8_t server_side;             // 1: merged from the server marks
  int32_t server_id;               // -1 for own marks
  int r, g, b;                     // 0-255
};

struct mark_rgb {
  int r, g, b;
};

// The current map's marks: map_mark_count slots in use.
extern map_mark map_marks[MAP_MARK_SLOTS];
extern int map_mark_count;
// Another map picked in the continent view: its marks and its size in tiles.
extern map_mark other_map_marks[MAP_MARK_SLOTS];
extern int other_map_mark_count;
extern int other_map_width;
extern int other_map_height;

// The map window's mark filter: while active only marks whose text holds the filter text
// (any case) are shown or deleted.
extern int mark_filter_active;
extern char mark_filter_text[MARK_FILTER_SIZE];
// The colour given to new own marks; 0, 255, 0 at start.
extern mark_rgb mark_colour;
// A mark being placed in the map window: its cell; the text is the typed input line.
extern int pending_mark_active;
extern int pending_mark_x;
extern int pending_mark_y;

// Reads the own marks of a map from "<map file name>.txt" in the configuration folder (or
// beside the data) into the list: at most 250, each line "x y|r,g,b| text" or, without the
// colour, "x y text" (green). A line without both numbers and a text is logged and skipped.
// Without a file the count is 0. 1 when the file was read.
int read_map_marks(const char* map_file_name, map_mark* list, int* count);
// Saves the current map's own marks (deleted ones and server marks left out) to their file.
void write_map_marks_file();
// Puts the server marks of the current map into the list after the own marks, in the slots
// server marks held before and then after the end, up to 300 slots; merged marks that are
// gone are cleared, and empty slots at the end of the list dropped.
void merge_server_marks();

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

// The server marks kept at most, over all maps: past it a new mark is refused (logged).
constexpr int MAX_SERVER_MARKS = 1000;

// Drops every server mark and makes an empty table.
void reset_server_marks();
// After log-in: the table from "servermarks_<login>.dat" in the configuration folder (marks
// the server changed and that are not saved yet are saved first).
void load_server_marks();
// Writes every server mark to that file, one "id x y map text" line each, atomically.
void write_server_marks_file();
// Writes the file when the server changed a mark since it was last written: the server's
// marks are saved once, later, at a map change, a disconnect and with the local files, not
// with every message.
void save_server_marks_if_changed();
// The current map's marks again: its own marks read back from their file into map_marks and
// the server marks of that map merged in.
void reload_map_marks();
// SEND_MAP_MARKER: replaces any mark of the same id and merges the marks into the current
// map's list again; the file is written later (save_server_marks_if_changed). A mark that
// could not be read back as itself (no map name, a blank in it, or a line end in the text),
// and a new one past MAX_SERVER_MARKS, is refused with a log line.
void add_server_mark(const server_mark& mark);
// REMOVE_MAP_MARKER: removes the mark of that id and merges again; the file follows later.
void remove_server_mark(int id);

// Inside the scene's transform, once per frame of the game window: the marks within 20 world
// units of you on both axes (and through the map window's filter while
// `filter_3d_map_markers` is on) get their text floating 2.3 units over the ground (cut to
// 20 characters and "...") over a column of rising squares. Nothing without your actor.
void draw_map_mark_labels();
