// The demo world's harvesting and mine bursts, as a game server shows them: "#demo gather"
// sends the special-effect codes 13 to 21 (the harvesting events, and the teleport flash
// among them at 20) on you, one a second; "#demo mines" sends the mine codes 61 to 70 at the
// guard, one every second and a half, as if he stepped on one mine of each type after another.
//
// Written from the protocol's tables (SEND_SPECIAL_EFFECT), never from the client's code.
// Threads: tick() runs on the feature's own thread (or the caller's, without it); the words
// run on the server thread; both take the feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoBursts {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How often the feature's own thread looks at the clock.
  static constexpr int TICK_MS = 100;
  static constexpr uint8_t FIRST_HARVEST_CODE = 13, LAST_HARVEST_CODE = 21;
  static constexpr std::chrono::milliseconds HARVEST_INTERVAL{1000};
  static constexpr uint8_t FIRST_MINE_CODE = 61, LAST_MINE_CODE = 70;
  static constexpr std::chrono::milliseconds MINE_INTERVAL{1500};

  // Registers the words with the world. With own_thread the feature ticks by itself; without,
  // the caller calls tick() (tests with a clock of their own).
  DemoBursts(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoBursts(const DemoBursts&) = delete;
  DemoBursts& operator=(const DemoBursts&) = delete;

  // Sends the codes that fell due; whatever waits is dropped while nobody is logged in.
  void tick();

 private:
  // One word's codes, sent on one actor one after another.
  struct Row {
    uint8_t first, last;
    int16_t actor_id;
    std::chrono::milliseconds interval;
    int next = -1;  // the next code to send; -1 when all are sent
    std::chrono::steady_clock::time_point due;
  };
  // Sends the row's first code at once and the rest from tick(); a second word starts it again.
  void begin(Server& server, Row& row, const char* notice);
  void send_due(Row& row, std::chrono::steady_clock::time_point now);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_.
  std::mutex lock_;
  Row harvest_{FIRST_HARVEST_CODE, LAST_HARVEST_CODE, DemoWorld::YOUR_ID, HARVEST_INTERVAL, -1, {}};
  Row mines_{FIRST_MINE_CODE, LAST_MINE_CODE, DemoWorld::GUARD_ID, MINE_INTERVAL, -1, {}};
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
