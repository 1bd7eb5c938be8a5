// The demo world's missile trails and your own shots: "#demo arrows" has the guard shoot three
// magic arrows at the wolf (MISSILE_AIM_A_AT_B, then MISSILE_FIRE_A_TO_B), one a second: a miss
// (ACTOR_COMMANDS 56), a hit and a critical hit (59), so that the client's trails show their
// three densities. "#demo shoot" has you shoot the same three at the wolf, for the client's
// ranging statistics: each hit also gives you ranging experience. One volley at a time: a word
// while one flies, or while the guard shoots his archery (the guard's bow, demo_world.h), is
// refused.
//
// Written from the protocol's tables, never from the client's code. Threads: tick() runs on
// the feature's own thread (or the caller's, without it); the words run on the server thread;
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
  // The ranging experience each of your hits gives.
  static constexpr uint32_t RANGING_GAIN = 15;

  DemoArrows(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoArrows(const DemoArrows&) = delete;
  DemoArrows& operator=(const DemoArrows&) = delete;

  // Sends the shots that fell due; a log-out ends the volley.
  void tick();

 private:
  void start(Server& server, int16_t shooter);
  // Shot 0 misses, 1 hits, 2 is a critical hit; lock_ held.
  void shoot(int shot);
  // The volley is over; lock_ held.
  void end_volley();

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_.
  std::mutex lock_;
  int16_t shooter_ = DemoWorld::GUARD_ID;
  int shots_done_ = SHOTS;
  std::chrono::steady_clock::time_point next_shot_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
