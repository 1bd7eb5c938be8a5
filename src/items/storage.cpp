#include "items/storage.h"

storage_switches storage_window_switches = {0, 0, 0, 0, 0};

// The storage window and its lists come with the storage window's code; until then its messages
// have nothing to fill.
void set_storage_categories(const uint8_t*, int) {}
void set_storage_items(const uint8_t*, int) {}
void show_storage_text(const char*, int) {}

int dragged_storage_item = -1;
