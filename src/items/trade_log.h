// The trade log.
#pragma once

void destroy_trade_log();
