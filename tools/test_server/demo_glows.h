// The demo world's glows, as a game server brings them about: "#demo levelup" sends a new
// level of each of the thirteen skills (SEND_PARTIAL_STATS of the level stats 25 to 86), one
// a second, each of which makes your character glow; "#demo harvest" sends the server line
// that starts harvesting and, ten seconds later, the one that stops it (with the option
// "use_harvesting_eye_candy" on, the client shows a shimmer on your right hand meanwhile).
//
// Written from the protocol's tables (SEND_PARTIAL_STATS, the stat ids, the server's
// harvesting lines), never from the client's code. Threads: tick() runs on the feature's own
// thread (or the caller's, without it); the words run on the server thread; both take the
// feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoGlows {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 100;
  // The skills' level stats, in the order "#demo levelup" raises them, this far apart.
  static constexpr uint8_t LEVEL_STATS[] = {25, 27, 29, 31, 33, 35, 37, 39, 70, 74, 78, 82, 86};
  static constexpr std::chrono::milliseconds LEVEL_INTERVAL{1000};
  // The level every skill reaches.
  static constexpr int32_t NEW_LEVEL = 12;
  // The server's lines that start and stop harvesting, and how long you harvest.
  static constexpr const char* HARVEST_START_LINE = "You started to harvest Chrysanthemum.";
  static constexpr const char* HARVEST_STOP_LINE = "You stopped harvesting.";
  static constexpr std::chrono::seconds HARVEST_LASTS{10};

  // Registers the words with the world. With own_thread the feature ticks by itself; without,
  // the caller calls tick() (tests with a clock of their own).
  DemoGlows(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoGlows(const DemoGlows&) = delete;
  DemoGlows& operator=(const DemoGlows&) = delete;

  // Sends what fell due: the next level, the end of harvesting. Whatever waits is dropped
  // while nobody is logged in.
  void tick();

 private:
  void level_up(Server& server);
  void harvest(Server& server);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_.
  std::mutex lock_;
  size_t level_next_ = std::size(LEVEL_STATS);  // index of the next stat to send; all sent
  std::chrono::steady_clock::time_point level_due_;
  bool harvesting_ = false;
  std::chrono::steady_clock::time_point harvest_end_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
