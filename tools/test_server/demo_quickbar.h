// The quickbar's share of the demo world: "#demo quickbar" puts the bread, the healing potions
// and the herbs into the first three carried slots, so that the item keys ctrl+1 to ctrl+3 eat
// the bread, drink a potion (its 10 s cool-down sweeps over the slot) and find the herbs.
//
// Written from the protocol's tables. The word's handler runs on the server thread and goes
// through the inventory's own lock.
#pragma once

namespace test_server {

class DemoWorld;
class DemoInventory;

// Registers "#demo quickbar" with the world.
void add_quickbar_words(DemoWorld& world, DemoInventory& inventory);

}  // namespace test_server
