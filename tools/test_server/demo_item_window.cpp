/*
 * Keeps a constant table of item pairs and searches it row by row. It changes no inventory itself:
 * taking the two ingredients and adding the product is up to the caller. The satchel word holds
 * the inventory by reference, so the inventory must outlive the handler.
 */
#include "test_server/demo_item_window.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "demo_items.h"
#include "test_server/demo_inventory.h"
#include "test_server/demo_world.h"

namespace test_server {

namespace {

constexpr DemoCombination COMBINATIONS[] = {
    {demo_items::HERBS, demo_items::FLASK, demo_items::POTION,
     "You press the herbs into the flask and shake it: a healing potion."},
};

// "#demo satchel": {item, quantity}.
const std::vector<std::pair<int, uint32_t>> SATCHEL = {
    {demo_items::FLASK, 1}, {demo_items::MUSHROOM, 4}, {demo_items::RUBY, 1}};

}  // namespace

// Both orders are compared, so a pair needs only one row. The result points into the constant
// table: it stays valid and is not the caller's to free.
const DemoCombination* find_demo_combination(int item_a, int item_b) {
  for (const DemoCombination& c : COMBINATIONS)
    if ((c.first == item_a && c.second == item_b) || (c.first == item_b && c.second == item_a)) return &c;
  return nullptr;
}

void add_item_window_words(DemoWorld& world, DemoInventory& inventory) {
  world.add_demo_word("satchel", "an empty flask to mix with the herbs, a red mushroom and a ruby from the second item sheet",
                      [&inventory](Server&, const std::string&) { inventory.give(SATCHEL); });
}

}  // namespace test_server
