#include "items/trade.h"

#include "ui/managed_windows.h"
#include "ui/windows.h"

// Per trade session.
int trade_you_accepted = 0;
int trade_other_accepted = 0;

void end_trade_session() {
  trade_you_accepted = 0;
  trade_other_accepted = 0;
  int window = mwin_get_id(MW_TRADE);
  if (window >= 0) win_hide(window);
}
