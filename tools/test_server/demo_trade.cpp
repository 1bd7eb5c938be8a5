/*
 * Runs one trade at a time between the player and a scripted partner. on_request() opens it,
 * on_offer() and on_withdraw() change the player's side in yours_, and on_agree() counts
 * acceptances, the partner's following each of the player's. At the second, finish() hands the
 * items over, at once or from tick() after the delay. A change of offer goes through
 * reject_both(), which drops the acceptances and the pending close, so both have to be given anew.
 * Handlers and tick() share this state under lock_, while finish() and reject_both() expect it
 * held.
 */
#include "test_server/demo_trade.h"

#include <algorithm>
#include <string>
#include <utility>

#include "demo_items.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_inventory.h"
#include "test_server/demo_storage.h"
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
constexpr uint8_t INVENTORY_ITEM_TEXT = 20;
constexpr uint8_t GET_TRADE_OBJECT = 35;
constexpr uint8_t GET_TRADE_ACCEPT = 36;
constexpr uint8_t GET_TRADE_REJECT = 37;
constexpr uint8_t TRADE_CLOSED = 38;
constexpr uint8_t REMOVE_TRADE_OBJECT = 39;
constexpr uint8_t GET_YOUR_TRADEOBJECTS = 40;
constexpr uint8_t GET_TRADE_PARTNER_NAME = 41;
// From the client.
constexpr uint8_t REQUEST_TRADE = 32;
constexpr uint8_t TRADE_AGREE = 33;
constexpr uint8_t TRADE_DISAGREE = 34;
constexpr uint8_t TRADE_LEAVE = 35;
constexpr uint8_t TRADE_OFFER_ITEM = 36;
constexpr uint8_t TRADE_WITHDRAW_ITEM = 37;
constexpr uint8_t EXAMINE_TRADE_SLOT = 38;

constexpr uint8_t YOUR_SIDE = 0;
constexpr uint8_t HER_SIDE = 1;
constexpr uint8_t FROM_INVENTORY = 1;
constexpr uint8_t FROM_STORAGE = 2;
// Her potions stand in her first slot.
constexpr uint8_t HER_SLOT = 0;
constexpr int CONFIRMED = 2;
constexpr int TICK_MS = 100;
constexpr char TEXT_COLOUR = static_cast<char>(127 + 6);

// GET_TRADE_OBJECT: image id, quantity, source, trade slot, side, unique id.
std::vector<uint8_t> trade_object(int item, uint32_t quantity, uint8_t source, int slot, uint8_t side) {
  std::vector<uint8_t> payload;
  put16(payload, ITEMS[item].image_id);
  put32(payload, quantity);
  payload.push_back(source);
  payload.push_back(static_cast<uint8_t>(slot));
  payload.push_back(side);
  put16(payload, ITEMS[item].unique_id);
  return payload;
}

}  // namespace

DemoTrade::DemoTrade(DemoWorld& world, Server& server, DemoStorage* storage, int start_x, int start_y,
                     int close_delay_ms)
    : world_(world), server_(server), storage_(storage), close_delay_ms_(close_delay_ms) {
  mira_x_ = start_x + DemoWorld::MIRA_DX;
  mira_y_ = start_y + DemoWorld::MIRA_DY;
  world_.add_arrival([this](Server&) { arrive(); });
  world_.add_demo_word("trade", "walks you beside Mira; pick the trade cursor and click her to trade",
                       [this](Server& s, const std::string&) {
                         world_.lead_to(mira_x_ + 1, mira_y_);
                         s.send(RAW_TEXT, notice_line("Mira would trade her potions: pick the trade cursor and "
                                                      "click her."));
                       });
  server_.on(REQUEST_TRADE, [this](Server&, const Frame& f) { on_request(f); });
  server_.on(TRADE_OFFER_ITEM, [this](Server&, const Frame& f) { on_offer(f); });
  server_.on(TRADE_WITHDRAW_ITEM, [this](Server&, const Frame& f) { on_withdraw(f); });
  server_.on(EXAMINE_TRADE_SLOT, [this](Server&, const Frame& f) { on_examine(f); });
  server_.on(TRADE_AGREE, [this](Server&, const Frame& f) { on_agree(f); });
  server_.on(TRADE_DISAGREE, [this](Server&, const Frame&) { on_disagree(); });
  server_.on(TRADE_LEAVE, [this](Server&, const Frame&) { on_leave(); });
  // Without a delay on_agree() calls finish() itself, so no thread is needed.
  if (close_delay_ms_ > 0) ticker_.start(TICK_MS, [this] { tick(); });
}

bool DemoTrade::trading() {
  std::lock_guard<std::mutex> guard(lock_);
  return trading_;
}

// Nothing is sent here: the reset only keeps the offers or the pending close of an earlier session
// out of the new one.
void DemoTrade::arrive() {
  std::lock_guard<std::mutex> guard(lock_);
  trading_ = closing_ = false;
  yours_ = {};
  your_accept_ = her_accept_ = 0;
  potion_destination_ = FROM_INVENTORY;
}

void DemoTrade::on_request(const Frame& frame) {
  if (frame.payload.size() < 4) return;
  if (get32(frame.payload, 0) != static_cast<uint32_t>(DemoWorld::MIRA_ID)) {
    server_.send(RAW_TEXT, notice_line("Nobody but Mira wants to trade here."));
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  // A second request during a trade is ignored; going on would wipe the offers already made in
  // yours_.
  if (trading_) return;
  trading_ = true;
  closing_ = false;
  yours_ = {};
  your_accept_ = her_accept_ = 0;
  potion_destination_ = FROM_INVENTORY;
  server_.send(GET_YOUR_TRADEOBJECTS, world_.inventory().list_payload());
  std::vector<uint8_t> partner = {static_cast<uint8_t>(storage_ ? 1 : 0)};
  const std::string name = DemoWorld::mira(DemoWorld::Options{}).name;
  partner.insert(partner.end(), name.begin(), name.end());
  server_.send(GET_TRADE_PARTNER_NAME, partner);
  server_.send(GET_TRADE_OBJECT, trade_object(demo_items::POTION, MIRA_POTIONS, FROM_INVENTORY, HER_SLOT, HER_SIDE));
}

// Clearing closing_ calls off a close that on_agree() has scheduled, so a change during the delay
// means accepting twice again. With one acceptance each, two rejects go out; with none, nothing is
// sent.
void DemoTrade::reject_both() {
  closing_ = false;
  if (your_accept_ > 0) server_.send(GET_TRADE_REJECT, {YOUR_SIDE});
  if (her_accept_ > 0) server_.send(GET_TRADE_REJECT, {HER_SIDE});
  your_accept_ = her_accept_ = 0;
}

void DemoTrade::on_offer(const Frame& frame) {
  const std::vector<uint8_t>& p = frame.payload;
  if (p.size() < 6) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!trading_) return;
  const uint8_t source = p[0];
  // The storage id takes one byte below 256 and two from 256 on: the length tells which.
  const bool wide = source == FROM_STORAGE && p.size() >= 7;
  // The id starts at byte 1 and the quantity follows it, at byte 2 after a one-byte id (6 bytes in
  // all) and at byte 3 after a two-byte one (7 bytes). Inventory slots are read as one byte
  // whatever the length.
  const int from = wide ? get16(p, 1) : p[1];
  const uint32_t wanted = get32(p, wide ? 3 : 2);
  int item = -1;
  uint32_t held = 0;
  if (source == FROM_INVENTORY) {
    const auto slot = world_.inventory().holding(from);
    item = slot.item;
    held = slot.quantity;
  } else if (source == FROM_STORAGE && storage_) {
    item = DemoStorage::item_of_storage_id(from);
    held = item >= 0 ? storage_->stored(item) : 0;
  }
  // Still -1 for an unknown source, or for storage when the trade has no bank; such an offer gets
  // no answer.
  if (item < 0) return;
  int slot = -1;
  // An offer from the same place joins its earlier entry, so the check against held below sees the
  // whole amount offered from there; otherwise the first free slot takes it.
  for (int i = 0; i < SLOTS && slot < 0; ++i)
    if (yours_[static_cast<size_t>(i)].item >= 0 && yours_[static_cast<size_t>(i)].source == source &&
        yours_[static_cast<size_t>(i)].from == from)
      slot = i;
  for (int i = 0; i < SLOTS && slot < 0; ++i)
    if (yours_[static_cast<size_t>(i)].item < 0) slot = i;
  if (slot < 0) {
    server_.send(RAW_TEXT, notice_line("Your side of the trade is full."));
    return;
  }
  Offer& offer = yours_[static_cast<size_t>(slot)];
  const uint32_t offered = offer.item >= 0 ? offer.quantity : 0;
  // The cap counts what is already offered: holding 5 with 3 offered, a request for 10 adds 2. The
  // comparison comes first because the unsigned difference would wrap round if held had fallen
  // below offered.
  const uint32_t added = std::min(wanted, held > offered ? held - offered : 0);
  if (added == 0) return;
  offer = {item, offered + added, source, from};
  // The message carries only the amount added, not the new total kept in yours_.
  server_.send(GET_TRADE_OBJECT, trade_object(item, added, source, slot, YOUR_SIDE));
  reject_both();
}

void DemoTrade::on_withdraw(const Frame& frame) {
  if (frame.payload.size() < 5) return;
  std::lock_guard<std::mutex> guard(lock_);
  const int slot = frame.payload[0];
  if (!trading_ || slot >= SLOTS || yours_[static_cast<size_t>(slot)].item < 0) return;
  Offer& offer = yours_[static_cast<size_t>(slot)];
  const uint32_t taken = std::min(get32(frame.payload, 1), offer.quantity);
  if (taken == 0) return;
  offer.quantity -= taken;
  // A full reset sets item back to -1, the mark by which on_offer() finds a free slot.
  if (offer.quantity == 0) offer = Offer{};
  std::vector<uint8_t> payload;
  put32(payload, taken);
  payload.push_back(static_cast<uint8_t>(slot));
  payload.push_back(YOUR_SIDE);
  server_.send(REMOVE_TRADE_OBJECT, payload);
  reject_both();
}

void DemoTrade::on_examine(const Frame& frame) {
  if (frame.payload.size() < 2) return;
  std::lock_guard<std::mutex> guard(lock_);
  const int slot = frame.payload[0];
  if (!trading_ || slot >= SLOTS) return;
  int item = -1;
  // On her side only HER_SLOT is filled; a look at another of her slots gets no answer.
  if (frame.payload[1] == YOUR_SIDE)
    item = yours_[static_cast<size_t>(slot)].item;
  else if (slot == HER_SLOT)
    item = demo_items::POTION;
  if (item < 0) return;
  const std::string text = TEXT_COLOUR + std::string(ITEMS[item].name) + ": " + ITEMS[item].looks;
  server_.send(INVENTORY_ITEM_TEXT, std::vector<uint8_t>(text.begin(), text.end()));
}

void DemoTrade::on_agree(const Frame& frame) {
  if (frame.payload.size() < SLOTS) return;
  std::lock_guard<std::mutex> guard(lock_);
  // A third accept during the delay is ignored, or it would push close_at_ further back. Each
  // accept that counts sets the potions' destination anew, so the second one decides.
  if (!trading_ || your_accept_ >= CONFIRMED) return;
  // Storage only when there is a bank to send to.
  potion_destination_ = frame.payload[HER_SLOT] == FROM_STORAGE && storage_ ? FROM_STORAGE : FROM_INVENTORY;
  ++your_accept_;
  server_.send(GET_TRADE_ACCEPT, {YOUR_SIDE});
  // Mira follows you, one acceptance at a time.
  ++her_accept_;
  server_.send(GET_TRADE_ACCEPT, {HER_SIDE});
  if (your_accept_ < CONFIRMED) return;
  if (close_delay_ms_ <= 0) {
    finish();
    return;
  }
  closing_ = true;
  close_at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(close_delay_ms_);
}

void DemoTrade::on_disagree() {
  std::lock_guard<std::mutex> guard(lock_);
  if (trading_) reject_both();
}

// yours_ and the acceptances keep their values here; the other handlers check trading_ before
// using them, and on_request() clears them for the next trade.
void DemoTrade::on_leave() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!trading_) return;
  trading_ = closing_ = false;
  server_.send(RAW_TEXT, notice_line(ABORT_LINE));
  server_.send(TRADE_CLOSED);
}

// closing_ is checked along with the time, since close_at_ keeps its old value after a close is
// called off.
void DemoTrade::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (trading_ && closing_ && std::chrono::steady_clock::now() >= close_at_) finish();
}

// Runs from on_agree() or tick() with lock_ already held; it is a plain mutex, so locking it again
// here could deadlock. The client hears TRADE_CLOSED before the item changes.
void DemoTrade::finish() {
  trading_ = closing_ = false;
  server_.send(TRADE_CLOSED);
  std::vector<std::pair<int, uint32_t>> out, in;
  for (const Offer& offer : yours_)
    if (offer.item >= 0 && offer.source == FROM_INVENTORY) out.push_back({offer.from, offer.quantity});
  if (potion_destination_ == FROM_INVENTORY) in.push_back({demo_items::POTION, MIRA_POTIONS});
  world_.inventory().exchange(out, in);
  for (const Offer& offer : yours_)
    if (offer.item >= 0 && offer.source == FROM_STORAGE && storage_) storage_->take_out(offer.item, offer.quantity);
  // No null check is needed: on_agree() picks FROM_STORAGE only when storage_ is set.
  if (potion_destination_ == FROM_STORAGE) storage_->put(demo_items::POTION, MIRA_POTIONS);
  yours_ = {};
  your_accept_ = her_accept_ = 0;
}

}  // namespace test_server
