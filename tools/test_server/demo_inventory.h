// The demo world's inventory: at every log-in it sends your inventory (HERE_YOUR_INVENTORY
// in 10-byte records: 20 gold coins, bread, healing potions, herbs, a leather cap and a book
// carried; an iron sword and a wooden shield worn) and then keeps it, answering every item
// request the way a game server does:
// - RELOCATE_INVENTORY_SLOT: one GET_NEW_INVENTORY_ITEM with two records, the target slot with
//   the item and the emptied source slot with quantity 0 (a stackable item joins a stack of its
//   kind); a move into or out of the worn slots 36-43 also puts the item on or takes it off
//   your actor (ACTOR_WEAR_ITEM, ACTOR_UNWEAR_ITEM). Moves the world does not allow (onto a
//   taken slot, an item that is not worn into 36-43, a second item for busy hands or the same
//   body part) get an INVENTORY_ITEM_TEXT saying why;
// - DROP_FROM_INVENTORY: the stack shrinks (GET_NEW_INVENTORY_ITEM) or goes
//   (REMOVE_ITEM_FROM_INVENTORY), with a text;
// - ACTIVATE_INVENTORY_SLOT: bread is eaten (one fewer, with a text), a potion is drunk and
//   starts a 10 s cool-down (GET_ITEMS_COOLDOWN), the book is leafed through;
// - EXAMINE_INVENTORY_SLOT: the item's description as the inventory text;
// - COMBINE_INVENTORY_SLOTS: two items that make something (demo_item_window.h) each lose one
//   and the product joins its stack or a free carried slot (GET_NEW_INVENTORY_ITEM, or
//   REMOVE_ITEM_FROM_INVENTORY for an emptied slot), with the combination's text; any other
//   pair gets a text that nothing happens.
// "#demo gift" puts a battle axe, a wool cloak and two empty flasks into free carried slots,
// so that equipment swaps can be tried.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread, the log-in call on whichever thread the world's log-in runs; one lock
// guards the inventory.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace test_server {

class DemoWorld;
class Server;
struct Frame;

constexpr int DEMO_INVENTORY_SLOTS = 44;
constexpr int DEMO_FIRST_WORN_SLOT = 36;
constexpr int DEMO_POTION_COOLDOWN_S = 10;

// A 10-byte item record: image id, quantity, slot, flags, unique id.
std::vector<uint8_t> demo_item_record(int item_index, uint32_t quantity, int slot);

class DemoInventory {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  DemoInventory(DemoWorld& world, Server& server, int16_t your_actor_id, Clock clock);
  DemoInventory(const DemoInventory&) = delete;
  DemoInventory& operator=(const DemoInventory&) = delete;

  // A player logged in: the inventory starts afresh and is sent.
  void logged_in();
  // What a drop was, for whoever lays it on the ground: the item index and the quantity.
  using DropListener = std::function<void(int item, uint32_t quantity)>;
  // Called after every drop the inventory took, on the server thread, without its lock held.
  void set_drop_listener(DropListener listener);
  // Puts items into your backpack: onto a stack of their kind when they stack, else into the
  // first free carried slot, and sends the slot. The quantity taken: 0 when there is no room.
  uint32_t give(int item, uint32_t quantity);
  // Puts {item, quantity} pairs into the first free carried slots, in one
  // GET_NEW_INVENTORY_ITEM ("Your backpack is full." when one finds no slot).
  void give(const std::vector<std::pair<int, uint32_t>>& items);
  // Takes up to `quantity` of the item in a carried slot when `accept` (called with the item
  // index, under the inventory's lock) agrees, and sends the slot: the item index and the
  // quantity taken, {-1, 0} for an empty or worn slot or a refused item.
  struct Taken {
    int item = -1;
    uint32_t quantity = 0;
  };
  Taken take(int slot, uint32_t quantity, const std::function<bool(int item)>& accept);
  // What a carried slot holds: {-1, 0} for an empty or worn slot (the trade's offers).
  Taken holding(int slot);
  // The HERE_YOUR_INVENTORY payload of the inventory as it is now (also the trade's start).
  std::vector<uint8_t> list_payload();
  // A finished trade: `out` {carried slot, quantity} leave their slots, `in` {item, quantity}
  // join a stack of their kind or the first free carried slots (what finds no room is lost),
  // and the whole inventory goes as HERE_YOUR_INVENTORY.
  void exchange(const std::vector<std::pair<int, uint32_t>>& out, const std::vector<std::pair<int, uint32_t>>& in);
  // Moves the carried stacks of these items, in this order, to the first carried slots; what
  // stood there takes their places. One GET_NEW_INVENTORY_ITEM with every slot that changed.
  void put_first(const std::vector<int>& items);

 private:
  struct Slot {
    int item = -1;  // index into demo_items::ITEMS, -1 empty
    uint32_t quantity = 0;
  };

  void on_examine(const Frame& frame);
  void on_relocate(const Frame& frame);
  void on_drop(const Frame& frame);
  void on_activate(const Frame& frame);
  void on_combine(const Frame& frame);
  void on_gift();
  // The reason the worn slots refuse the item, "" when it may be worn; lock_ held.
  std::string refusal_to_wear(int item, int except_slot);
  // Sends the slot as it is now (a record, or its removal when empty); lock_ held.
  void send_slot(int slot);
  void send_text(const std::string& text);
  void send_cooldowns();
  // The first free carried slot, -1 none; lock_ held.
  int free_carried_slot() const;
  // The payload of HERE_YOUR_INVENTORY; lock_ held.
  std::vector<uint8_t> list_locked() const;
  void wear(int item);
  void take_off(int item);

  Server& server_;
  int16_t your_actor_id_;
  Clock clock_;

  // Guarded by lock_: the slots and when the potion may be drunk again.
  std::mutex lock_;
  std::array<Slot, DEMO_INVENTORY_SLOTS> slots_{};
  DropListener drop_listener_;
  std::chrono::steady_clock::time_point potion_ready_{};
};

}  // namespace test_server
