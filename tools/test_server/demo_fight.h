// The demo world's fight, as a game server shows one: "#demo fight" walks you to a spot three
// cells from the wolf, where you see it, and has the guard turn to the wolf, enter combat and
// strike it once a second for ten seconds (ACTOR_COMMANDS with an
// attack, GET_ACTOR_DAMAGE on the wolf and its pain), then leave combat and turn back. The
// wolf's wounds close at once (GET_ACTOR_HEAL), so that it never dies of a demonstration. A
// client with "enable_blood" on shows the wolf bleeding at each strike.
//
// Written from the protocol's tables (ACTOR_COMMANDS, GET_ACTOR_DAMAGE, GET_ACTOR_HEAL),
// never from the client's code. Threads: tick() runs on the feature's own thread (or the
// caller's, without it); the word runs on the server thread; both take the feature's lock.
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

constexpr uint8_t GET_ACTOR_DAMAGE_MESSAGE = 47;
constexpr uint8_t GET_ACTOR_HEAL_MESSAGE = 48;

// Actor command codes of the fight.
constexpr uint8_t COMMAND_PAIN = 5;
constexpr uint8_t COMMAND_ENTER_COMBAT = 18;
constexpr uint8_t COMMAND_LEAVE_COMBAT = 19;
constexpr uint8_t COMMAND_TURN_TO_HEADING = 38;  // + heading / 45
constexpr uint8_t COMMAND_ATTACK_UP_1 = 46;

// The record of GET_ACTOR_DAMAGE and GET_ACTOR_HEAL (ACTOR_COMMANDS records come from
// actor_command_payload of demo_keys.h).
std::vector<uint8_t> actor_amount_payload(int16_t actor_id, int amount);

class DemoFight {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 100;
  static constexpr int STRIKES = 10;
  static constexpr std::chrono::milliseconds STRIKE_INTERVAL{1000};
  // Against the wolf's 40 health a wound of 7 bleeds with strength 1.5; smaller ones barely show.
  static constexpr int STRIKE_DAMAGE = 7;
  // The wolf lies north-west of the guard; the guard stands facing west.
  static constexpr int TOWARD_WOLF_HEADING = 315;
  static constexpr int GUARD_HEADING = 270;

  // Where you watch from, in cells from the wolf.
  static constexpr int WATCH_DX = 3, WATCH_DY = -3;

  // start_x, start_y: the world's start cell, from which the wolf's place is counted.
  DemoFight(DemoWorld& world, Server& server, int start_x, int start_y, bool own_thread = true,
            Clock clock = std::chrono::steady_clock::now);
  DemoFight(const DemoFight&) = delete;
  DemoFight& operator=(const DemoFight&) = delete;

  // Sends the strikes that fell due, and the end of the fight after the last. A fight is
  // dropped while nobody is logged in.
  void tick();

 private:
  void fight(Server& server);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;
  int watch_x_, watch_y_;

  // Guarded by lock_.
  std::mutex lock_;
  int strikes_left_ = 0;
  std::chrono::steady_clock::time_point next_strike_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
