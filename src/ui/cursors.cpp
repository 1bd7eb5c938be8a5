#include "ui/cursors.h"

void read_harvestable_names() {}
void read_entrable_names() {}
void read_cursor_image() {}
void make_sdl_cursors() {}
void select_mouse_cursor(int cursor) { (void)cursor; }
void cursors_cleanup() {}
