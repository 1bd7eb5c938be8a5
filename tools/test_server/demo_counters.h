// The demo world's countable events, as a game server brings them about:
// - harvesting: HARVEST_OBJECT (a click on the flower bush beside where you start, or
//   "#demo flowers") answers "You started to harvest Flowers." and puts a flower into your
//   backpack every FLOWER_INTERVAL; every EVENT_EVERY-th flower comes with "<name> found 1
//   Pear." or a bee sting, in turn. A step off your cell ends it with "You stopped
//   harvesting." (the line of "#demo harvest", demo_glows.h);
// - the wolf hunt: ATTACK_ACTOR on the wolf (or "#demo wolf") walks you to the cell south of
//   it; there you turn to it and both of you enter combat (ACTOR_COMMANDS 18), you strike it
//   once a STRIKE_INTERVAL (GET_ACTOR_DAMAGE) until its health is gone, the server says "You
//   killed Wolf", the wolf dies, you leave combat and step back, and WOLF_RETURN later the
//   wolf stands there again, whole.
//
// Written from the protocol's tables, never from the client's code. Threads: tick() runs on
// the feature's own thread (or the caller's, without it); the handlers and words run on the
// server thread; both take the feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoInventory;

class DemoCounters {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 100;
  static constexpr const char* HARVEST_START_LINE = "You started to harvest Flowers.";
  static constexpr std::chrono::milliseconds FLOWER_INTERVAL{3000};
  static constexpr int EVENT_EVERY = 3;
  static constexpr int BEE_STING = 3;  // health points
  static constexpr std::chrono::milliseconds STRIKE_INTERVAL{1000};
  static constexpr int STRIKE_DAMAGE = 10;
  static constexpr int WOLF_HEALTH = 40;
  static constexpr std::chrono::milliseconds WOLF_RETURN{10000};
  static constexpr const char* KILL_LINE = "You killed Wolf";

  // start_x, start_y: the world's start cell, from which the wolf's place is counted.
  DemoCounters(DemoWorld& world, Server& server, DemoInventory& inventory, int start_x, int start_y,
               bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoCounters(const DemoCounters&) = delete;
  DemoCounters& operator=(const DemoCounters&) = delete;

  // Sends what fell due: flowers and their events, the end of a harvest, the fight's steps,
  // the wolf's return. Everything stops while nobody is logged in.
  void tick();

 private:
  enum class Hunt { none, approaching, fighting, dead };

  void start_harvest(Server& server);
  void start_hunt(Server& server);
  // One flower, and the find or sting that comes with some; lock_ held.
  void give_flower();
  // The blow that lands; the last one kills; lock_ held.
  void strike(std::chrono::steady_clock::time_point now);

  DemoWorld& world_;
  Server& server_;
  DemoInventory& inventory_;
  Clock clock_;
  const int wolf_x_, wolf_y_;

  // Guarded by lock_.
  std::mutex lock_;
  bool harvesting_ = false;
  int harvest_x_ = 0, harvest_y_ = 0;  // where you harvest; a step off ends it
  int flowers_ = 0;                    // given in this harvest
  int events_ = 0;                     // finds and stings so far, to take them in turn
  std::chrono::steady_clock::time_point next_flower_;
  Hunt hunt_ = Hunt::none;
  int wolf_health_ = WOLF_HEALTH;
  std::chrono::steady_clock::time_point next_strike_, wolf_back_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
