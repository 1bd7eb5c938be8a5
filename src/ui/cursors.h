// Mouse pointers and the harvestable and enterable object lists.
#pragma once

void read_harvestable_names();
void read_entrable_names();
void read_cursor_image();
void make_sdl_cursors();
void select_mouse_cursor(int cursor);
void cursors_cleanup();
