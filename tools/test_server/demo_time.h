// The demo world's time of day, as a game server keeps it: a NEW_MINUTE to the logged-in
// client at every new game minute of the world's clock (each minute of real time), and the
// "#demo time <minute>" word that sets the clock to a minute of the day (0-359) at once, so
// that the player sees the sky of any hour: 120 noon, 300 deep night.
//
// Written from the protocol's tables. Threads: tick() runs on the feature's own thread (or
// the caller's, without it); the word runs on the server thread; both take the feature's lock.
#pragma once

#include <mutex>
#include <string>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoTime {
 public:
  // How often the feature's own thread looks at the world's clock.
  static constexpr int TICK_MS = 200;

  // Registers "#demo time" with the world. With own_thread the feature ticks by itself;
  // without, the caller calls tick() (tests with a clock of their own).
  DemoTime(DemoWorld& world, Server& server, bool own_thread = true);
  DemoTime(const DemoTime&) = delete;
  DemoTime& operator=(const DemoTime&) = delete;

  // Sends NEW_MINUTE when the world's game minute has moved on since the last one the client
  // got (the log-in's own counts); nothing while nobody is logged in.
  void tick();

  // "#demo time <argument>": sets the clock to that minute of the day and sends NEW_MINUTE, or
  // refuses anything else than 0-359 with a red line. Other features set the hour through it.
  void set_time(Server& server, const std::string& argument);

 private:
  void send_minute(Server& server, int minute);

  DemoWorld& world_;
  Server& server_;

  // Guarded by lock_.
  std::mutex lock_;
  int last_minute_ = -1;  // the minute the client was last told; -1 before a log-in
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
