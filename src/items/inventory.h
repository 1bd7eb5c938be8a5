// The inventory.
#pragma once

#include <cstdint>

#include "gfx/textures.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int independant_inventory_action_modes;
extern int item_window_on_drop;

constexpr int ITEM_IMAGE_TEXTURES = 32;

extern texture_handle item_image_textures[ITEM_IMAGE_TEXTURES];

// The six quantity presets of the inventory and the selected one; kept between runs by the
// client state.
constexpr int QUANTITY_PRESET_COUNT = 6;
struct quantity_preset {
  int value;
  int length;    // of the text
  char text[12];  // the value in decimal
};
struct quantity_preset_set {
  quantity_preset presets[QUANTITY_PRESET_COUNT];
  int selected;  // 0 .. QUANTITY_PRESET_COUNT - 1
};
extern quantity_preset_set quantity_presets;
// Sets a preset's value and its text; an index outside the six does nothing.
void set_quantity_preset(int index, int value);

// The inventory window's switches (0 or 1); kept between runs by the client state.
struct inventory_switches {
  int small_size;
  int manual_size;
  int allow_equip_swap;
  int mix_all;
  int stoall_nolastrow;
  int dropall_nolastrow;
  int stoall_nofirstrow;
  int dropall_nofirstrow;
  int auto_get_all;
  int disable_text_block;
  int buttons_on_left;
  int equip_grid_on_left;
  int mod_click_any_cursor;  // 1 at start
};
extern inventory_switches inventory_window_switches;

// Runs on the timer thread.
void age_inventory_action_markers(int elapsed_ms);

// ---- the inventory table and the server's item messages ----

constexpr int INVENTORY_SLOT_COUNT = 44;  // 0-35 carried, 36-43 equipment

// One slot of the inventory.
struct inventory_item {
  int16_t unique_id;   // the server's item id; -1 while the server sends none
  int image_id;
  int position;        // the slot as the server gave it
  int quantity;        // 0: empty slot
  int is_ingredient;   // flag bit 1
  int is_usable;       // flag bit 3
  int is_stackable;    // flag bit 2
  int action_sent;     // 31 use, 42 use with, -1 none
  int action_age_ms;
  uint32_t cooldown_end;     // SDL ticks; 0 none
  uint32_t cooldown_length;  // ms; 1 when none (it divides)
};
extern inventory_item inventory[INVENTORY_SLOT_COUNT];

// 1 while the server's item records carry a 2-byte item id (10-byte records), 0 for 8-byte
// records; set from the size of HERE_YOUR_INVENTORY, read by every parser of item lists.
extern int item_uid_enabled;

// The item message panel: a colour byte, then the text; the serial grows with each change so
// that windows know to wrap it again.
constexpr int INVENTORY_TEXT_SIZE = 300;
extern char inventory_text[INVENTORY_TEXT_SIZE];
extern uint64_t inventory_text_serial;

// HERE_YOUR_INVENTORY: a count byte, then count item records in the current record size
// (checked by the dispatcher); replaces the 44 slots.
void fill_inventory_from_server(const uint8_t* payload);
// One item record (8 or 10 bytes by item_uid_enabled) sets its slot.
void update_inventory_item(const uint8_t* record);
// Empties one slot; positions outside the table are ignored.
void remove_inventory_item(int slot);
// GET_ITEMS_COOLDOWN: records of 5 bytes {slot, length s, -, remaining s, -}.
void set_items_cooldown(const uint8_t* payload, int length);

// The inventory window's own action mode (0 walk or pick up, 1 look, 2 use, 3 use with).
extern int inventory_action_mode;
// Takes modes 0 to 3 unless the option `independant_inventory_action_modes` is on.
void sync_inventory_action_mode(int mode);

// The inventory slot being dragged, -1 for none.
extern int dragged_slot;
// The inventory slot selected to be used on a map object, -1 for none.
extern int use_item;
// Draws the item being dragged (a carried slot, or a storage item with from_storage) at the
// pointer, smaller with small.
void draw_dragged_item(int slot, int from_storage, int small);
// Forgets item-use marks older than 1000 ms (the frame's periodic tasks).
void expire_item_use_marks();

// The amount that drags, deposits, withdrawals and trade offers use: the selected preset's
// value, or the custom quantity's while that is selected.
extern int current_quantity;
// The custom quantity slot after the six presets (the console's "quantity" and the item
// lists set it); it has no box and is not saved.
constexpr int CUSTOM_QUANTITY_SLOT = QUANTITY_PRESET_COUNT;
extern int custom_quantity;
// Sets the custom quantity and makes it the current quantity.
void set_custom_quantity(int value);
