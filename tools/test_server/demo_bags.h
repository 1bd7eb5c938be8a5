// The demo world's ground bags: as you arrive a bag with three items (gold coins, herbs and a
// flask) lies two cells east of your start (GET_BAGS_LIST). The world answers the bag
// requests the way a game server does:
// - OPEN_GROUND_BAG: HERE_YOUR_GROUND_ITEMS with the bag's items (a bag too far from you is
//   refused with a line);
// - TAKE_GROUND_ITEM: the items go into your inventory (its own messages), the bag's slot
//   shrinks (GET_NEW_GROUND_ITEM) or goes (REMOVE_ITEM_FROM_GROUND); an emptied bag is
//   destroyed (DESTROY_BAG) and its window closed (CLOSE_BAG);
// - EXAMINE_GROUND_ITEM: what the item looks like, as the inventory text;
// - CLOSE_GROUND_BAG: the bag is no longer open;
// - DROP_FROM_INVENTORY (after the inventory took it): the items go into the bag under you,
//   or a new bag (GET_NEW_BAG) when there is none.
// "#demo bag" lays another bag with the three items two cells east of where you stand;
// "#demo dropbag" drops a bag with a flask on the cell east of you and takes it away again
// (DESTROY_BAG) five seconds later, to show a bag landing and going.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread, the arrival on whichever thread the world's log-in runs; one lock
// guards the bags.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoBags {
 public:
  // Where the first bag lies, in cells from your start.
  static constexpr int BAG_DX = 2, BAG_DY = 0;
  static constexpr int MAX_BAGS = 200;
  static constexpr int MAX_BAG_ITEMS = 50;
  // A bag is opened only from this many cells away at most.
  static constexpr int OPEN_REACH = 3;
  // The items of a new bag: {item index of demo_items, quantity}.
  struct Stack {
    int item = -1;
    uint32_t quantity = 0;
  };
  static const std::vector<Stack>& first_bag_items();
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How long a dropped bag lies, and how often the feature looks at the clock.
  static constexpr std::chrono::milliseconds DROPPED_BAG_LIFE{5000};
  static constexpr int TICK_MS = 100;

  // Registers the bag requests, the arrival and the words with the world. With own_thread the
  // feature ticks by itself; without, the caller calls tick() (tests with a clock of their own).
  DemoBags(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);

  // Takes away the dropped bags whose time is up.
  void tick();

  // The bag ids lying now, and a bag's items by position (tests).
  std::vector<int> bag_ids();
  std::vector<Stack> bag_items(int bag_id);

 private:
  struct Bag {
    bool lying = false;
    int x = 0, y = 0;
    std::array<Stack, MAX_BAG_ITEMS> items{};
    std::optional<std::chrono::steady_clock::time_point> goes_at;  // a dropped bag's end
  };

  void arrive();
  void lay_bag_near_you();
  void drop_bag_beside_you();
  // Takes the bag away, closing it first when it is open; lock_ held.
  void destroy(int bag_id);
  void on_open(const Frame& frame);
  void on_take(const Frame& frame);
  void on_examine(const Frame& frame);
  void on_close();
  void on_dropped(int item, uint32_t quantity);
  // The first free bag id, -1 when all are taken; lock_ held.
  int free_bag_id();
  // Fills a free bag at the cell and returns its id, -1 when none is free; lock_ held.
  int lay(int x, int y, const std::vector<Stack>& items);
  std::vector<uint8_t> new_bag_payload(int bag_id);

  DemoWorld& world_;
  Server& server_;

  // Guarded by lock_: the bags and the one you have open (-1 none).
  std::mutex lock_;
  std::array<Bag, MAX_BAGS> bags_{};
  int open_bag_ = -1;
  Clock clock_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
