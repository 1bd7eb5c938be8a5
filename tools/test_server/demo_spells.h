// The demo world's spells between two actors: "#demo magic" has the guard cast the spell codes
// that fly from a caster to a target (SEND_SPECIAL_EFFECT 0, 1, 2, 8, 10 and 11) at the wolf,
// the first at once and the rest two seconds apart.
//
// Written from the protocol's tables (SEND_SPECIAL_EFFECT), never from the client's code.
// Threads: tick() runs on the feature's own thread (or the caller's, without it); the word
// runs on the server thread; both take the feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

class DemoSpells {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How often the feature's own thread looks at the clock.
  static constexpr int TICK_MS = 100;
  // The codes "#demo magic" sends, in order, this far apart.
  static constexpr uint8_t SPELL_CODES[] = {0, 1, 2, 8, 10, 11};
  static constexpr std::chrono::milliseconds SPELL_INTERVAL{2000};

  // Registers the word with the world. With own_thread the feature ticks by itself; without,
  // the caller calls tick() (tests with a clock of their own).
  DemoSpells(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoSpells(const DemoSpells&) = delete;
  DemoSpells& operator=(const DemoSpells&) = delete;

  // Sends the spells that fell due; whatever waits is dropped while nobody is logged in.
  void tick();

 private:
  void cast(Server& server);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_.
  std::mutex lock_;
  size_t next_ = std::size(SPELL_CODES);  // index of the next code to send; all sent
  std::chrono::steady_clock::time_point due_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
