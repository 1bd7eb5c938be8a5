// The inventory against the demo world over a loopback connection: the log-in's inventory in
// 10-byte records, then requests and the world's answers byte for byte: a relocation, a drop,
// the equipment swap of a two-handed axe over sword and shield (with the world's wear and
// take-off messages for your actor, and the swap's completion), eating bread, drinking a
// potion with its cool-down and examining the book. The item information is the demo data's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/inventory_demo_fixture.h"

using inventory_test::InventoryDemo;
using namespace demo_items;
using bytes = std::vector<uint8_t>;

TEST_F(InventoryDemo, TheLogInSendsWhatYouCarryAndWearWithItemIds) {
  log_in();
  EXPECT_EQ(item_uid_enabled, 1) << "10-byte records";
  struct Slot {
    int slot, item, quantity;
  } slots[] = {{0, COINS, 20}, {1, BREAD, 5}, {2, POTION, 3}, {3, HERBS, 12},
               {4, CAP, 1},    {5, BOOK, 1},  {36, SWORD, 1}, {37, SHIELD, 1}};
  int carried = 0;
  for (const Slot& s : slots) expect_slot(s.slot, s.item, s.quantity);
  for (const inventory_item& item : inventory) carried += item.quantity > 0;
  EXPECT_EQ(carried, 8);
  EXPECT_STREQ(get_item_name(inventory[36].unique_id, inventory[36].image_id), "Iron Sword") << "the demo's item files";
  EXPECT_EQ(get_item_equipment_kind(inventory[37].unique_id, inventory[37].image_id), ITEM_KIND_LEFT_HAND);
  EXPECT_EQ(get_item_equipment_kind(ITEMS[CLOAK].unique_id, ITEMS[CLOAK].image_id), ITEM_KIND_CLOAK);
  EXPECT_STREQ(get_item_description(inventory[5].unique_id, inventory[5].image_id), "Book of Herbs (unread)");
}

TEST_F(InventoryDemo, MovesDropsAndASwapTravelByteForByte) {
  log_in();

  // RELOCATE (3, 10): one answer for both slots.
  ASSERT_EQ(move_inventory_item(3, 10, -1), 1);
  EXPECT_EQ(request(RELOCATE_INVENTORY_SLOT), (bytes{3, 10}));
  receive_items(1);
  expect_slot(10, HERBS, 12);
  expect_slot(3, HERBS, 0);

  // DROP (0, 20): the whole stack goes.
  send_drop_from_inventory(0, 20);
  EXPECT_EQ(request(DROP_FROM_INVENTORY), (bytes{0, 20, 0, 0, 0}));
  receive_items(2);
  expect_slot(0, COINS, 0);
  EXPECT_EQ(inventory_test::text_shown(), "You dropped 20 Gold Coins on the ground.");

  // "#demo gift" fills the free slots 0, 3 and 6 with an axe, a cloak and flasks.
  const std::string gift = "#demo gift";
  send(RAW_TEXT, bytes(gift.begin(), gift.end()));
  receive_items(1);
  expect_slot(0, AXE, 1);
  expect_slot(3, CLOAK, 1);
  expect_slot(6, FLASK, 2);

  // The axe takes both hands: the shield and the sword go to free slots, the axe to the
  // sword's place, and once the axe's slot is reported empty the sword moves into it.
  equip_item_from_slot(0);
  EXPECT_EQ(request(RELOCATE_INVENTORY_SLOT), (bytes{37, 7}));
  EXPECT_EQ(request(RELOCATE_INVENTORY_SLOT), (bytes{36, 8}));
  EXPECT_EQ(request(RELOCATE_INVENTORY_SLOT), (bytes{0, 36}));
  EXPECT_EQ(slot_held_for_equip_swap(8), 1);
  receive_items(3);
  EXPECT_EQ(request(RELOCATE_INVENTORY_SLOT), (bytes{8, 0})) << "the swap's last step";
  receive_items(1);
  expect_slot(36, AXE, 1);
  expect_slot(37, SHIELD, 0);
  expect_slot(7, SHIELD, 1);
  expect_slot(0, SWORD, 1);
  expect_slot(8, SWORD, 0);
  // Your actor (id 1) takes off the shield (part 1) and the sword (part 0), then wears the axe.
  ASSERT_EQ(worn_messages.size(), 3u);
  EXPECT_EQ(worn_messages[0].type, ACTOR_UNWEAR_ITEM);
  EXPECT_EQ(worn_messages[0].payload, (bytes{1, 0, 1}));
  EXPECT_EQ(worn_messages[1].type, ACTOR_UNWEAR_ITEM);
  EXPECT_EQ(worn_messages[1].payload, (bytes{1, 0, 0}));
  EXPECT_EQ(worn_messages[2].type, ACTOR_WEAR_ITEM);
  EXPECT_EQ(worn_messages[2].payload, (bytes{1, 0, 0, 1}));
}

TEST_F(InventoryDemo, BreadIsEatenAPotionCoolsDownAndTheBookIsExamined) {
  log_in();

  use_inventory_item(1);
  EXPECT_EQ(request(ACTIVATE_INVENTORY_SLOT), (bytes{1}));
  receive_items(2);
  expect_slot(1, BREAD, 4);
  EXPECT_EQ(use_requests_pending[1], 0) << "the use was answered";
  EXPECT_EQ(inventory_test::text_shown(), "You eat some bread. It is still warm.");

  use_inventory_item(2);
  EXPECT_EQ(request(ACTIVATE_INVENTORY_SLOT), (bytes{2}));
  receive_items(3);
  expect_slot(2, POTION, 2);
  EXPECT_EQ(inventory[2].cooldown_length, 10000u);
  EXPECT_EQ(inventory[2].cooldown_end, inventory_test::now + 10000u);
  EXPECT_EQ(inventory_test::text_shown(), "You drink the healing potion and feel better.");

  send_examine_inventory_slot(5);
  EXPECT_EQ(request(EXAMINE_INVENTORY_SLOT), (bytes{5}));
  receive_items(1);
  EXPECT_EQ(inventory_test::text_shown(), "Book of Herbs: A book on the herbs of the region.");
}

TEST_F(InventoryDemo, HerbsInAFlaskMakeAPotionAndTheSatchelBringsSecondSheetItems) {
  log_in();
  const std::string satchel = "#demo satchel";
  send(RAW_TEXT, bytes(satchel.begin(), satchel.end()));
  receive_items(1);
  expect_slot(6, FLASK, 1);
  expect_slot(7, MUSHROOM, 4);
  expect_slot(8, RUBY, 1);
  EXPECT_GE(inventory[7].image_id, 25) << "a picture of the second sheet";
  EXPECT_STREQ(get_item_name(inventory[8].unique_id, inventory[8].image_id), "Ruby") << "the demo's item files";

  // The flask chosen first, the herbs second: one of each goes, the potions grow by one.
  use_inventory_items_together(6, 3);
  EXPECT_EQ(request(COMBINE_INVENTORY_SLOTS), (bytes{6, 3}));
  receive_items(3);  // the changed slots, the flask's removal, the text
  expect_slot(3, HERBS, 11);
  expect_slot(6, FLASK, 0);
  expect_slot(2, POTION, 4);
  EXPECT_EQ(inventory_test::text_shown(), "You press the herbs into the flask and shake it: a healing potion.");

  // Without a flask nothing is made.
  use_inventory_items_together(3, 1);
  EXPECT_EQ(request(COMBINE_INVENTORY_SLOTS), (bytes{3, 1}));
  receive_items(1);
  EXPECT_EQ(inventory_test::text_shown(), "Nothing happens when you put these together.");
  expect_slot(3, HERBS, 11);
}
