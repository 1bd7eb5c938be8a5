#include "items/trade.h"

#include <cstring>

#include "items/inventory.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

// Per trade session.
int your_accept_state = 0;
int partner_accept_state = 0;
char trade_partner_name[TRADE_PARTNER_NAME_SIZE];
int partner_storage_available = 0;

// The trade slots and the window come with the trade window itself; until then a trade only
// refills the inventory and keeps the partner and the acceptance.
void set_trade_object(const uint8_t*) {}
void remove_trade_object(const uint8_t*) {}

void start_trade_with_items(const uint8_t* payload) {
  fill_inventory_from_server(payload);
  your_accept_state = 0;
  partner_accept_state = 0;
}

void set_trade_partner_name(const uint8_t* payload, int length) {
  if (!payload || length < 1) return;
  partner_storage_available = payload[0];
  int n = length - 1;
  if (n > TRADE_PARTNER_NAME_SIZE - 1) n = TRADE_PARTNER_NAME_SIZE - 1;
  memcpy(trade_partner_name, payload + 1, static_cast<size_t>(n));
  trade_partner_name[n] = '\0';
}

void end_trade() {
  your_accept_state = 0;
  partner_accept_state = 0;
  partner_storage_available = 0;
  trade_partner_name[0] = '\0';
  int window = mwin_get_id(MW_TRADE);
  if (window >= 0) win_hide(window);
}
