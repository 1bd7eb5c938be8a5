#include "items/trade_log.h"

int trade_log_mode = 0;

void destroy_trade_log() {}

// The trade log keeps nothing yet, so there is nothing to write or close.
void trade_log_write_if_done() {}
void trade_log_closed() {}

// The trade log has no running trade to end until the trade-log code keeps one.
void trade_log_aborted() {}
