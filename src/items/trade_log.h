// The trade log.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int trade_log_mode;

void destroy_trade_log();
