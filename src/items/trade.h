// The trade session with another player and its window ("Trade", managed window 0): 16 slots
// a side, your offer on the left and the partner's on the right, an accept button under each,
// the inventory text at the bottom. The server runs the trade; the client shows the two lists
// it receives, sends offers, withdrawals and examinations, and the two-step acceptance (a third
// click withdraws it). The window is created on first use and lives until shutdown.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int TRADE_SLOT_COUNT = 16;
// Where an item comes from (your side) or where you want it to go (the partner's side).
constexpr int TRADE_FROM_INVENTORY = 1;
constexpr int TRADE_FROM_STORAGE = 2;

// One trade slot.
struct trade_item {
  int source;          // TRADE_FROM_INVENTORY or TRADE_FROM_STORAGE (the destination on the partner's side)
  int image_id;
  int quantity;        // 0: an empty slot
  int16_t unique_id;   // -1 while the server sends no item ids
};
extern trade_item your_trade_items[TRADE_SLOT_COUNT];
extern trade_item partner_trade_items[TRADE_SLOT_COUNT];

// How far each side has accepted the trade: 0 not, 1 first accept, 2 confirmed. The server's
// accept and reject messages raise and clear them.
extern int your_accept_state;
extern int partner_accept_state;

constexpr int TRADE_PARTNER_NAME_SIZE = 20;  // 19 characters
extern char trade_partner_name[TRADE_PARTNER_NAME_SIZE];
// 1 when storage items may be offered and received items may be sent to storage.
extern int partner_storage_available;

// ---- the server's messages ----

// GET_TRADE_OBJECT: one trade slot of either side (9 bytes, 11 with item ids; checked by the
// dispatcher). The quantity is added to the slot's; slots above 15 are ignored.
void set_trade_object(const uint8_t* record);
// REMOVE_TRADE_OBJECT: quantity u32, trade slot u8, side u8; subtracts from the slot.
void remove_trade_object(const uint8_t* record);
// GET_YOUR_TRADEOBJECTS: an inventory list (count byte, then the records, checked by the
// dispatcher) that starts a trade: both sides emptied, the inventory refilled, both
// acceptances cleared, the manufacture and magic windows hidden, the inventory window opened
// and the trade window toggled.
void start_trade_with_items(const uint8_t* payload);
// GET_TRADE_PARTNER_NAME: a storage flag byte, then the partner's name (not terminated), read
// within `length` and cut to 19 characters.
void set_trade_partner_name(const uint8_t* payload, int length);
// Ends any trade (the server closed it, or a connection was made): both sides' acceptance, the
// storage flag and the partner are cleared and the trade window hidden.
void end_trade();

// ---- the window ----

// Creates the window on first use, else shows and raises it.
void open_trade_window();
// Registers the opener with the managed windows (start-up).
void register_trade_window();
// The window's id, -1 before its first opening.
int trade_window_id();
// Destroys the window and empties both sides (tests).
void reset_trade_window();

// Where everything of the window stands, in window pixels at its scale.
struct trade_layout {
  int border, cell;
  int your_grid_left, partner_grid_left, grid_top;
  int your_button_left, partner_button_left, button_width;
  int button_top, button_bottom;
  int text_x, text_y, text_width, text_height;
  int width, height;
};
struct trade_layout_input {
  float scale;
  int box_size;
  int line_height;        // at the window's scale
  int small_line_height;  // at its small zoom
};
trade_layout compute_trade_layout(const trade_layout_input& in);
const trade_layout& current_trade_layout();
