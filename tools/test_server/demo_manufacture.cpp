/*
 * Turns a request to make items into an exchange in the inventory. on_make decodes it into
 * LineItems, joining each named slot to what is held there; potions judges that line without
 * changing anything; one exchange then takes the ingredients and hands over what was made, and the
 * text and any experience follow. The registered handlers keep references to the inventory and
 * statistics, so both must outlive them.
 */
#include "test_server/demo_manufacture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "demo_items.h"
#include "test_server/demo_inventory.h"
#include "test_server/demo_stats.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t MAKE_ITEMS = 30;
constexpr uint8_t INVENTORY_ITEM_TEXT = 20;
// The potion's line: {item, quantity} in any order.
constexpr std::pair<int, uint32_t> POTION_LINE[] = {{demo_items::HERBS, 2}, {demo_items::FLASK, 1}};
constexpr int MAKE_AS_MANY_AS_POSSIBLE = 255;
// 130 lies past the range of a signed char, so it is cast here and cast back to the byte 130 in
// send_text.
constexpr char TEXT_COLOUR = static_cast<char>(127 + 3);

struct LineItem {
  int slot;
  uint32_t quantity;
  int item;      // what the slot holds, -1 nothing
  uint32_t held;
};

// The number of potions the line makes (0 when it is not the potion's line).
uint32_t potions(const std::vector<LineItem>& line, int times) {
  // Two entries that must match two different items leave no room for a stranger or a duplicate:
  // herbs named twice fail because no flask is found.
  if (line.size() != std::size(POTION_LINE)) return 0;
  uint32_t most = UINT32_MAX;
  for (const auto& wanted : POTION_LINE) {
    const int item = wanted.first;
    const uint32_t quantity = wanted.second;
    auto it = std::find_if(line.begin(), line.end(), [item](const LineItem& l) { return l.item == item; });
    if (it == line.end() || it->quantity != quantity || it->held < quantity) return 0;
    // The scarcest ingredient sets the limit: 7 herbs and 2 flasks give min(7 / 2, 2 / 1) = 2.
    most = std::min(most, it->held / quantity);
  }
  // Any count but 255 makes one potion, 0 included.
  return times == MAKE_AS_MANY_AS_POSSIBLE ? most : 1;
}

void send_text(Server& server, const std::string& text) {
  std::vector<uint8_t> payload = {static_cast<uint8_t>(TEXT_COLOUR)};
  payload.insert(payload.end(), text.begin(), text.end());
  server.send(INVENTORY_ITEM_TEXT, payload);
}

void on_make(Server& server, DemoInventory& inventory, DemoStats& stats, const Frame& frame) {
  const std::vector<uint8_t>& p = frame.payload;
  // The empty test comes first because p[0] is read next. A count of 2 needs 2 + 3 * 2 = 8 bytes,
  // and this exact match keeps the reads below inside the payload.
  if (p.empty() || p.size() != 2u + 3u * p[0]) return;  // not a request the protocol knows
  std::vector<LineItem> line;
  for (size_t i = 0; i < p[0]; ++i) {
    const uint8_t* e = &p[1 + 3 * i];
    const auto held = inventory.holding(e[0]);
    line.push_back({e[0], static_cast<uint32_t>(e[1] | (e[2] << 8)), held.item, held.quantity});
  }
  const int times = p.back();
  const uint32_t made = potions(line, times);
  std::vector<std::pair<int, uint32_t>> used;
  // Success scales the line, so 2 potions use 4 herbs and 2 flasks; failure takes the quantities
  // as named, since multiplying by 0 would cost nothing.
  for (const LineItem& l : line) used.push_back({l.slot, made ? l.quantity * made : l.quantity});
  if (made == 0) {
    inventory.exchange(used, {});
    send_text(server, "You failed to create a[n] Healing Potion, and lost the ingredients.");
    return;
  }
  inventory.exchange(used, {{demo_items::POTION, made}});
  send_text(server, "You successfully created " + std::to_string(made) + " Healing Potion");
  stats.gain_skill(DEMO_POTION, POTION_GAIN * made);
}

}  // namespace

void add_manufacture(DemoWorld& world, Server& server, DemoInventory& inventory, DemoStats& stats) {
  server.on(MAKE_ITEMS, [&inventory, &stats](Server& s, const Frame& f) { on_make(s, inventory, stats, f); });
  world.add_demo_word("manufacture",
                      "two empty flasks: two herbs and a flask on the manufacture line make a healing potion",
                      [&inventory](Server&, const std::string&) { inventory.give({{demo_items::FLASK, 2}}); });
}

}  // namespace test_server
