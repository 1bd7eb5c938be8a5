// The trade session with another player: a trade of 16 slots a side, run by the server, both
// sides' acceptance and the trade window. Main thread only.
#pragma once

#include <cstdint>

// How far each side has accepted the trade: 0 not, 1 first accept, 2 confirmed. The server's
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
// Ends any trade (the server closed it, or a connection was made): both sides' acceptance and
// the partner are cleared and the trade window hidden.
void end_trade();
