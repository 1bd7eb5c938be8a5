// Mouse pointers and the harvestable and enterable object lists.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int cursor_scale_factor;
constexpr int MAX_CURSOR_SCALE = 2;

void read_harvestable_names();
void read_entrable_names();
void read_cursor_image();
void make_sdl_cursors();
void select_mouse_cursor(int cursor);
void cursors_cleanup();
