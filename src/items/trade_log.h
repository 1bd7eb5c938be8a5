// The trade log: a record of each successful trade (who traded with whom, when, which items
// went each way), written to the console, to "trade_<user>.log" in the per-server
// configuration folder, to both or nowhere, as `trade_log_mode` says. It watches the trade
// from the side: it copies both offers when you accept, learns that the trade closed, and
// writes the record at the next full inventory or storage items message, which is when a
// completed trade has taken effect.
//
// States: 0 idle -> 1 you accepted (each acceptance retakes the copies) -> 2 the server closed
// the trade while 1 (a close in any other state returns to 0) -> written and 0 at the next
// inventory or storage items message. An abort text returns to 0 at any time.
//
// Main thread only.
#pragma once

#include <ctime>

#include "items/trade.h"

// Options of this module, registered in the options table; change them only through
// their change handlers. 0 nowhere, 1 console, 2 file, 3 console and file.
extern int trade_log_mode;

// The clock of the record's date and time; tests put their own in.
extern time_t (*trade_log_clock)();

// You sent TRADE_AGREE: both old copies go, new ones are taken (yours under your log-in
// name) and the state becomes 1.
void trade_log_accepted(const char* partner_name, const trade_item* your_items, const trade_item* partner_items,
                        int count);
// The server ended the trade: 2 after your acceptance, else 0.
void trade_log_closed();
// The server aborted the trade ("aborted the trade." or "Trade session failed"): 0.
void trade_log_aborted();
// After every full inventory and every storage items message: writes the record of a trade
// that closed after your acceptance (unless the mode is 0) and returns to 0 in any case.
void trade_log_write_if_done();
// The state now (0, 1 or 2).
int trade_log_state();

// Frees both copies and forgets the file's path (shutdown).
void destroy_trade_log();
