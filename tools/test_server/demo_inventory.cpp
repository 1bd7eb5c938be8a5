/*
 * Keeps the player's items in numbered slots, the carried ones first and the worn ones from
 * DEMO_FIRST_WORN_SLOT on, and reports changes to the client. Client frames reach the on_
 * handlers, which check the slot numbers, change slots_ and send the outcome; give(), take(),
 * exchange() and put_first() do the same for callers outside. logged_in() fills the slots afresh
 * for each session. A negative item marks a slot as empty. lock_ is held across a change and the
 * frames that report it, and the small senders, such as send_slot(), send_text() and wear(), count
 * on their caller holding it.
 */
#include "test_server/demo_inventory.h"

#include <algorithm>
#include <cctype>

#include "demo_items.h"
#include "test_server/demo_books.h"
#include "test_server/demo_item_window.h"
#include "test_server/demo_world.h"
#include "test_server/demo_world_protocol.h"
#include "test_server/test_server.h"

namespace test_server {

namespace {

using protocol::get32;
using protocol::put16;
using protocol::put32;

using demo_items::ITEMS;

// Message types, from the protocol's tables.
constexpr uint8_t HERE_YOUR_INVENTORY = 19;
constexpr uint8_t INVENTORY_ITEM_TEXT = 20;
constexpr uint8_t GET_NEW_INVENTORY_ITEM = 21;
constexpr uint8_t REMOVE_ITEM_FROM_INVENTORY = 22;
constexpr uint8_t ACTOR_WEAR_ITEM = 52;
constexpr uint8_t ACTOR_UNWEAR_ITEM = 53;
constexpr uint8_t GET_ITEMS_COOLDOWN = 77;
// From the client.
constexpr uint8_t EXAMINE_INVENTORY_SLOT = 19;
constexpr uint8_t RELOCATE_INVENTORY_SLOT = 20;
constexpr uint8_t DROP_FROM_INVENTORY = 22;
constexpr uint8_t ACTIVATE_INVENTORY_SLOT = 31;
constexpr uint8_t COMBINE_INVENTORY_SLOTS = 42;

// Inventory texts: colour byte 127 + colour index.
constexpr char TEXT_COLOUR = static_cast<char>(127 + 6);

// What you carry and wear at every log-in: {item, quantity, slot}.
struct StartItem {
  int item, quantity, slot;
};
constexpr StartItem START_INVENTORY[] = {
    {demo_items::COINS, 20, 0}, {demo_items::BREAD, 5, 1}, {demo_items::POTION, 3, 2},
    {demo_items::HERBS, 12, 3}, {demo_items::CAP, 1, 4},   {demo_items::BOOK, 1, 5},
    {demo_items::SWORD, 1, 36}, {demo_items::SHIELD, 1, 37},
};
// "#demo gift": {item, quantity}.
const std::vector<std::pair<int, uint32_t>> GIFTS = {{demo_items::AXE, 1}, {demo_items::CLOAK, 1}, {demo_items::FLASK, 2}};

// Sets no upper limit: the callers have compared the slot with DEMO_INVENTORY_SLOTS before.
bool worn_slot(int slot) { return slot >= DEMO_FIRST_WORN_SLOT; }
bool stackable(int item) { return (ITEMS[item].flags & demo_items::FLAG_STACKABLE) != 0; }

std::string lower_name(int item) {
  std::string name = ITEMS[item].name;
  // The lambda takes an unsigned char because tolower() is undefined for the negative values a
  // plain char can hold.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return name;
}

}  // namespace

// Builds one record: image, quantity, slot, flags and unique id, in this order. Records are laid
// end to end with nothing between them, so a change of layout here touches the full list as well
// as the single updates.
std::vector<uint8_t> demo_item_record(int item_index, uint32_t quantity, int slot) {
  std::vector<uint8_t> record;
  put16(record, ITEMS[item_index].image_id);
  put32(record, quantity);
  record.push_back(static_cast<uint8_t>(slot));
  record.push_back(ITEMS[item_index].flags);
  put16(record, ITEMS[item_index].unique_id);
  return record;
}

// The handlers capture this, so the object has to live for as long as the server and the world may
// call them.
DemoInventory::DemoInventory(DemoWorld& world, Server& server, int16_t your_actor_id, Clock clock)
    : server_(server), your_actor_id_(your_actor_id), clock_(std::move(clock)) {
  world.add_demo_word("gift", "a battle axe, a wool cloak and two flasks, to try equipment swaps",
                      [this](Server&, const std::string&) { on_gift(); });
  server_.on(EXAMINE_INVENTORY_SLOT, [this](Server&, const Frame& f) { on_examine(f); });
  server_.on(RELOCATE_INVENTORY_SLOT, [this](Server&, const Frame& f) { on_relocate(f); });
  server_.on(DROP_FROM_INVENTORY, [this](Server&, const Frame& f) { on_drop(f); });
  server_.on(ACTIVATE_INVENTORY_SLOT, [this](Server&, const Frame& f) { on_activate(f); });
  server_.on(COMBINE_INVENTORY_SLOTS, [this](Server&, const Frame& f) { on_combine(f); });
}

void DemoInventory::logged_in() {
  std::lock_guard<std::mutex> guard(lock_);
  // Clearing first drops what an earlier session left behind. Setting the potion's time to now
  // lets the first one be drunk at once, as on_activate() refuses only while the clock is before
  // it.
  slots_ = {};
  potion_ready_ = clock_();
  for (const StartItem& s : START_INVENTORY) slots_[static_cast<size_t>(s.slot)] = {s.item, static_cast<uint32_t>(s.quantity)};
  server_.send(HERE_YOUR_INVENTORY, list_locked());
}

// Expects lock_ to be held. logged_in() and exchange() use this and not list_payload(), which
// would lock the same mutex a second time on one thread.
std::vector<uint8_t> DemoInventory::list_locked() const {
  std::vector<uint8_t> list = {0};
  for (int slot = 0; slot < DEMO_INVENTORY_SLOTS; ++slot) {
    const Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.item < 0) continue;
    const auto record = demo_item_record(s.item, s.quantity, slot);
    list.insert(list.end(), record.begin(), record.end());
    // The leading byte counts the records, empty slots left out: the eight start items make it 8.
    ++list[0];
  }
  return list;
}

std::vector<uint8_t> DemoInventory::list_payload() {
  std::lock_guard<std::mutex> guard(lock_);
  return list_locked();
}

// Answers for carried slots only; a worn slot, an empty one or a number out of range gives a
// default Taken.
DemoInventory::Taken DemoInventory::holding(int slot) {
  std::lock_guard<std::mutex> guard(lock_);
  if (slot < 0 || slot >= DEMO_FIRST_WORN_SLOT) return {};
  const Slot& s = slots_[static_cast<size_t>(slot)];
  return s.item < 0 ? Taken{} : Taken{s.item, s.quantity};
}

void DemoInventory::exchange(const std::vector<std::pair<int, uint32_t>>& out,
                             const std::vector<std::pair<int, uint32_t>>& in) {
  // What goes out is removed before anything comes in, so a slot emptied by the first loop can
  // take an item in the second. The full list at the end covers both.
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& [slot, quantity] : out) {
    if (slot < 0 || slot >= DEMO_FIRST_WORN_SLOT) continue;
    Slot& s = slots_[static_cast<size_t>(slot)];
    // Asking for more than the slot holds empties it: 8 out of a stack of 5 takes 5, and the
    // unsigned count cannot wrap.
    s.quantity -= std::min(quantity, s.quantity);
    if (s.quantity == 0) s = Slot{};
  }
  for (const auto& [item, quantity] : in) {
    int target = -1;
    if (stackable(item))
      for (int slot = 0; slot < DEMO_FIRST_WORN_SLOT && target < 0; ++slot)
        if (slots_[static_cast<size_t>(slot)].item == item) target = slot;
    if (target < 0) target = free_carried_slot();
    if (target < 0) continue;
    // Serves both cases: a stack found above grows, and a free slot counts up from the 0 that an
    // empty slot is relied on to hold.
    slots_[static_cast<size_t>(target)].item = item;
    slots_[static_cast<size_t>(target)].quantity += quantity;
  }
  server_.send(HERE_YOUR_INVENTORY, list_locked());
}

// Brings the listed items to the front by swapping slots, so what lay there moves and is not lost.
// With the items in slots 4 and 7, slots 0 and 4 change places, then 1 and 7. An item that is not
// carried uses up no place, while one already in its place does, without needing a record.
void DemoInventory::put_first(const std::vector<int>& items) {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<uint8_t> records;
  int target = 0;
  for (int item : items) {
    if (target >= DEMO_FIRST_WORN_SLOT) break;
    int from = -1;
    for (int slot = 0; slot < DEMO_FIRST_WORN_SLOT && from < 0; ++slot)
      if (slots_[static_cast<size_t>(slot)].item == item) from = slot;
    if (from < 0) continue;
    if (from != target) {
      std::swap(slots_[static_cast<size_t>(from)], slots_[static_cast<size_t>(target)]);
      for (int slot : {target, from}) {
        const Slot& s = slots_[static_cast<size_t>(slot)];
        // An emptied slot goes as a record of quantity 0, as a move reports it.
        const auto record = demo_item_record(s.item >= 0 ? s.item : item, s.item >= 0 ? s.quantity : 0, slot);
        records.insert(records.end(), record.begin(), record.end());
      }
    }
    ++target;
  }
  if (!records.empty()) server_.send(GET_NEW_INVENTORY_ITEM, records);
}

// Picks the frame from the slot's present state, so the change has to be made before the call.
void DemoInventory::send_slot(int slot) {
  const Slot& s = slots_[static_cast<size_t>(slot)];
  if (s.item < 0)
    server_.send(REMOVE_ITEM_FROM_INVENTORY, {static_cast<uint8_t>(slot)});
  else
    server_.send(GET_NEW_INVENTORY_ITEM, demo_item_record(s.item, s.quantity, slot));
}

void DemoInventory::send_text(const std::string& text) {
  const std::string line = TEXT_COLOUR + text;
  server_.send(INVENTORY_ITEM_TEXT, std::vector<uint8_t>(line.begin(), line.end()));
}

void DemoInventory::send_cooldowns() {
  std::vector<uint8_t> entries;
  const auto now = clock_();
  if (potion_ready_ > now) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(potion_ready_ - now).count();
    // Rounds up, so that a running cooldown does not show as 0: 4200 ms left gives 5, and 1 ms
    // gives 1.
    const auto seconds = static_cast<uint8_t>((left + 999) / 1000);
    // Each slot with potions gets its own five-byte entry, since they share one cooldown. When
    // none is running, the frame goes out empty.
    for (int slot = 0; slot < DEMO_INVENTORY_SLOTS; ++slot)
      if (slots_[static_cast<size_t>(slot)].item == demo_items::POTION)
        entries.insert(entries.end(), {static_cast<uint8_t>(slot), DEMO_POTION_COOLDOWN_S, 0, seconds, 0});
  }
  server_.send(GET_ITEMS_COOLDOWN, entries);
}

// Checks nothing itself; on_relocate() has asked refusal_to_wear() before it comes here.
void DemoInventory::wear(int item) {
  std::vector<uint8_t> payload;
  put16(payload, your_actor_id_);
  payload.push_back(static_cast<uint8_t>(ITEMS[item].body_part));
  payload.push_back(ITEMS[item].worn_item);
  server_.send(ACTOR_WEAR_ITEM, payload);
}

void DemoInventory::take_off(int item) {
  std::vector<uint8_t> payload;
  put16(payload, your_actor_id_);
  payload.push_back(static_cast<uint8_t>(ITEMS[item].body_part));
  server_.send(ACTOR_UNWEAR_ITEM, payload);
}

// Gives the reason as text, or an empty string when the item may be worn. except_slot is the worn
// slot the item is just leaving; without it, a move between two worn slots would clash with the
// item itself. -1 leaves none out.
std::string DemoInventory::refusal_to_wear(int item, int except_slot) {
  if (ITEMS[item].body_part == demo_items::PART_NONE) return std::string("You cannot wear the ") + lower_name(item) + ".";
  for (int slot = DEMO_FIRST_WORN_SLOT; slot < DEMO_INVENTORY_SLOTS; ++slot) {
    const int worn = slots_[static_cast<size_t>(slot)].item;
    if (slot == except_slot || worn < 0) continue;
    // The hands are bits, so any shared bit is a clash: 3 & 1 is non-zero, 2 & 1 is not. This
    // comes before the body part and so decides which message is given.
    if (ITEMS[worn].hands & ITEMS[item].hands) return "Your hands are full: take off the " + lower_name(worn) + " first.";
    if (ITEMS[worn].body_part == ITEMS[item].body_part) return "You already wear the " + lower_name(worn) + ".";
  }
  return "";
}

void DemoInventory::on_examine(const Frame& frame) {
  if (frame.payload.empty()) return;
  std::lock_guard<std::mutex> guard(lock_);
  // A payload byte lies between 0 and 255, so the upper bound is the only one to test.
  const int slot = frame.payload[0];
  if (slot >= DEMO_INVENTORY_SLOTS || slots_[static_cast<size_t>(slot)].item < 0) return;
  const int item = slots_[static_cast<size_t>(slot)].item;
  send_text(std::string(ITEMS[item].name) + ": " + ITEMS[item].looks);
}

void DemoInventory::on_relocate(const Frame& frame) {
  if (frame.payload.size() < 2) return;
  std::lock_guard<std::mutex> guard(lock_);
  const int from = frame.payload[0], to = frame.payload[1];
  if (from >= DEMO_INVENTORY_SLOTS || to >= DEMO_INVENTORY_SLOTS || from == to) return;
  Slot& source = slots_[static_cast<size_t>(from)];
  Slot& target = slots_[static_cast<size_t>(to)];
  if (source.item < 0) return;
  const int item = source.item;
  // A filled target is accepted only for the same stackable item, and then the two merge: 5 moved
  // onto 3 makes 8.
  if (target.item >= 0 && !(target.item == item && stackable(item))) {
    send_text("There is something in that place already.");
    return;
  }
  if (worn_slot(to)) {
    // The last refusal comes before the first change, so a refused move leaves both slots as they
    // were.
    const std::string refusal = refusal_to_wear(item, worn_slot(from) ? from : -1);
    if (!refusal.empty()) {
      send_text(refusal);
      return;
    }
  }
  target.item = item;
  target.quantity += source.quantity;
  source = Slot{};
  // One answer for both slots: the item where it went, then the slot it left, now empty.
  std::vector<uint8_t> records = demo_item_record(item, target.quantity, to);
  const auto emptied = demo_item_record(item, 0, from);
  records.insert(records.end(), emptied.begin(), emptied.end());
  server_.send(GET_NEW_INVENTORY_ITEM, records);
  // The figure changes only when the item crosses between carried and worn; a move within either
  // group sends neither frame.
  if (worn_slot(to) && !worn_slot(from)) wear(item);
  if (worn_slot(from) && !worn_slot(to)) take_off(item);
}

void DemoInventory::on_drop(const Frame& frame) {
  // One byte for the slot and four for the quantity.
  if (frame.payload.size() < 5) return;
  int item = -1;
  uint32_t dropped = 0;
  DropListener listener;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const int slot = frame.payload[0];
    if (slot >= DEMO_INVENTORY_SLOTS) return;
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.item < 0) return;
    item = s.item;
    // A request for 10 from a slot with 3 drops 3, and a request for 0 ends without an answer.
    dropped = std::min(get32(frame.payload, 1), s.quantity);
    if (dropped == 0) return;
    s.quantity -= dropped;
    if (s.quantity == 0) s = Slot{};
    send_slot(slot);
    // A worn item comes off the figure only when its slot has run empty.
    if (s.item < 0 && worn_slot(slot)) take_off(item);
    send_text("You dropped " + std::to_string(dropped) + " " + ITEMS[item].name + " on the ground.");
    // Copied under the lock, so set_drop_listener() may replace the member while the copy is being
    // called below.
    listener = drop_listener_;
  }
  // The ground takes the lock of its own feature: never while this one is held.
  if (listener) listener(item, dropped);
}

void DemoInventory::set_drop_listener(DropListener listener) {
  std::lock_guard<std::mutex> guard(lock_);
  drop_listener_ = std::move(listener);
}

// Stores the whole quantity and returns it, or returns 0 when there is no place. A stackable item
// joins its stack first, so it still fits when no carried slot is free.
uint32_t DemoInventory::give(int item, uint32_t quantity) {
  std::lock_guard<std::mutex> guard(lock_);
  int target = -1;
  if (stackable(item))
    for (int slot = 0; slot < DEMO_FIRST_WORN_SLOT && target < 0; ++slot)
      if (slots_[static_cast<size_t>(slot)].item == item) target = slot;
  for (int slot = 0; slot < DEMO_FIRST_WORN_SLOT && target < 0; ++slot)
    if (slots_[static_cast<size_t>(slot)].item < 0) target = slot;
  if (target < 0) {
    send_text("Your backpack is full.");
    return 0;
  }
  Slot& s = slots_[static_cast<size_t>(target)];
  s.item = item;
  s.quantity += quantity;
  send_slot(target);
  return quantity;
}

// accept runs with lock_ held, so it must not call a method here that locks. If it says no, the
// slot stays untouched. The result can be less than asked for: 10 wanted from 4 gives 4.
DemoInventory::Taken DemoInventory::take(int slot, uint32_t quantity, const std::function<bool(int item)>& accept) {
  std::lock_guard<std::mutex> guard(lock_);
  if (slot < 0 || slot >= DEMO_FIRST_WORN_SLOT) return {};
  Slot& s = slots_[static_cast<size_t>(slot)];
  if (s.item < 0 || !accept(s.item)) return {};
  const Taken taken{s.item, std::min(quantity, s.quantity)};
  s.quantity -= taken.quantity;
  if (s.quantity == 0) s = Slot{};
  send_slot(slot);
  return taken;
}

void DemoInventory::on_activate(const Frame& frame) {
  if (frame.payload.empty()) return;
  std::lock_guard<std::mutex> guard(lock_);
  const int slot = frame.payload[0];
  if (slot >= DEMO_INVENTORY_SLOTS) return;
  Slot& s = slots_[static_cast<size_t>(slot)];
  if (s.item == demo_items::BREAD) {
    // Relies on a filled slot holding at least one piece, as the unsigned count would wrap from 0.
    if (--s.quantity == 0) s = Slot{};
    send_slot(slot);
    send_text("You eat some bread. It is still warm.");
  } else if (s.item == demo_items::POTION) {
    // The time belongs to the potions as a whole, so a second stack has to wait too. A try that
    // comes too early uses nothing up.
    if (clock_() < potion_ready_) {
      send_text("The potion is not ready yet.");
      return;
    }
    if (--s.quantity == 0) s = Slot{};
    send_slot(slot);
    // Set before send_cooldowns(), which works out the seconds left from it.
    potion_ready_ = clock_() + std::chrono::seconds(DEMO_POTION_COOLDOWN_S);
    send_cooldowns();
    send_text("You drink the healing potion and feel better.");
  } else if (s.item == demo_items::BOOK) {
    send_text("You leaf through the book of herbs. Reading it takes a while.");
    // A letter lies between its pages.
    server_.send(READ_BOOK, letter_payload());
  } else if (s.item >= 0) {
    send_text("Nothing happens.");
  }
}

void DemoInventory::on_combine(const Frame& frame) {
  if (frame.payload.size() < 2) return;
  std::lock_guard<std::mutex> guard(lock_);
  const int a = frame.payload[0], b = frame.payload[1];
  // Two different carried slots are needed, so worn things do not combine. The bounds stand before
  // the reads of slots_, which && then skips for a number too high.
  const bool both_held = a != b && a < DEMO_FIRST_WORN_SLOT && b < DEMO_FIRST_WORN_SLOT &&
                         slots_[static_cast<size_t>(a)].item >= 0 && slots_[static_cast<size_t>(b)].item >= 0;
  const DemoCombination* made =
      both_held ? find_demo_combination(slots_[static_cast<size_t>(a)].item, slots_[static_cast<size_t>(b)].item) : nullptr;
  if (!made) {
    send_text("Nothing happens when you put these together.");
    return;
  }
  // The product's place: its own stack, else a slot the ingredients free, else a free slot.
  int target = -1;
  for (int slot = 0; slot < DEMO_FIRST_WORN_SLOT && target < 0; ++slot)
    if (slots_[static_cast<size_t>(slot)].item == made->product && stackable(made->product)) target = slot;
  // One piece of each ingredient is used up. If the product has no stack to join, it goes where an
  // ingredient ran out, a before b: with 12 in a and 1 in b, it takes slot b.
  for (const int used : {a, b}) {
    Slot& s = slots_[static_cast<size_t>(used)];
    if (--s.quantity == 0) {
      s = Slot{};
      if (target < 0) target = used;
    }
  }
  if (target < 0) target = free_carried_slot();
  if (target >= 0) {
    Slot& product = slots_[static_cast<size_t>(target)];
    product.item = made->product;
    ++product.quantity;
  }
  std::vector<uint8_t> records;
  // The product may have gone into a slot an ingredient left: that slot is sent once.
  const int others[] = {a != target ? a : -1, b != target ? b : -1, target};
  for (const int changed : others) {
    if (changed < 0 || slots_[static_cast<size_t>(changed)].item < 0) continue;
    const Slot& s = slots_[static_cast<size_t>(changed)];
    const auto record = demo_item_record(s.item, s.quantity, changed);
    records.insert(records.end(), record.begin(), record.end());
  }
  if (!records.empty()) server_.send(GET_NEW_INVENTORY_ITEM, records);
  // By now a slot that took the product is filled again, so only those that stayed empty are
  // reported as removed.
  for (const int changed : {a, b})
    if (slots_[static_cast<size_t>(changed)].item < 0) server_.send(REMOVE_ITEM_FROM_INVENTORY, {static_cast<uint8_t>(changed)});
  send_text(target >= 0 ? made->text : "Your backpack is full.");
}

// Looks from the lowest slot up and returns -1 when the carried slots are full. The caller holds
// lock_, so the slot is still free when it is filled.
int DemoInventory::free_carried_slot() const {
  for (int slot = 0; slot < DEMO_FIRST_WORN_SLOT; ++slot)
    if (slots_[static_cast<size_t>(slot)].item < 0) return slot;
  return -1;
}

void DemoInventory::on_gift() { give(GIFTS); }

// Unlike the give() for a single item, this puts each entry into a slot of its own and does not
// look for a stack. It stops at the first entry without room; those placed before are still
// reported, in one frame.
void DemoInventory::give(const std::vector<std::pair<int, uint32_t>>& items) {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<uint8_t> records;
  for (const auto& [item, quantity] : items) {
    const int free = free_carried_slot();
    if (free < 0) {
      send_text("Your backpack is full.");
      break;
    }
    slots_[static_cast<size_t>(free)] = {item, quantity};
    const auto record = demo_item_record(item, quantity, free);
    records.insert(records.end(), record.begin(), record.end());
  }
  if (!records.empty()) server_.send(GET_NEW_INVENTORY_ITEM, records);
}

}  // namespace test_server
