// The inventory window's share of the demo world: what combining two items makes (herbs put
// into an empty flask make a healing potion, whichever of the two is chosen first), and
// "#demo satchel", which puts an empty flask, a red mushroom and a ruby into free carried
// slots: the flask to mix with the herbs, the mushroom and the ruby to show pictures from the
// second item sheet ("textures/items2.dds").
//
// Written from the protocol's tables. The table is constant; the word's handler runs on the
// server thread and goes through the inventory's own lock.
#pragma once

namespace test_server {

class DemoWorld;
class DemoInventory;

struct DemoCombination {
  int first, second;  // demo_items indices, in either order
  int product;
  const char* text;   // the inventory text of the success
};

// The combination of two items, null when they make nothing.
const DemoCombination* find_demo_combination(int item_a, int item_b);

// Registers "#demo satchel" with the world.
void add_item_window_words(DemoWorld& world, DemoInventory& inventory);

}  // namespace test_server
