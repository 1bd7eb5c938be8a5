// The storage window.
#pragma once

#include <cstdint>

// Its switches (0 or 1); kept between runs by the client state.
struct storage_switches {
  int autoclose;
  int auto_select;
  int sort_categories;
  int disable_filter;
  int sort_items;
};
extern storage_switches storage_window_switches;

// STORAGE_LIST: a signed count byte, then per category an id byte and a NUL-terminated name.
void set_storage_categories(const uint8_t* payload, int length);
// STORAGE_ITEMS: a marker or count byte, a category id byte, then storage item records.
void set_storage_items(const uint8_t* payload, int length);
// STORAGE_TEXT: a colour byte, then the text.
void show_storage_text(const char* text, int length);

// A map change asks the storage window to close: it is hidden and leaves the windows that
// hide-all would show again.
void close_storage_on_map_change();

// The items of the storage's current category, as the item windows read them.
constexpr int STORAGE_ITEM_COUNT = 300;
struct storage_item {
  int storage_id;     // the server's id of the stored item, what requests send
  int image_id;
  int quantity;       // 0: free entry
  int16_t unique_id;  // -1 when unique ids are off
};
extern storage_item storage_items[STORAGE_ITEM_COUNT];
// Whether the storage can only be looked at, and whether a category list opened it.
extern int storage_view_only;
extern int storage_open;
// When a storage action was last refused (SDL ticks, ms; 0 none): a view-only grid flashes.
extern uint32_t storage_refused_time;

// The storage item being dragged, -1 for none.
extern int dragged_storage_item;
