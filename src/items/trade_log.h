// The trade log.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int trade_log_mode;

void destroy_trade_log();

// After every full inventory and every storage list: takes the snapshot that a finished
// trade is written from.
void trade_log_write_if_done();
// The server ended the trade.
void trade_log_closed();
// The server aborted the trade ("aborted the trade." or "Trade session failed").
void trade_log_aborted();
