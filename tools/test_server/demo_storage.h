// The demo world's bank: a banker stands by the square (an NPC, sent with the other players at
// every log-in and resend). Touching him (INTERACT_WITH_ACTOR) opens your storage with
// STORAGE_LIST: the categories Weapons, Food, Herbs and Ores, each with items in it. The world
// answers the storage requests the way a game server does:
// - LIST_STORAGE_CATEGORY: STORAGE_ITEMS with the category's items (10-byte records);
// - DEPOSIT_TO_STORAGE: the items leave your inventory (its own messages) and join their
//   category (STORAGE_ITEMS with the one-item marker 255 when that category is on show, else
//   a STORAGE_TEXT naming it); what the banker keeps no category for is refused with a
//   STORAGE_TEXT;
// - WITHDRAW_FROM_STORAGE: the items go into your inventory and the category's entry shrinks
//   (marker 255, quantity 0 when none are left);
// - EXAMINE_STORAGE_ITEM: what the item looks like, as a STORAGE_TEXT.
// The typed "#sto" (or "#storage") shows the storage view-only: the list also names a category
// "Quest", and deposits and withdrawals are refused until the banker is touched again. Every
// log-in finds the bank as it started. "#demo bank" walks you to the banker. In a world with
// talking NPCs (demo_dialogue.h) the banker talks first, and his "Open storage" opens it.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread, the arrival on whichever thread the world's log-in runs; one lock
// guards the bank, and it is taken before the inventory's.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "demo_items.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoStorage {
 public:
  static constexpr int16_t BANKER_ID = 30;
  // Where the banker stands, in cells from your start.
  static constexpr int BANKER_DX = 3, BANKER_DY = 2;
  static constexpr const char* BANKER_NAME = "Banker";
  // The categories: their ids are their places in this order; "Quest" only in the view-only
  // list.
  enum category : int { WEAPONS, FOOD, HERBS, ORES, QUEST, CATEGORY_COUNT };
  static const char* category_name(int category);
  // The category keeping a demo item, -1 when the banker keeps no such item.
  static int category_of(int item);
  // The storage id of a demo item, and the item of a storage id (-1 none).
  static int storage_id_of(int item) { return item + 1; }
  static int item_of_storage_id(int storage_id);

  // Registers the storage requests, the banker, the arrival and "#sto" with the world.
  DemoStorage(DemoWorld& world, Server& server, int start_x, int start_y);

  // How many of an item the bank holds now (tests).
  uint32_t stored(int item);
  // A finished trade puts items into the bank or takes them out of it (at most what it
  // holds; the quantity taken), each change sent as STORAGE_ITEMS with the one-item marker.
  void put(int item, uint32_t quantity);
  uint32_t take_out(int item, uint32_t quantity);
  // Opens your storage as touching the banker does; the talking banker (demo_dialogue.h), who
  // then answers the touches, calls it for his "Open storage".
  void open_for_banker() { open(false); }

 private:
  void arrive();
  void open(bool view_only);
  void on_interact(const Frame& frame);
  void on_list(const Frame& frame);
  void on_deposit(const Frame& frame);
  void on_withdraw(const Frame& frame);
  void on_examine(const Frame& frame);
  // STORAGE_ITEMS with one item as it is now; lock_ held.
  void send_one(int item);
  void send_text(const std::string& text);

  DemoWorld& world_;
  Server& server_;
  int banker_x_ = 0, banker_y_ = 0;  // his cell, set once

  // Guarded by lock_: how many of each demo item the bank holds, and how it was opened.
  std::mutex lock_;
  std::array<uint32_t, demo_items::ITEM_COUNT> stored_{};
  bool open_ = false;       // a list was sent since the log-in
  bool view_only_ = false;  // the last list was the view-only one
  int listed_ = -1;         // the category whose items were sent last
};

}  // namespace test_server
