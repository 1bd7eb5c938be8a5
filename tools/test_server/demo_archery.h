// The demo world's archery, as a game server shows it: "#demo archery" has the guard aim at
// the wolf and shoot (MISSILE_AIM_A_AT_B, then MISSILE_FIRE_A_TO_B) every three seconds, ten
// shots in all, every second one a critical hit and every one but the last with a reload
// (ACTOR_COMMANDS 59 and 54 mark the newest aim). With every third shot an unseen archer three
// units east of the wolf misses it (MISSILE_FIRE_XYZ_TO_B), so an arrow sticks in the ground
// at the wolf's feet. A second word while the guard shoots is refused.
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

// Message types, from the protocol's tables.
constexpr uint8_t MISSILE_AIM_A_AT_B = 84;
constexpr uint8_t MISSILE_FIRE_A_TO_B = 86;
constexpr uint8_t MISSILE_FIRE_XYZ_TO_B = 88;
// Actor commands that mark the newest aim: shoot again after this one, a critical hit.
constexpr uint8_t COMMAND_AIM_RELOAD = 54;
constexpr uint8_t COMMAND_CRITICAL_SHOT = 59;

// The payloads: an actor and its target (MISSILE_AIM_A_AT_B, MISSILE_FIRE_A_TO_B); the target
// and the world point a missile leaves from (MISSILE_FIRE_XYZ_TO_B).
std::vector<uint8_t> actor_at_actor_payload(int16_t actor_id, int16_t target_id);
std::vector<uint8_t> point_to_actor_payload(int16_t target_id, float x, float y, float z);

class DemoArchery {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 100;
  static constexpr int SHOTS = 10;
  static constexpr std::chrono::milliseconds SHOT_INTERVAL{3000};
  static constexpr int CRITICAL_EVERY = 2;
  static constexpr int MISS_FROM_POINT_EVERY = 3;
  // The unseen archer's place: world units east of the wolf's cell corner, and up.
  static constexpr float MISS_FROM_DX = 3.0f;
  static constexpr float MISS_FROM_Z = 1.0f;

  // start_x, start_y: the world's start cell, from which the wolf's place is counted.
  DemoArchery(DemoWorld& world, Server& server, int start_x, int start_y, bool own_thread = true,
              Clock clock = std::chrono::steady_clock::now);
  DemoArchery(const DemoArchery&) = delete;
  DemoArchery& operator=(const DemoArchery&) = delete;

  // Sends the shots that fell due. The shooting stops while nobody is logged in.
  void tick();

 private:
  void start(Server& server);
  void shoot(int shot);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;
  float wolf_x_, wolf_y_;  // world units

  // Guarded by lock_.
  std::mutex lock_;
  int shots_done_ = SHOTS;
  std::chrono::steady_clock::time_point next_shot_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
