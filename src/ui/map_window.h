// Continent maps and the map window's view: the continents and the maps with their places on
// the continent pictures (read once from "continfo.lst" and "mapinfo.lst"), the layout and
// drawing of the local map or continent view (marks, your position, the walk's destination,
// the map outlines, legend and labels) and the mark operations. The "Map" root window and
// its handlers (world/map_root_window) call these; the marks themselves are kept by
// world/map_marks. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/textures.h"

struct map_mark;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern float minimap_scale;
extern int rotate_minimap;
extern int pin_minimap;
extern int continent_map_boundaries;

// One continent: its name and the stem of its overview picture (heap strings).
struct cont_overview_entry {
  char* name;
  char* file;
};
// The map list's picture units: 1/512 of a continent picture, y counted from the bottom.
constexpr int CONTINENT_UNITS = 512;

// One map on its continent picture.
struct continent_map_entry {
  uint16_t continent;       // index into cont_overview_maps
  uint16_t x1, y1, x2, y2;  // the map's rectangle in CONTINENT_UNITS
  char* name;               // the map file as "mapinfo.lst" writes it (heap); null ends the list
  int weather_kind;         // weather_type_from_name of its weather word, 0 without
};

// Built by load_continent_map_lists, freed by cleanup_mapinfo.
extern cont_overview_entry* cont_overview_maps;
extern int cont_overview_count;
extern continent_map_entry* continent_maps;  // continent_map_count entries and the terminator
extern int continent_map_count;

// The view's two squares in drawable pixels: the small inset at the top left and the map.
struct map_view_rects {
  int inset_left, inset_right, inset_top, inset_bottom;
  int map_left, map_right, map_top, map_bottom;
};
extern map_view_rects map_view_layout;
extern float map_view_scale;                // the UI scale when the view was laid out
extern texture_handle map_picture;          // the current map's picture
extern texture_handle continent_picture;    // TEXTURE_NONE until a continent is shown
extern int16_t shown_continent;             // whose picture continent_picture is; -1 none
extern texture_handle paper_texture;        // stands in for a continent picture; registered at need
// Another map picked in the continent view, drawn in place of the current one; TEXTURE_NONE
// shows the current map. Set by the map window.
extern texture_handle other_map_picture;

// Start-up: the continents (two built in when "continfo.lst" is missing) and the maps.
void load_continent_map_lists();
// Shutdown: frees both lists.
void cleanup_mapinfo();
// The map's index in the map list by exact file name, -1 when it is not listed.
int find_map_index_by_file(const char* file_name);

// Readies the view for the current map: its picture, the continent's picture, the map
// pointer and the layout. 0, with "There is no map for this place." in the console, when the
// map has no picture or no maps are listed.
int open_current_map_view();
// Lays the two squares out beside the nominal HUD strips: the map square as large as fits
// with a quarter of its size to its left for the inset, centred in the rest of the window.
void layout_map_view();
// Draws the local view (the map, or another map picked) or the continent view, with the
// inset opaque while hovered.
void draw_map_view(int local_view, int inset_hovered);
// Crosses and texts of the marks that pass the filter, on a map of width x height tiles.
void draw_map_marks(const map_mark* marks, int count, int width, int height);
// "Cursor position" and the cell under the mouse, while the mouse is over the map square.
void draw_cursor_cell(int width, int height);

// Adds an own mark of the current map at cell (x, y) in the colour for new marks and saves
// the marks: 1, or 0 for a cell outside the map or a full list (told in the console). The
// text ends at its first line end.
int add_map_mark_at(int x, int y, const char* text);
// The same at your position; 0 without your actor.
int add_map_mark_here(const char* text);
// Starts placing a mark at the cell under the mouse; the map window makes it on Enter.
void begin_map_mark_at_cursor();
// Deletes the mark (own or server) nearest the mouse within a tenth of the square's size,
// then saves and reloads the marks.
void delete_nearest_map_mark();
// The map of the current map's continent whose rectangle holds the window point in the
// continent view (bounds exclusive), as an index into continent_maps; -1 for none.
int continent_map_at(int x, int y);
