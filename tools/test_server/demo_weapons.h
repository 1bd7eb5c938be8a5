// The demo world's magic weapons, as a game server shows armed characters: "#demo weapons"
// adds eleven knights (ADD_NEW_ENHANCED_ACTOR) in a row three cells south of you, each with
// one of the weapon kinds the client gives sparks to (the nine sword kinds and the two
// staffs), and has them swing (ACTOR_COMMANDS, attack) every two seconds; a second word while
// they stand puts the weapons back on (ACTOR_WEAR_ITEM). "#demo weapons off" has them take their
// weapons off (ACTOR_UNWEAR_ITEM); they go on swinging bare-handed.
//
// Written from the protocol's tables, never from the client's code. Threads: tick() runs on
// the feature's own thread (or the caller's, without it); the words run on the server thread;
// all take the feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoWeapons {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 100;
  static constexpr std::chrono::milliseconds SWING_INTERVAL{2000};
  static constexpr int16_t FIRST_KNIGHT_ID = 70;
  // The weapon each knight holds, by the demo humanoid's weapon numbers: the sword kinds 1 to
  // 9 (52, 51, 53, 54, 55, 57, then 15, 17, 20 of the orange, blue and tan ones) and the
  // staffs 11 and 10.
  static constexpr uint8_t KNIGHT_WEAPONS[] = {52, 51, 53, 54, 55, 57, 15, 17, 20, 11, 10};
  static constexpr int KNIGHTS = static_cast<int>(sizeof(KNIGHT_WEAPONS));
  static constexpr int ROW_DY = 3;  // cells south of you (towards larger y)

  DemoWeapons(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoWeapons(const DemoWeapons&) = delete;
  DemoWeapons& operator=(const DemoWeapons&) = delete;

  // Swings the knights' weapons when a swing falls due; a log-out sends them away (the next
  // log-in shows a world without them).
  void tick();

 private:
  void arm(Server& server);
  void disarm(Server& server);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_: whether the knights stand, and when they swing next.
  std::mutex lock_;
  bool knights_here_ = false;
  std::chrono::steady_clock::time_point next_swing_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
