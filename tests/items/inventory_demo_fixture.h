// The inventory against the demo world over a loopback connection: a fresh table, the demo
// data's item information, the world's server and the client's connection to it, with the
// item messages dispatched as the main loop would and the requests read at the server.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "core/queue.h"
#include "demo_items.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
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
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"

namespace inventory_test {

using bytes = std::vector<uint8_t>;
using test_server::Frame;
using namespace demo_items;

inline bool item_type(uint8_t type) {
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

  // For the item windows' tests: no window, no menu, no game window, an 800 x 600 screen.
  static void empty_window_table() {
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    game_root_window_id = -1;
    window_width = 800;
    window_height = 600;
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
        if (item_type(type) || std::find(also_dispatched.begin(), also_dispatched.end(), type) != also_dispatched.end()) {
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

  // Every request the client sent since the last call, in order, but for the echoes a click
  // sends now and then to show the player is there: a marker text goes last and everything
  // before it is taken.
  std::vector<test_server::Frame> requests() {
    const std::string marker = "marker";
    bytes message = {RAW_TEXT};
    message.insert(message.end(), marker.begin(), marker.end());
    send_message_buffer(message.data(), static_cast<int>(message.size()));
    flush_send_buffer();
    std::vector<test_server::Frame> out;
    for (auto frame = server.next_frame(5000); frame; frame = server.next_frame(5000)) {
      if (frame->type == RAW_TEXT && std::string(frame->payload.begin(), frame->payload.end()) == marker) return out;
      if (frame->type != PROBE_ECHO) out.push_back(*frame);
    }
    ADD_FAILURE() << "the marker did not arrive";
    return out;
  }
  // Forgets what the log-in sent.
  void forget_requests() { (void)requests(); }
  // The requests since the last call are exactly these {type, payload}.
  void expect_requests(const std::vector<std::pair<uint8_t, bytes>>& want) {
    const auto sent = requests();
    ASSERT_EQ(sent.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(sent[i].type, want[i].first) << "request " << i;
      EXPECT_EQ(sent[i].payload, want[i].second) << "request " << i;
    }
  }

  test_server::Server server{[] {
    test_server::Server::Options options;
    options.log = nullptr;
    return options;
  }()};
  std::unique_ptr<test_server::DemoWorld> world;
  sync_queue* queue = nullptr;
  std::vector<Frame> worn_messages;
  // Further message types that receive_items dispatches and counts (another item window's).
  std::vector<uint8_t> also_dispatched;
};

}  // namespace inventory_test
