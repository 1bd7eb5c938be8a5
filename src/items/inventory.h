// The inventory: the client's copy of what the player carries and wears, and the requests
// that act on it.
//
// The table holds 44 slots: 0-35 carried (the backpack), 36-43 worn. The server owns the
// truth; the handlers below fill the table from its messages (HERE_YOUR_INVENTORY 19,
// INVENTORY_ITEM_TEXT 20, GET_NEW_INVENTORY_ITEM 21, REMOVE_ITEM_FROM_INVENTORY 22,
// GET_ITEMS_COOLDOWN 77), and every change the player asks for goes out as a request (the
// senders below) that the server answers with those messages. Around the table the module
// keeps a little bookkeeping of its own:
// - per-slot action marks (the last use or use-with sent), so that the right sound plays
//   when the server's answer arrives; aged and dropped after 2000 ms by the fast timer;
// - per-slot use requests not yet answered by a quantity drop, so that used items are
//   counted (event counters) when the quantity falls; forgotten after 1000 ms;
// - per-slot cool-downs from the server;
// - one pending equipment swap: equipping an item over a worn one moves the worn one to a
//   free carried slot first, and, once the new item's old slot is reported empty, on into it;
// - the short item message of the inventory window with a serial that grows on every change.
//
// Callers: the dispatcher (server messages), the inventory window and the quickbar (clicks,
// drawing), the game window (dropping a dragged item, using an item on an object), the
// frame's 500 ms tasks (expire_item_use_marks) and the fast timer (age_inventory_action_markers).
//
// Threads: everything here runs on the main thread, except age_inventory_action_markers,
// which the fast timer calls on its own thread. The two fields it touches, `action_sent` and
// `action_age_ms`, are atomics for that reason; no lock is taken. Everything else belongs to
// the main thread alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "gfx/textures.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int independant_inventory_action_modes;
extern int item_window_on_drop;

constexpr int ITEM_IMAGE_TEXTURES = 32;
// Pictures per item texture ("textures/items%d.dds", 5 x 5 pictures of 50 pixels).
constexpr int ITEM_IMAGES_PER_TEXTURE = 25;

// One handle per "textures/items%d.dds" (1..32) that exists, registered at start-up;
// TEXTURE_NONE for a file that does not.
extern texture_handle item_image_textures[ITEM_IMAGE_TEXTURES];
// Binds the texture of an item picture (image_id / 25) and gives the picture's texture
// coordinates (left, top, right, bottom): 1. An image id outside the loaded textures binds
// nothing and gives 0, so that the cell stays empty.
int bind_item_picture(int image_id, float uv[4]);

// The six quantity presets of the inventory and the selected one; kept between runs by the
// client state.
constexpr int QUANTITY_PRESET_COUNT = 6;
struct quantity_preset {
  int value;
  int length;    // of the text
  char text[12];  // the value in decimal
};
// One more entry after the six, the custom quantity (CUSTOM_QUANTITY_SLOT): it has no box and
// is not saved; the console's "quantity" and the item lists set and select it.
struct quantity_preset_set {
  quantity_preset presets[QUANTITY_PRESET_COUNT + 1];
  int selected;  // 0 .. QUANTITY_PRESET_COUNT
};
extern quantity_preset_set quantity_presets;
// Sets a preset's value and its text; an index outside the six does nothing.
void set_quantity_preset(int index, int value);

// The inventory window's switches (0 or 1); kept between runs by the client state.
struct inventory_switches {
  int small_size;
  int manual_size;
  int allow_equip_swap;  // equipping over a worn item of the same kind swaps the two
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

// ---- the table ----

constexpr int INVENTORY_SLOT_COUNT = 44;
constexpr int CARRIED_SLOT_COUNT = 36;     // slots 0-35
constexpr int FIRST_EQUIPMENT_SLOT = 36;   // slots 36-43
// Action marks (`action_sent`): the last request that used the slot.
constexpr int ITEM_ACTION_NONE = -1;
constexpr int ITEM_ACTION_USE = 31;       // ACTIVATE_INVENTORY_SLOT
constexpr int ITEM_ACTION_USE_WITH = 42;  // COMBINE_INVENTORY_SLOTS
// An action mark older than this is dropped by the fast timer.
constexpr int ITEM_ACTION_MARK_MS = 2000;
// Use requests not answered within this are forgotten (the frame's 500 ms task).
constexpr uint32_t ITEM_USE_REQUEST_MS = 1000;
// A pending equipment swap not completed within this is dropped.
constexpr uint32_t EQUIP_SWAP_MS = 2000;
// The quickbar's refused use shades its slot this long.
constexpr uint32_t REFUSED_USE_SHADE_MS = 250;

// One slot of the inventory.
struct inventory_item {
  int16_t unique_id = -1;  // the server's item id; -1 while the server sends none
  int image_id = 0;        // picture image_id % 25 of texture image_id / 25
  int position = 0;        // the slot as the server gave it; requests send this byte
  int quantity = 0;        // 0: empty slot
  int is_ingredient = 0;   // flag bit 1: manufacture may use it
  int is_usable = 0;       // flag bit 3: a use request may be sent
  int is_stackable = 0;    // flag bit 2
  // Shared with the fast timer's thread: read and written only as atomics.
  std::atomic<int> action_sent{ITEM_ACTION_NONE};  // ITEM_ACTION_USE, ITEM_ACTION_USE_WITH or none
  std::atomic<int> action_age_ms{0};               // ms since action_sent was set
  uint32_t cooldown_end = 0;     // inventory_clock() ticks, ms; 0 none
  uint32_t cooldown_length = 1;  // ms; 1 when none (it divides)
};
extern inventory_item inventory[INVENTORY_SLOT_COUNT];

// 1 while the server's item records carry a 2-byte item id (10-byte records), 0 for 8-byte
// records; set from the size of HERE_YOUR_INVENTORY, read by every parser of item lists.
extern int item_uid_enabled;

// The clock of cool-downs, use requests and swaps: SDL ticks in ms; tests put their own in.
extern uint32_t (*inventory_clock)();

// Per slot: when the quickbar last refused to use it (inventory_clock ms; 0 none). The
// inventory window and the quickbar shade the slot for REFUSED_USE_SHADE_MS after it.
// Cleared when the whole inventory arrives.
extern uint32_t refused_use_time[INVENTORY_SLOT_COUNT];
// Per slot: use requests sent and not yet matched by a quantity drop, and when the last was
// sent (inventory_clock ms; 0 none).
extern int use_requests_pending[INVENTORY_SLOT_COUNT];
extern uint32_t use_request_time[INVENTORY_SLOT_COUNT];

// ---- the server's messages ----

// HERE_YOUR_INVENTORY after the dispatcher's size check: a count byte, then count item
// records in the current record size; replaces the 44 slots (also the trade's start list).
void fill_inventory_from_server(const uint8_t* payload);
// One item record (8 or 10 bytes by item_uid_enabled) sets its slot: used items are counted,
// harvests too, the use sound plays and a pending swap may complete.
void update_inventory_item(const uint8_t* record);
// Empties one slot; slots outside the table are ignored.
void remove_inventory_item(int slot);
// GET_ITEMS_COOLDOWN: entries of 5 bytes {slot, length s, -, remaining s, -}; every slot
// without an entry loses its cool-down.
void set_items_cooldown(const uint8_t* payload, int length);
// INVENTORY_ITEM_TEXT after the dispatcher's size check: becomes the inventory text; a
// creation or failed-creation line is told to the counters and recipes; the console shows it
// unless an item window shows it already (or the mixed-message filter hides it).
void take_inventory_item_text(const uint8_t* payload, int length);

// ---- the inventory text ----

// The item message panel: a colour byte (127 + colour index), then the text; the serial grows
// with each change so that windows know to wrap it again.
constexpr int INVENTORY_TEXT_SIZE = 300;
extern char inventory_text[INVENTORY_TEXT_SIZE];
extern uint64_t inventory_text_serial;
// Sets the text in a colour (at most 298 characters; "" clears it) and counts the change.
void set_inventory_text(int colour_index, const char* text);

// ---- requests ----

// Each sends the slot's `position` byte; slots outside the table send nothing.
void send_examine_inventory_slot(int slot);
void send_relocate_inventory_slot(int from_slot, int to_slot);
void send_drop_from_inventory(int slot, uint32_t quantity);
void send_deposit_to_storage(int slot, uint32_t quantity);
void send_withdraw_from_storage(int storage_id, uint32_t quantity);
// ACTIVATE_INVENTORY_SLOT: the use is counted and the slot marked ITEM_ACTION_USE.
void use_inventory_item(int slot);
// COMBINE_INVENTORY_SLOTS (first, second): the use is counted for the first slot and both
// are marked ITEM_ACTION_USE_WITH.
void use_inventory_items_together(int first_slot, int second_slot);

// Moves an item to slot `to`: 1 when a RELOCATE_INVENTORY_SLOT was sent, else 0. A worn item
// whose target holds an item (or is `skip`) goes to the first free carried slot other than
// skip instead, or, with none free, onto the one carried stack of its kind (several or none:
// the inventory text says so). The target of the request sent is kept for the next move.
int move_inventory_item(int from, int to, int skip);
// Equips a carried item: with "allow_equip_swap" on over the worn item of its kind (the
// worn one goes to a free carried slot first, and on into the emptied slot later), else into
// the first free equipment slot. A move that cannot be made plays "alert1" and says "Cannot
// equip the item!" in the inventory text.
void equip_item_from_slot(int slot);
// Records a pending swap by hand: the worn item went to held_slot and the item from
// source_slot is on its way into the worn slot (the inventory window's drop on a worn cell).
void record_equip_swap(int held_slot, int source_slot);
// The target of the last request move_inventory_item sent, -1 when its last call sent none.
int last_inventory_move_target();
// 1 when the slot holds the worn item of a pending swap; windows do not draw that slot.
int slot_held_for_equip_swap(int slot);
// Drops a pending swap once the inventory text changed or EQUIP_SWAP_MS passed; the inventory
// window and the quickbar call it when they draw.
void expire_pending_equip_swap();

// Counts one more use request for a slot 0-43 and stamps its time (game window, quickbar,
// inventory window).
void mark_item_use_sent(int slot);
// Forgets use requests older than ITEM_USE_REQUEST_MS (the frame's 500 ms tasks).
void expire_item_use_marks();
// Marks the slot with an action (ITEM_ACTION_USE or ITEM_ACTION_USE_WITH), or clears the mark
// with ITEM_ACTION_NONE.
void set_item_action_mark(int slot, int action);
// The fast timer, on its own thread: ages every action mark by the elapsed ms and drops the
// ones ITEM_ACTION_MARK_MS old.
void age_inventory_action_markers(int elapsed_ms);

// Back to the start of a run: an empty table, no text, no marks, no swap, item ids off, and
// the once-per-run notices not yet shown.
void reset_inventory();

// ---- the inventory window's state that other windows share ----

// The inventory window's own action mode (0 walk or pick up, 1 look, 2 use, 3 use with).
extern int inventory_action_mode;
// Takes modes 0 to 3 unless the option `independant_inventory_action_modes` is on.
void sync_inventory_action_mode(int mode);

// The inventory slot being dragged, -1 for none.
extern int dragged_slot;
// The inventory slot selected to be used on a map object, -1 for none.
extern int use_item;
// The slot chosen first in use-with mode, -1 for none.
extern int use_with_first;
// Draws the item being dragged (a carried slot, or a storage item with from_storage) at the
// pointer, smaller with small, with the amount the drag would move above it. An empty source
// slot ends the drag and the use-with choice.
void draw_dragged_item(int slot, int from_storage, int small);

// The amount that drags, deposits, withdrawals and trade offers use: the selected preset's
// value, or the custom quantity's while that is selected.
extern int current_quantity;
// The custom quantity slot after the six presets (the console's "quantity" and the item
// lists set it): the value of quantity_presets' entry CUSTOM_QUANTITY_SLOT.
constexpr int CUSTOM_QUANTITY_SLOT = QUANTITY_PRESET_COUNT;
extern int& custom_quantity;
// Sets the custom quantity and makes it the current quantity.
void set_custom_quantity(int value);
