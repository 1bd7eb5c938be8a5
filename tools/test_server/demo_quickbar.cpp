/*
 * Adds one demo word that hands three item ids to the inventory, in the order bread, potion,
 * herbs.
 */
#include "test_server/demo_quickbar.h"

#include <string>

#include "demo_items.h"
#include "test_server/demo_inventory.h"
#include "test_server/demo_world.h"

namespace test_server {

void add_quickbar_words(DemoWorld& world, DemoInventory& inventory) {
  world.add_demo_word("quickbar", "bread, potions and herbs to the quickbar's first slots: ctrl+1 eats, ctrl+2 drinks",
                      [&inventory](Server&, const std::string&) {
                        // The inventory is held by reference and must outlive the word.
                        inventory.put_first({demo_items::BREAD, demo_items::POTION, demo_items::HERBS});
                      });
}

}  // namespace test_server
