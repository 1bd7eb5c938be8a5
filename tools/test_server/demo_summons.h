// The demo world's summons, as a game server shows a creature being summoned: "#demo summon"
// sends the 36 summon codes (25 to 60) of SEND_SPECIAL_EFFECT at the cells on a ring three
// cells around you, one every second and a half, going round the ring.
//
// Written from the protocol's tables, never from the client's code. Threads: tick() runs on
// the feature's own thread (or the caller's, without it); the word runs on the server thread;
// both take the feature's lock.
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

// A summon code at a cell, sent by caster_id: code, caster, cell x, cell y.
std::vector<uint8_t> summon_payload(uint8_t code, int16_t caster_id, int x, int y);

class DemoSummons {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 100;
  static constexpr uint8_t FIRST_CODE = 25, LAST_CODE = 60;
  static constexpr std::chrono::milliseconds INTERVAL{1500};
  // The ring's cells, in cells from you, taken in turn.
  static constexpr int RING[8][2] = {{3, 0}, {2, 2}, {0, 3}, {-2, 2}, {-3, 0}, {-2, -2}, {0, -3}, {2, -2}};

  DemoSummons(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoSummons(const DemoSummons&) = delete;
  DemoSummons& operator=(const DemoSummons&) = delete;

  // Sends the codes that fell due; whatever waits is dropped while nobody is logged in.
  void tick();

 private:
  // Sends the next code at the next cell of the ring; lock_ held.
  void send_next();

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_: the next code (-1 when all are sent) and when it is due.
  std::mutex lock_;
  int next_ = -1;
  std::chrono::steady_clock::time_point due_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
