// The demo world's invasions, for the invasion window: at every log-in a line on the moderator
// channel (chat channel 4), which makes the client offer its invasion window; and the server
// commands "#invasion x y map name count" and "#invasion_cap x y map name count cap" that the
// window launches: on the demo map (number 1) they add that many (at most ten) of the named
// creature around the cell with a server line, and take them away again a minute later.
//
// Written from the protocol's tables. Threads: tick() runs on the feature's own thread (or the
// caller's, without it); the commands run on the server thread; both take the feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// The RAW_TEXT payload of a line on the moderator channel.
std::vector<uint8_t> moderator_line(const std::string& text);

class DemoInvasion {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 500;
  static constexpr int DEMO_MAP = 1;
  static constexpr int MAX_CREATURES = 10;
  static constexpr std::chrono::seconds STAY{60};
  static constexpr int16_t FIRST_ID = 300;  // above every other actor of the demo world
  static constexpr const char* GREETING = "Moderators: the invasion window is yours (#iwin).";

  DemoInvasion(DemoWorld& world, Server& server, bool own_thread = true,
               Clock clock = std::chrono::steady_clock::now);
  DemoInvasion(const DemoInvasion&) = delete;
  DemoInvasion& operator=(const DemoInvasion&) = delete;

  // Sends the creatures whose minute is over off again.
  void tick();

 private:
  void invade(Server& server, const std::string& argument, bool capped);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_: the creatures standing, with when each goes, and the next id to use.
  struct Invader {
    int16_t id;
    std::chrono::steady_clock::time_point leaves;
  };
  std::mutex lock_;
  std::vector<Invader> invaders_;
  int16_t next_id_ = FIRST_ID;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
