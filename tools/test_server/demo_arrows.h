// The demo world's missile trails: "#demo arrows" has the guard shoot three magic arrows at the
// wolf (MISSILE_AIM_A_AT_B, then MISSILE_FIRE_A_TO_B), one a second: a miss (ACTOR_COMMANDS 56),
// a hit and a critical hit (59), so that the client's trails show their three densities. A
// word while the guard shoots is refused.
//
// Written from the protocol's tables, never from the client's code. Threads: tick() runs on
// the feature's own thread (or the caller's, without it); the word runs on the server thread;
// both take the feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

constexpr uint8_t COMMAND_MISSED_SHOT = 56;

class DemoArrows {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 100;
  static constexpr int SHOTS = 3;  // miss, hit, critical hit
  static constexpr std::chrono::milliseconds SHOT_INTERVAL{1000};

  DemoArrows(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoArrows(const DemoArrows&) = delete;
  DemoArrows& operator=(const DemoArrows&) = delete;

  // Sends the shots that fell due; a log-out ends the volley.
  void tick();

 private:
  void start(Server& server);
  // Shot 0 misses, 1 hits, 2 is a critical hit; lock_ held.
  void shoot(int shot);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_.
  std::mutex lock_;
  int shots_done_ = SHOTS;
  std::chrono::steady_clock::time_point next_shot_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
