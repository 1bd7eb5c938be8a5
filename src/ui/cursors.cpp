#include "ui/cursors.h"

int cursor_scale_factor = 1;

void read_harvestable_names() {}
void read_entrable_names() {}
void read_cursor_image() {}
void make_sdl_cursors() {}
void select_mouse_cursor(int cursor) { (void)cursor; }
void cursors_cleanup() {}
