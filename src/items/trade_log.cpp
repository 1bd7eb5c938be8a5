#include "items/trade_log.h"

int trade_log_mode = 0;

void destroy_trade_log() {}
