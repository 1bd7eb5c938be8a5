// Continent maps and the map window.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern float minimap_scale;
extern int rotate_minimap;
extern int pin_minimap;
extern int continent_map_boundaries;

void load_continent_map_lists();
// The map's index in the map list by its file name, -1 when it is not listed.
int find_map_index_by_file(const char* file_name);
void cleanup_mapinfo();
void setup_map_window(int width, int height);

// Adds an own mark of the current map at cell (x, y) in the colour for new marks and saves
// the marks: 1, or 0 for a cell outside the map or a full list (told in the console).
int add_map_mark_at(int x, int y, const char* text);
// The same at your position; 0 without your actor.
int add_map_mark_here(const char* text);
