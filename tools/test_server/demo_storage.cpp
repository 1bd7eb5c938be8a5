/*
 * Runs the demo world's bank: it counts stored items, moves them to and from the inventory and
 * reports them in storage frames. arrive() refills and closes the bank at log-in; touching the
 * banker opens it for use, the server commands for viewing only. Opening sends the category list,
 * and a request for one category lists its items and makes it the one on show, which decides how a
 * deposit is reported. Counts, open flags and the category on show share lock_, which is held
 * during sends and inventory calls, so nothing called from there may take it again.
 */
#include "test_server/demo_storage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_inventory.h"
#include "test_server/demo_world_players.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

using demo_items::ITEMS;
using protocol::get16;
using protocol::get32;
using protocol::put16;
using protocol::put32;

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t STORAGE_LIST = 67;
constexpr uint8_t STORAGE_ITEMS = 68;
constexpr uint8_t STORAGE_TEXT = 69;
// From the client.
constexpr uint8_t INTERACT_WITH_ACTOR = 40;
constexpr uint8_t LIST_STORAGE_CATEGORY = 44;
constexpr uint8_t DEPOSIT_TO_STORAGE = 45;
constexpr uint8_t WITHDRAW_FROM_STORAGE = 46;
constexpr uint8_t EXAMINE_STORAGE_ITEM = 47;

// Stands where a list has its item count, marking the payload as an update of one item.
constexpr uint8_t ONE_ITEM_MARKER = 255;
constexpr char TEXT_COLOUR = static_cast<char>(127 + 6);

// Indexed by category number, so the order must match the DemoStorage constants.
const char* const CATEGORY_NAMES[DemoStorage::CATEGORY_COUNT] = {"Weapons", "Food", "Herbs", "Ores", "Quest"};

// What the bank holds at every log-in: {item, quantity}.
struct Holding {
  int item;
  uint32_t quantity;
};
// arrive() assigns these rather than adding them, so a repeated item would keep only its last
// row's quantity.
constexpr Holding START_HOLDINGS[] = {
    {demo_items::SWORD, 1},  {demo_items::AXE, 1},       {demo_items::BREAD, 8},      {demo_items::POTION, 2},
    {demo_items::HERBS, 30}, {demo_items::MUSHROOM, 6},  {demo_items::IRON_ORE, 40},  {demo_items::SILVER_ORE, 12},
    {demo_items::RUBY, 2},   {demo_items::BOOK, 1},
};

// Which category keeps each demo item, in the order of demo_items.
constexpr int ITEM_CATEGORIES[demo_items::ITEM_COUNT] = {
    -1,                    // coins stay in your purse
    DemoStorage::FOOD,     // bread
    DemoStorage::FOOD,     // potion
    DemoStorage::HERBS,    // herbs
    DemoStorage::HERBS,    // flask
    DemoStorage::WEAPONS,  // sword
    DemoStorage::WEAPONS,  // shield
    DemoStorage::WEAPONS,  // axe
    -1,                    // cap
    -1,                    // cloak
    DemoStorage::QUEST,    // the book of a quest
    DemoStorage::HERBS,    // mushroom
    DemoStorage::ORES,     // ruby
    DemoStorage::ORES,     // iron ore
    DemoStorage::ORES,     // silver ore
    DemoStorage::HERBS,    // flowers
};

// A 10-byte storage record: image id, quantity, storage id, unique id.
void put_record(std::vector<uint8_t>& bytes, int item, uint32_t quantity) {
  put16(bytes, ITEMS[item].image_id);
  put32(bytes, quantity);
  put16(bytes, DemoStorage::storage_id_of(item));
  put16(bytes, ITEMS[item].unique_id);
}

}  // namespace

const char* DemoStorage::category_name(int category) {
  return category >= 0 && category < CATEGORY_COUNT ? CATEGORY_NAMES[category] : "";
}

int DemoStorage::category_of(int item) { return item >= 0 && item < demo_items::ITEM_COUNT ? ITEM_CATEGORIES[item] : -1; }

// Storage ids start at 1: id 1 is item 0, while id 0 gives -1, as does an id past the last item.
int DemoStorage::item_of_storage_id(int storage_id) {
  const int item = storage_id - 1;
  return item >= 0 && item < demo_items::ITEM_COUNT ? item : -1;
}

// The handlers registered here hold this object's address, so it must live for as long as the
// world and the server can call them.
DemoStorage::DemoStorage(DemoWorld& world, Server& server, int start_x, int start_y)
    : world_(world), server_(server) {
  EquippedPlayer banker;
  banker.id = BANKER_ID;
  banker.x = start_x + BANKER_DX;
  banker.y = start_y + BANKER_DY;
  banker_x_ = banker.x;
  banker_y_ = banker.y;
  banker.heading = 180;
  banker.kind = protocol::KIND_NPC;
  banker.name = BANKER_NAME;
  world_.add_player(banker);
  world_.add_arrival([this](Server&) { arrive(); });
  world_.add_demo_word("bank", "walks you to the banker by the square; touch him to open your storage",
                       [this](Server& s, const std::string&) {
                         // One cell beside the banker, since he stands on his own.
                         world_.lead_to(banker_x_ - 1, banker_y_);
                         s.send(RAW_TEXT, notice_line("The banker nods: touch him to open your storage."));
                       });
  world_.add_server_command("sto", [this](Server&, const std::string&) { open(true); });
  world_.add_server_command("storage", [this](Server&, const std::string&) { open(true); });
  server_.on(INTERACT_WITH_ACTOR, [this](Server&, const Frame& f) { on_interact(f); });
  server_.on(LIST_STORAGE_CATEGORY, [this](Server&, const Frame& f) { on_list(f); });
  server_.on(DEPOSIT_TO_STORAGE, [this](Server&, const Frame& f) { on_deposit(f); });
  server_.on(WITHDRAW_FROM_STORAGE, [this](Server&, const Frame& f) { on_withdraw(f); });
  server_.on(EXAMINE_STORAGE_ITEM, [this](Server&, const Frame& f) { on_examine(f); });
}

uint32_t DemoStorage::stored(int item) {
  std::lock_guard<std::mutex> guard(lock_);
  return item >= 0 && item < demo_items::ITEM_COUNT ? stored_[static_cast<size_t>(item)] : 0;
}

// Does not touch the inventory: the caller must already have taken the goods from wherever they
// were.
void DemoStorage::put(int item, uint32_t quantity) {
  if (item < 0 || item >= demo_items::ITEM_COUNT) return;
  std::lock_guard<std::mutex> guard(lock_);
  stored_[static_cast<size_t>(item)] += quantity;
  send_one(item);
}

// Hands out what there is when asked for more: 10 of 8 loaves returns 8, and the update then
// carries quantity 0. The caller must pass on the returned amount, not the one it asked for.
uint32_t DemoStorage::take_out(int item, uint32_t quantity) {
  if (item < 0 || item >= demo_items::ITEM_COUNT) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  uint32_t& held = stored_[static_cast<size_t>(item)];
  const uint32_t taken = std::min(quantity, held);
  held -= taken;
  send_one(item);
  return taken;
}

void DemoStorage::arrive() {
  std::lock_guard<std::mutex> guard(lock_);
  // Cleared first, or items without a row in START_HOLDINGS would keep what was deposited in an
  // earlier log-in.
  stored_ = {};
  for (const Holding& h : START_HOLDINGS) stored_[static_cast<size_t>(h.item)] = h.quantity;
  open_ = view_only_ = false;
  // No category is on show yet, so a deposit is answered with a text line until a list has been
  // asked for.
  listed_ = -1;
}

void DemoStorage::open(bool view_only) {
  std::lock_guard<std::mutex> guard(lock_);
  open_ = true;
  view_only_ = view_only;
  // QUEST serves as a count here: the loop stops just before it, so the banker offers the
  // categories below it.
  const int count = view_only ? CATEGORY_COUNT : QUEST;
  std::vector<uint8_t> list = {static_cast<uint8_t>(count)};
  for (int c = 0; c < count; ++c) {
    list.push_back(static_cast<uint8_t>(c));
    // The + 1 takes the terminating zero along, which marks where a name ends and the next
    // category's number begins.
    list.insert(list.end(), CATEGORY_NAMES[c], CATEGORY_NAMES[c] + strlen(CATEGORY_NAMES[c]) + 1);
  }
  server_.send(STORAGE_LIST, list);
}

void DemoStorage::on_interact(const Frame& frame) {
  if (frame.payload.size() < 4 || get32(frame.payload, 0) != static_cast<uint32_t>(BANKER_ID)) return;
  open(false);
}

void DemoStorage::on_list(const Frame& frame) {
  if (frame.payload.empty()) return;
  const int category = frame.payload[0];
  std::lock_guard<std::mutex> guard(lock_);
  // Repeats the limit set in open(): quest items are listed only in the viewing mode, even if the
  // client asks for them by number.
  if (!open_ || category >= CATEGORY_COUNT || (category == QUEST && !view_only_)) return;
  listed_ = category;
  std::vector<uint8_t> records;
  int count = 0;
  for (int item = 0; item < demo_items::ITEM_COUNT; ++item) {
    // Items at zero are left out, so an empty category sends a count of 0 and no records.
    if (ITEM_CATEGORIES[item] != category || stored_[static_cast<size_t>(item)] == 0) continue;
    put_record(records, item, stored_[static_cast<size_t>(item)]);
    ++count;
  }
  std::vector<uint8_t> payload = {static_cast<uint8_t>(count), static_cast<uint8_t>(category)};
  payload.insert(payload.end(), records.begin(), records.end());
  server_.send(STORAGE_ITEMS, payload);
}

// The caller holds lock_ and has checked item; locking again here would deadlock.
void DemoStorage::send_one(int item) {
  std::vector<uint8_t> payload = {ONE_ITEM_MARKER, static_cast<uint8_t>(ITEM_CATEGORIES[item])};
  put_record(payload, item, stored_[static_cast<size_t>(item)]);
  server_.send(STORAGE_ITEMS, payload);
}

void DemoStorage::send_text(const std::string& text) {
  const std::string line = TEXT_COLOUR + text;
  server_.send(STORAGE_TEXT, std::vector<uint8_t>(line.begin(), line.end()));
}

void DemoStorage::on_deposit(const Frame& frame) {
  if (frame.payload.size() < 5) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_ || view_only_) {
    send_text("Talk to the banker to use your storage.");
    return;
  }
  // The test turns away coins, cap and cloak (category -1) and the quest book.
  const auto taken = world_.inventory().take(frame.payload[0], get32(frame.payload, 1), [](int item) {
    return ITEM_CATEGORIES[item] >= 0 && ITEM_CATEGORIES[item] != QUEST;
  });
  if (taken.item < 0 || taken.quantity == 0) {
    send_text("The banker keeps weapons, food, herbs and ores only.");
    return;
  }
  // Adds what take() reports, not what the client asked for, so the bank gains no more than the
  // inventory gave up.
  stored_[static_cast<size_t>(taken.item)] += taken.quantity;
  // The one-item update belongs to the category on show; another category's items are
  // listed again when it is chosen.
  if (ITEM_CATEGORIES[taken.item] == listed_)
    send_one(taken.item);
  else
    send_text(std::string("The banker puts it with your ") + CATEGORY_NAMES[ITEM_CATEGORIES[taken.item]] + ".");
}

// The payload is a 16-bit storage id, then a 32-bit quantity at byte 2.
void DemoStorage::on_withdraw(const Frame& frame) {
  if (frame.payload.size() < 6) return;
  std::lock_guard<std::mutex> guard(lock_);
  const int item = item_of_storage_id(get16(frame.payload, 0));
  if (!open_ || view_only_ || item < 0) {
    send_text("Talk to the banker to use your storage.");
    return;
  }
  uint32_t& held = stored_[static_cast<size_t>(item)];
  // With 30 herbs held, asking for 50 gives 30; the cap also keeps the unsigned count from
  // wrapping below zero.
  const uint32_t wanted = std::min(get32(frame.payload, 2), held);
  if (wanted == 0) return;
  uint32_t given = 0;
  if (ITEMS[item].flags & demo_items::FLAG_STACKABLE) {
    given = world_.inventory().give(item, wanted);
  } else {
    // One slot for each item that does not stack.
    while (given < wanted && world_.inventory().give(item, 1) == 1) ++given;
  }
  // Only what the inventory accepted leaves the bank; the rest stays stored, and the update shows
  // the true remainder.
  held -= given;
  send_one(item);
}

// Works in the viewing mode too, as it moves nothing; an item the bank has none of gets no answer.
void DemoStorage::on_examine(const Frame& frame) {
  if (frame.payload.size() < 2) return;
  const int item = item_of_storage_id(get16(frame.payload, 0));
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_ || item < 0 || stored_[static_cast<size_t>(item)] == 0) return;
  send_text(ITEMS[item].looks);
}

}  // namespace test_server
