#include "items/storage.h"

#include "ui/managed_windows.h"

storage_switches storage_window_switches = {0, 0, 0, 0, 0};

// The storage window and its lists come with the storage window's code; until then its messages
// have nothing to fill.
void set_storage_categories(const uint8_t*, int) {}
void set_storage_items(const uint8_t*, int) {}
void show_storage_text(const char*, int) {}

int dragged_storage_item = -1;
// Per run: filled by the storage's messages once its code comes; until then empty and closed.
storage_item storage_items[STORAGE_ITEM_COUNT];
int storage_view_only = 0;
int storage_open = 0;
uint32_t storage_refused_time = 0;

// The storage window's own reasons to stay open come with its code; until then nothing
// keeps it.
void close_storage_on_map_change() {
  const int id = mwin_get_id(MW_STORAGE);
  if (win_is_shown(id)) win_hide(id);
  mwin_clear_hidden_by_all(MW_STORAGE);
}
