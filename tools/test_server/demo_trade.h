// The demo world's trade: Mira trades with you. A trade-mode click on her (REQUEST_TRADE with
// her id) starts it the way a game server does: GET_YOUR_TRADEOBJECTS with your inventory,
// GET_TRADE_PARTNER_NAME with the storage flag set and her name, and her offer of three
// healing potions (GET_TRADE_OBJECT on her side). Then:
// - TRADE_OFFER_ITEM: your offer (an inventory slot, or a storage id in one byte below 256
//   and two from 256 on) comes back on your side, at most what you hold;
// - TRADE_WITHDRAW_ITEM: REMOVE_TRADE_OBJECT on your side;
// - EXAMINE_TRADE_SLOT: what the item looks like, as an INVENTORY_ITEM_TEXT;
// - TRADE_AGREE: your acceptance goes up (GET_TRADE_ACCEPT 0) and Mira follows you (1): she
//   accepts after your first accept, and again after your second, upon which the trade
//   closes after `close_delay_ms` (TRADE_CLOSED, your new inventory as HERE_YOUR_INVENTORY,
//   and STORAGE_ITEMS for every stored item the trade changed, the potions among them when
//   you asked for them in storage);
// - TRADE_DISAGREE: both acceptances drop (GET_TRADE_REJECT); so does every change of offer;
// - TRADE_LEAVE: "Mira aborted the trade." and TRADE_CLOSED.
// "#demo trade" walks you beside Mira. Every log-in finds no trade going.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread, the delayed close on the feature's ticker; one lock guards the trade,
// taken before the inventory's and the bank's.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoStorage;

class DemoTrade {
 public:
  static constexpr int SLOTS = 16;
  static constexpr uint32_t MIRA_POTIONS = 3;
  static constexpr const char* ABORT_LINE = "Mira aborted the trade.";

  // storage: the bank that stored items come from and go to; null: a trade without storage.
  // close_delay_ms: from both second acceptances to the close; 0 closes at once.
  DemoTrade(DemoWorld& world, Server& server, DemoStorage* storage, int start_x, int start_y, int close_delay_ms);

  // Whether a trade goes on (tests).
  bool trading();

 private:
  struct Offer {
    int item = -1;  // demo item index, -1 empty
    uint32_t quantity = 0;
    int source = 1;  // 1 inventory, 2 storage
    int from = -1;   // the inventory slot or the storage id
  };

  void arrive();
  void on_request(const Frame& frame);
  void on_offer(const Frame& frame);
  void on_withdraw(const Frame& frame);
  void on_examine(const Frame& frame);
  void on_agree(const Frame& frame);
  void on_disagree();
  void on_leave();
  void tick();
  // Both acceptances back to 0, each one that was set told to the client; lock_ held.
  void reject_both();
  // Hands the items over and closes the trade; lock_ held.
  void finish();

  DemoWorld& world_;
  Server& server_;
  DemoStorage* storage_;
  int mira_x_ = 0, mira_y_ = 0;  // her cell, set once
  int close_delay_ms_;

  // Guarded by lock_: the trade going on.
  std::mutex lock_;
  bool trading_ = false;
  std::array<Offer, SLOTS> yours_{};
  int your_accept_ = 0, her_accept_ = 0;
  uint8_t potion_destination_ = 1;  // where you want her potions: 1 inventory, 2 storage
  bool closing_ = false;
  std::chrono::steady_clock::time_point close_at_{};

  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
