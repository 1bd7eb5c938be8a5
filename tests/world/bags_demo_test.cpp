// The ground bags against the demo world over a loopback connection, byte for byte: the bag
// by your start arrives with the log-in, a click on its cell opens it (25), a click on an item
// takes the selected quantity (23 {position, quantity}), "Get All" takes each slot (one 23
// each) and the emptied bag is destroyed, a drop (22) lays a bag under you, and closing the
// window says so (26). The mines by the lake arrive with the log-in too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "core/events.h"
#include "core/queue.h"
#include "demo_items.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "items/inventory.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "net/message_types.h"
#include "test_server/demo_bags.h"
#include "test_server/demo_mines.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "world/bags.h"
#include "world/ground_items_window.h"
#include "world/mines.h"
#include "world/world_test_support.h"

namespace {

using bytes = std::vector<uint8_t>;
using namespace demo_items;

constexpr int DEMO_MAP_TILES = 64;

bool dispatched_type(uint8_t type) {
  return (type >= HERE_YOUR_INVENTORY && type <= DESTROY_BAG) || (type >= REMOVE_MINE && type <= GET_MINES_LIST);
}

class BagsDemo : public world_test::MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    orvane_test::init_data_reading();
    // The world's item texts reach the console.
    init_text_buffer();
    log_chat = 0;
    map_width = map_height = DEMO_MAP_TILES;
    reset_ground_bags();
    reset_ground_mines();
    reset_inventory();
    use_eye_candy = 0;
    item_window_on_drop = 0;
    current_quantity = 10;
    orvane_test::write_file(data + "mines.xml", orvane_test::read_file(world_test::bundle_data_dir() + "mines.xml"));
    load_mine_types_xml();
    ASSERT_TRUE(server.start());
    world = std::make_unique<test_server::DemoWorld>(server);
    bags = std::make_unique<test_server::DemoBags>(*world, server);
    mines = std::make_unique<test_server::DemoMines>(*world, server);
    ASSERT_TRUE(orvane_test::attach_connection_to(server));
    ASSERT_TRUE(queue_setup(&queue));
  }
  void TearDown() override {
    cleanup_tcp();
    orvane_test::destroy_frame_queue(queue);
    server.stop();
    mines.reset();
    bags.reset();
    world.reset();
    const int id = mwin_get_id(MW_BAGS);
    if (win_get(id)) win_destroy(id);
    mwin_set_id(MW_BAGS, -1);
    reset_ground_bags();
    reset_ground_mines();
    destroy_all_3d_objects();
    reset_inventory();
    mine_type_count = 0;
    map_width = map_height = 0;
    use_eye_candy = 1;
    item_window_on_drop = 1;
    current_quantity = 1;
    cleanup_text_buffers();
    MapFixture::TearDown();
  }

  // Reads from the connection, dispatching the item, bag and mine messages as the main loop
  // would, until one of type `last` was dispatched; the types dispatched, in order.
  std::vector<uint8_t> receive_until(uint8_t last) {
    std::vector<uint8_t> types;
    for (int tries = 0; tries < 100; ++tries) {
      get_connection().receive_step(queue, 50);
      bool done = false;
      while (auto* message = static_cast<queued_message*>(queue_pop(queue))) {
        const uint8_t type = message->frame[0];
        if (!done && dispatched_type(type)) {
          dispatch_server_message(message->frame, message->length);
          flush_send_buffer();
          types.push_back(type);
          done = type == last;
        }
        free(message->frame);
        free(message);
      }
      if (done) return types;
    }
    ADD_FAILURE() << "no message of type " << int(last);
    return types;
  }

  // The next request of that type the world received.
  bytes request(uint8_t type) {
    flush_send_buffer();
    auto frame = server.wait_for(type, 5000);
    EXPECT_TRUE(frame) << "no request of type " << int(type);
    return frame ? frame->payload : bytes{};
  }

  void log_in() {
    const std::string login = "Finder secret";
    bytes message = {LOGIN_REQUEST};
    message.insert(message.end(), login.begin(), login.end());
    message.push_back(0);
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
    receive_until(GET_MINES_LIST);
  }

  static void click_slot(int slot, int flags = CLICK_FLAG_LEFT) {
    const ground_items_layout l = ground_items_window_layout();
    const int column = slot < 0 ? l.items_per_row : slot % l.items_per_row, row = slot < 0 ? 0 : slot / l.items_per_row;
    ui_window* win = win_get(mwin_get_id(MW_BAGS));
    ASSERT_NE(win, nullptr);
    auto handler = reinterpret_cast<win_click_handler>(win_get_handler(win, WHK_CLICK));
    handler(win, l.border + column * l.cell + l.cell / 2, l.border + row * l.cell + l.cell / 2, flags);
  }

  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
  std::unique_ptr<test_server::DemoWorld> world;
  std::unique_ptr<test_server::DemoBags> bags;
  std::unique_ptr<test_server::DemoMines> mines;
  sync_queue* queue = nullptr;
};

}  // namespace

TEST_F(BagsDemo, TheBagByYourStartIsEmptiedItemByItemAndThenAllAtOnce) {
  log_in();
  const test_server::DemoWorld::Options places;
  const int bag_x = places.start_x + test_server::DemoBags::BAG_DX, bag_y = places.start_y;
  ASSERT_NE(ground_bags[0].object_id, -1);
  EXPECT_EQ(ground_bags[0].x, bag_x);
  EXPECT_EQ(ground_bags[0].y, bag_y);

  // A click on the bag's cell opens it.
  ASSERT_EQ(open_nearest_bag_near_tile(bag_x, bag_y, 0.8f), 1);
  EXPECT_EQ(request(OPEN_GROUND_BAG), (bytes{0}));
  receive_until(HERE_YOUR_GROUND_ITEMS);
  ASSERT_TRUE(win_is_shown(mwin_get_id(MW_BAGS)));
  EXPECT_EQ(ground_items[0].quantity, 50);
  EXPECT_EQ(ground_items[0].image_id, ITEMS[COINS].image_id);
  EXPECT_EQ(ground_items[1].quantity, 7);
  EXPECT_EQ(ground_items[2].quantity, 1);

  // One item: ten of the fifty coins, onto your stack of twenty.
  click_slot(0);
  EXPECT_EQ(request(TAKE_GROUND_ITEM), (bytes{0, 10, 0, 0, 0}));
  receive_until(GET_NEW_GROUND_ITEM);
  EXPECT_EQ(ground_items[0].quantity, 40);
  EXPECT_EQ(inventory[0].quantity, 30);

  // Get All: one request a slot, in slot order; the bag goes, and its window with it.
  click_slot(-2);
  EXPECT_EQ(request(TAKE_GROUND_ITEM), (bytes{0, 40, 0, 0, 0}));
  EXPECT_EQ(request(TAKE_GROUND_ITEM), (bytes{1, 7, 0, 0, 0}));
  EXPECT_EQ(request(TAKE_GROUND_ITEM), (bytes{2, 1, 0, 0, 0}));
  receive_until(DESTROY_BAG);
  EXPECT_EQ(ground_bags[0].object_id, -1);
  EXPECT_FALSE(win_is_shown(mwin_get_id(MW_BAGS)));
  EXPECT_EQ(inventory[0].quantity, 70);
  EXPECT_EQ(inventory[3].quantity, 19) << "the herbs joined yours";
  EXPECT_TRUE(bags->bag_ids().empty());
}

TEST_F(BagsDemo, ADropLaysABagUnderYouAndClosingItsWindowIsSent) {
  log_in();
  send_drop_from_inventory(1, 2);
  EXPECT_EQ(request(DROP_FROM_INVENTORY), (bytes{1, 2, 0, 0, 0}));
  receive_until(GET_NEW_BAG);
  const test_server::DemoWorld::Options places;
  ASSERT_NE(ground_bags[1].object_id, -1) << "the bag by your start keeps id 0";
  EXPECT_EQ(ground_bags[1].x, places.start_x);
  EXPECT_EQ(ground_bags[1].y, places.start_y);

  open_bag_by_object_id(ground_bags[1].object_id);
  EXPECT_EQ(request(OPEN_GROUND_BAG), (bytes{1}));
  receive_until(HERE_YOUR_GROUND_ITEMS);
  EXPECT_EQ(ground_items[0].quantity, 2);
  EXPECT_EQ(ground_items[0].image_id, ITEMS[BREAD].image_id);
  ui_window* win = win_get(mwin_get_id(MW_BAGS));
  ASSERT_NE(win, nullptr);
  win_call_plain(win, WHK_CLOSE, 0);
  EXPECT_EQ(request(CLOSE_GROUND_BAG), bytes{});
  EXPECT_FALSE(win_is_shown(win->id));
}

TEST_F(BagsDemo, TwoMinesStandByTheLake) {
  log_in();
  for (const auto& m : test_server::DemoMines::LAKE_MINES) {
    SCOPED_TRACE("mine " + std::to_string(m.id));
    ASSERT_NE(ground_mines[m.id].object_id, -1);
    EXPECT_EQ(ground_mines[m.id].x, m.x);
    EXPECT_EQ(ground_mines[m.id].y, m.y);
    EXPECT_STREQ(object3d_table[ground_mines[m.id].object_id]->file_name, "./3dobjects/mine1.o3d");
  }
}
