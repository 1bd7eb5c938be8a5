// The trade window: a trade between the player and one other player, 16 slots a side, run by
// the server. Main thread only.
#pragma once

#include <cstdint>

// Acceptance of each side: 0 not accepted, 1 accepted once, 2 accepted twice. The server's
// accept and reject messages raise and clear them.
extern int your_accept_state;
extern int partner_accept_state;

constexpr int TRADE_PARTNER_NAME_SIZE = 20;  // 19 characters
extern char trade_partner_name[TRADE_PARTNER_NAME_SIZE];
// 1 when the partner may offer from storage.
extern int partner_storage_available;

// GET_TRADE_OBJECT: one trade slot of either side (9 bytes, 11 with item ids; checked by the
// dispatcher).
void set_trade_object(const uint8_t* record);
// REMOVE_TRADE_OBJECT: quantity u32, trade slot u8, side u8.
void remove_trade_object(const uint8_t* record);
// GET_YOUR_TRADEOBJECTS: an inventory list (count byte, then the records) that starts a trade.
void start_trade_with_items(const uint8_t* payload);
// GET_TRADE_PARTNER_NAME: a storage flag byte, then the partner's name (not terminated).
void set_trade_partner_name(const uint8_t* payload, int length);
// The server closed the trade, or a connection was made: no partner, window hidden.
void end_trade();
