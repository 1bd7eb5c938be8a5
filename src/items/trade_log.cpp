#include "items/trade_log.h"

void destroy_trade_log() {}
