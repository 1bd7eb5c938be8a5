// The inventory against the demo world over a loopback connection: the log-in's inventory in
// 10-byte records, then requests and the world's answers byte for byte: a relocation, a drop,
// the equipment swap of a two-handed axe over sword and shield (with the world's wear and
// take-off messages for your actor, and the swap's completion), eating bread, drinking a
// potion with its cool-down and examining the book. The item information is the demo data's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "core/queue.h"
#include "demo_items.h"
#include "io/ovpathwrapper.h"
#include "items/inventory.h"
#include "items/inventory_test_support.h"
#include "items/item_info.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "support/test_support.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace {

using bytes = std::vector<uint8_t>;
using test_server::Frame;
using namespace demo_items;

bool item_type(uint8_t type) {
  return type == HERE_YOUR_INVENTORY || type == INVENTORY_ITEM_TEXT || type == GET_NEW_INVENTORY_ITEM ||
         type == REMOVE_ITEM_FROM_INVENTORY || type == GET_ITEMS_COOLDOWN;
}

class InventoryDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    inventory_test::start(50000);
    inventory_window_switches.allow_equip_swap = 1;
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    ASSERT_EQ(std::system(("rm -rf '" + std::string(updates_dir()) + "'").c_str()), 0);
    cleanup_item_info();
    ASSERT_TRUE(server.start());
    world = std::make_unique<test_server::DemoWorld>(server);
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
  }
  void TearDown() override {
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    // The server's thread runs the world's handlers: it ends before the world goes.
    server.stop();
    world.reset();
    cleanup_item_info();
    reset_inventory();
    cleanup_text_buffers();
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }

  void send(uint8_t type, const bytes& payload) {
    bytes message = {type};
    message.insert(message.end(), payload.begin(), payload.end());
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
  }

  // Reads from the connection until `count` frames of the item messages arrived; those are
  // dispatched as the main loop would (what they send goes out at once), the wear and take-off
  // messages are kept, anything else is passed over.
  void receive_items(size_t count) {
    size_t taken = 0;
    for (int tries = 0; tries < 100 && taken < count; ++tries) {
      get_connection().receive_step(queue, 50);
      while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
        const uint8_t type = message->frame[0];
        if (item_type(type)) {
          dispatch_server_message(message->frame, message->length);
          flush_send_buffer();
          ++taken;
        } else if (type == ACTOR_WEAR_ITEM || type == ACTOR_UNWEAR_ITEM) {
          worn_messages.push_back({type, bytes(message->frame + 3, message->frame + message->length)});
        }
        free(message->frame);
        free(message);
      }
    }
    ASSERT_EQ(taken, count);
  }

  // The next request of that type the world received (what the client holds is sent first).
  bytes request(uint8_t type) {
    flush_send_buffer();
    auto frame = server.wait_for(type, 5000);
    EXPECT_TRUE(frame) << "no request of type " << int(type);
    return frame ? frame->payload : bytes{};
  }

  void log_in() {
    const std::string login = "Tester secret";
    bytes payload(login.begin(), login.end());
    payload.push_back(0);
    send(LOGIN_REQUEST, payload);
    receive_items(1);
  }

  void expect_slot(int slot, int item, int quantity) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    EXPECT_EQ(inventory[slot].quantity, quantity);
    if (quantity == 0) return;
    EXPECT_EQ(inventory[slot].image_id, ITEMS[item].image_id);
    EXPECT_EQ(inventory[slot].unique_id, ITEMS[item].unique_id);
    EXPECT_EQ(inventory[slot].is_stackable, (ITEMS[item].flags & FLAG_STACKABLE) ? 1 : 0);
    EXPECT_EQ(inventory[slot].is_usable, (ITEMS[item].flags & FLAG_USABLE) ? 1 : 0);
    EXPECT_EQ(inventory[slot].is_ingredient, (ITEMS[item].flags & FLAG_INGREDIENT) ? 1 : 0);
  }

  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
  std::unique_ptr<test_server::DemoWorld> world;
  sync_queue* queue = nullptr;
  std::vector<Frame> worn_messages;
};

}  // namespace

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
