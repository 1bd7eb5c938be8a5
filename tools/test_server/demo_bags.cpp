/*
 * Keeps the ground bags in a fixed array, where a bag's index is the id the messages carry, and
 * answers requests to open, take from, examine and close them. lay() fills a free slot and
 * destroy() frees it. Requests to take or examine name only a position, so they act on the bag
 * that on_open() last recorded. Items dropped from the inventory come in through a listener, and
 * tick() removes the bags that have an end time.
 */
#include "test_server/demo_bags.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "demo_items.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

using protocol::put16;

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t INVENTORY_ITEM_TEXT = 20;
constexpr uint8_t HERE_YOUR_GROUND_ITEMS = 23;
constexpr uint8_t GET_NEW_GROUND_ITEM = 24;
constexpr uint8_t REMOVE_ITEM_FROM_GROUND = 25;
constexpr uint8_t CLOSE_BAG = 26;
constexpr uint8_t GET_NEW_BAG = 27;
constexpr uint8_t GET_BAGS_LIST = 28;
constexpr uint8_t DESTROY_BAG = 29;
// From the client.
constexpr uint8_t TAKE_GROUND_ITEM = 23;
constexpr uint8_t EXAMINE_GROUND_ITEM = 24;
constexpr uint8_t OPEN_GROUND_BAG = 25;
constexpr uint8_t CLOSE_GROUND_BAG = 26;

constexpr char TEXT_COLOUR = static_cast<char>(127 + 6);

void put32(std::vector<uint8_t>& bytes, uint32_t value) {
  // Low byte first: a quantity of 50 goes out as 32 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// One item entry: image id, quantity, position.
void put_item(std::vector<uint8_t>& bytes, const DemoBags::Stack& stack, int position) {
  // The item index is used unchecked, so an empty stack (item -1) must not come here.
  put16(bytes, static_cast<int16_t>(demo_items::ITEMS[stack.item].image_id));
  put32(bytes, stack.quantity);
  bytes.push_back(static_cast<uint8_t>(position));
}

}  // namespace

const std::vector<DemoBags::Stack>& DemoBags::first_bag_items() {
  // The order here sets the positions in the bag: coins 0, herbs 1, flask 2.
  static const std::vector<Stack> items = {{demo_items::COINS, 50}, {demo_items::HERBS, 7}, {demo_items::FLASK, 1}};
  return items;
}

DemoBags::DemoBags(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  // The handlers registered here hold this object's pointer, so it must live as long as the world
  // and the server can call them.
  world.add_arrival([this](Server&) { arrive(); });
  world.add_demo_word("bag", "lays a bag with gold coins, herbs and a flask two cells east of you",
                      [this](Server&, const std::string&) { lay_bag_near_you(); });
  world.add_demo_word("dropbag", "drops a bag beside you and takes it away five seconds later",
                      [this](Server&, const std::string&) { drop_bag_beside_you(); });
  server_.on(OPEN_GROUND_BAG, [this](Server&, const Frame& f) { on_open(f); });
  server_.on(TAKE_GROUND_ITEM, [this](Server&, const Frame& f) { on_take(f); });
  server_.on(EXAMINE_GROUND_ITEM, [this](Server&, const Frame& f) { on_examine(f); });
  server_.on(CLOSE_GROUND_BAG, [this](Server&, const Frame&) { on_close(); });
  world.inventory().set_drop_listener([this](int item, uint32_t quantity) { on_dropped(item, quantity); });
  // Started last, when the members that tick() uses are all set up.
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoBags::tick() {
  const auto now = clock_();
  std::lock_guard<std::mutex> guard(lock_);
  for (int id = 0; id < MAX_BAGS; ++id) {
    const Bag& bag = bags_[static_cast<size_t>(id)];
    // Bags without an end time stay. destroy() only clears a flag and moves no bag, so the loop
    // can go on after it.
    if (bag.lying && bag.goes_at && now >= *bag.goes_at) destroy(id);
  }
}

void DemoBags::destroy(int bag_id) {
  // The items stay in the slot until lay() uses it again, so code that reads a bag by id must
  // check this flag first.
  bags_[static_cast<size_t>(bag_id)].lying = false;
  // The window is closed before the bag goes, and the open mark is cleared so that later takes do
  // not reach a freed slot.
  if (open_bag_ == bag_id) {
    server_.send(CLOSE_BAG);
    open_bag_ = -1;
  }
  server_.send(DESTROY_BAG, {static_cast<uint8_t>(bag_id)});
}

std::vector<int> DemoBags::bag_ids() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<int> ids;
  for (int id = 0; id < MAX_BAGS; ++id)
    if (bags_[static_cast<size_t>(id)].lying) ids.push_back(id);
  return ids;
}

std::vector<DemoBags::Stack> DemoBags::bag_items(int bag_id) {
  std::lock_guard<std::mutex> guard(lock_);
  if (bag_id < 0 || bag_id >= MAX_BAGS) return {};
  const Bag& bag = bags_[static_cast<size_t>(bag_id)];
  // Gives all 50 positions, the empty ones with item -1, so an index in the result is the position
  // in the bag.
  return std::vector<Stack>(bag.items.begin(), bag.items.end());
}

int DemoBags::free_bag_id() {
  // Lowest id first, so ids are used again: with 0, 1 and 2 lying, if 1 goes, the next bag is 1.
  for (int id = 0; id < MAX_BAGS; ++id)
    if (!bags_[static_cast<size_t>(id)].lying) return id;
  return -1;
}

int DemoBags::lay(int x, int y, const std::vector<Stack>& items) {
  const int id = free_bag_id();
  if (id < 0) return -1;
  Bag& bag = bags_[static_cast<size_t>(id)];
  // Clears the old items and the old end time; otherwise a bag in a slot once used by "dropbag"
  // would be taken away by the next tick.
  bag = Bag{};
  bag.lying = true;
  bag.x = x;
  bag.y = y;
  // Items past the fiftieth are left out.
  for (size_t i = 0; i < items.size() && i < bag.items.size(); ++i) bag.items[i] = items[i];
  return id;
}

std::vector<uint8_t> DemoBags::new_bag_payload(int bag_id) {
  // The id is not checked here: a -1 from lay() must be caught before this call.
  const Bag& bag = bags_[static_cast<size_t>(bag_id)];
  std::vector<uint8_t> payload;
  put16(payload, static_cast<int16_t>(bag.x));
  put16(payload, static_cast<int16_t>(bag.y));
  payload.push_back(static_cast<uint8_t>(bag_id));
  return payload;
}

void DemoBags::arrive() {
  int x = 0, y = 0;
  // Read before the lock is taken, so the bags are not locked during this call into the world.
  world_.your_cell(&x, &y);
  std::lock_guard<std::mutex> guard(lock_);
  // Each arrival starts afresh. With every slot free, lay() returns 0 and cannot fail, so its
  // result needs no check.
  bags_ = {};
  open_bag_ = -1;
  const int id = lay(x + BAG_DX, y + BAG_DY, first_bag_items());
  // The first byte counts the entries that follow, here the one bag.
  std::vector<uint8_t> list = {1};
  const auto entry = new_bag_payload(id);
  list.insert(list.end(), entry.begin(), entry.end());
  server_.send(GET_BAGS_LIST, list);
}

void DemoBags::lay_bag_near_you() {
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  std::lock_guard<std::mutex> guard(lock_);
  const int id = lay(x + BAG_DX, y + BAG_DY, first_bag_items());
  if (id < 0) {
    server_.send(RAW_TEXT, refusal_line("There is no room for another bag."));
    return;
  }
  server_.send(GET_NEW_BAG, new_bag_payload(id));
  server_.send(RAW_TEXT, notice_line("A bag drops to the ground two cells east of you."));
}

void DemoBags::drop_bag_beside_you() {
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  std::lock_guard<std::mutex> guard(lock_);
  const int id = lay(x + 1, y, {{demo_items::FLASK, 1}});
  if (id < 0) {
    server_.send(RAW_TEXT, refusal_line("There is no room for another bag."));
    return;
  }
  // Set after lay(), which clears it, and under the same lock, so tick() cannot run in between. A
  // bag dropped at second 10 goes on the first tick from second 15 on.
  bags_[static_cast<size_t>(id)].goes_at = clock_() + DROPPED_BAG_LIFE;
  server_.send(GET_NEW_BAG, new_bag_payload(id));
  server_.send(RAW_TEXT, notice_line("A bag drops beside you; it will be gone in five seconds."));
}

void DemoBags::on_open(const Frame& frame) {
  if (frame.payload.empty()) return;
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  std::lock_guard<std::mutex> guard(lock_);
  const int id = frame.payload[0];
  // The id is one byte and can be up to 255, while the slots end at 199, so the range is tested
  // before the array is read.
  if (id >= MAX_BAGS || !bags_[static_cast<size_t>(id)].lying) return;
  const Bag& bag = bags_[static_cast<size_t>(id)];
  // Each axis is measured by itself: a bag 3 cells east and 3 north opens, one 4 cells east does
  // not. A refusal leaves the bag opened before still open.
  if (std::abs(bag.x - x) > OPEN_REACH || std::abs(bag.y - y) > OPEN_REACH) {
    server_.send(RAW_TEXT, refusal_line("You are too far away from that bag."));
    return;
  }
  open_bag_ = id;
  // The first byte is the count and grows with each item found. Entries keep their own positions:
  // with only the flask left, the list has count 1 and position 2.
  std::vector<uint8_t> list = {0};
  for (int position = 0; position < MAX_BAG_ITEMS; ++position) {
    const Stack& stack = bag.items[static_cast<size_t>(position)];
    if (stack.item < 0) continue;
    put_item(list, stack, position);
    ++list[0];
  }
  server_.send(HERE_YOUR_GROUND_ITEMS, list);
}

void DemoBags::on_take(const Frame& frame) {
  // One byte of position and four of quantity, low byte first.
  if (frame.payload.size() < 5) return;
  const int position = frame.payload[0];
  const uint32_t asked = static_cast<uint32_t>(frame.payload[1]) | static_cast<uint32_t>(frame.payload[2]) << 8 |
                         static_cast<uint32_t>(frame.payload[3]) << 16 | static_cast<uint32_t>(frame.payload[4]) << 24;
  std::lock_guard<std::mutex> guard(lock_);
  if (open_bag_ < 0 || position >= MAX_BAG_ITEMS) return;
  Bag& bag = bags_[static_cast<size_t>(open_bag_)];
  Stack& stack = bag.items[static_cast<size_t>(position)];
  if (stack.item < 0 || asked == 0) return;
  // give() returns how many the inventory took, and the bag loses just that many. It runs with
  // lock_ held, so it must not lead back into on_dropped(), which takes the same non-recursive
  // mutex.
  const uint32_t taken = world_.inventory().give(stack.item, std::min(asked, stack.quantity));
  if (taken == 0) return;
  stack.quantity -= taken;
  if (stack.quantity > 0) {
    std::vector<uint8_t> entry;
    // Carries what is left, not what was taken: 20 of 50 coins taken sends 30.
    put_item(entry, stack, position);
    server_.send(GET_NEW_GROUND_ITEM, entry);
    return;
  }
  // Item -1 marks the position as free; the other items keep theirs.
  stack = Stack{};
  server_.send(REMOVE_ITEM_FROM_GROUND, {static_cast<uint8_t>(position)});
  for (const Stack& left : bag.items)
    if (left.item >= 0) return;
  // The last item is gone: so is the bag.
  destroy(open_bag_);
}

void DemoBags::on_examine(const Frame& frame) {
  if (frame.payload.empty()) return;
  std::lock_guard<std::mutex> guard(lock_);
  const int position = frame.payload[0];
  if (open_bag_ < 0 || position >= MAX_BAG_ITEMS) return;
  const Stack& stack = bags_[static_cast<size_t>(open_bag_)].items[static_cast<size_t>(position)];
  if (stack.item < 0) return;
  const auto& item = demo_items::ITEMS[stack.item];
  // The name becomes a string first, so that the colour character is joined to text.
  const std::string text = TEXT_COLOUR + std::string(item.name) + ": " + item.looks;
  server_.send(INVENTORY_ITEM_TEXT, std::vector<uint8_t>(text.begin(), text.end()));
}

void DemoBags::on_close() {
  std::lock_guard<std::mutex> guard(lock_);
  // The bag itself stays on the ground; takes and looks are ignored until one is opened again.
  open_bag_ = -1;
}

void DemoBags::on_dropped(int item, uint32_t quantity) {
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  std::lock_guard<std::mutex> guard(lock_);
  int id = -1;
  // Stops at the first match, so the lowest id wins when several bags share the cell.
  for (int i = 0; i < MAX_BAGS && id < 0; ++i) {
    const Bag& bag = bags_[static_cast<size_t>(i)];
    if (bag.lying && bag.x == x && bag.y == y) id = i;
  }
  if (id < 0) {
    id = lay(x, y, {{item, quantity}});
    if (id >= 0) server_.send(GET_NEW_BAG, new_bag_payload(id));
    return;
  }
  Bag& bag = bags_[static_cast<size_t>(id)];
  int position = -1;
  for (int p = 0; p < MAX_BAG_ITEMS && position < 0; ++p) {
    const Stack& stack = bag.items[static_cast<size_t>(p)];
    // Only stackable items join a stack of their kind; others take a position for each drop.
    if (stack.item == item && (demo_items::ITEMS[item].flags & demo_items::FLAG_STACKABLE)) position = p;
  }
  // Runs only when no stack was found, and takes the first free position.
  for (int p = 0; p < MAX_BAG_ITEMS && position < 0; ++p)
    if (bag.items[static_cast<size_t>(p)].item < 0) position = p;
  if (position < 0) return;
  Stack& stack = bag.items[static_cast<size_t>(position)];
  stack.item = item;
  // Adding serves both cases, since a free position has quantity 0: 7 herbs and 3 more make 10.
  stack.quantity += quantity;
  // A bag that is not open needs no message, as on_open() lists its items afresh.
  if (open_bag_ != id) return;
  std::vector<uint8_t> entry;
  put_item(entry, stack, position);
  server_.send(GET_NEW_GROUND_ITEM, entry);
}

}  // namespace test_server
