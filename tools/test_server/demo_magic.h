// The demo world's magic, as a game server shows it: "#demo self" sends the special-effect
// codes whose glows the client draws (3, 4, 12, 20, 24, 72, 73, 74) on you, one a second;
// "#demo teleport" sends TELEPORT_OUT two cells to your right and TELEPORT_IN two cells to
// your left; "#demo buffs" puts buff bits 4 and 64 on the guard (SEND_BUFFS) and takes them
// off again ten seconds later.
//
// Written from the protocol's tables (SEND_SPECIAL_EFFECT, TELEPORT_IN, TELEPORT_OUT,
// SEND_BUFFS), never from the client's code. Threads: tick() runs on the feature's own
// thread (or the caller's, without it); the words run on the server thread; both take the
// feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

#include "test_server/demo_ticker.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// Message types, from the protocol's tables.
constexpr uint8_t TELEPORT_IN = 12;
constexpr uint8_t TELEPORT_OUT = 13;
constexpr uint8_t SEND_BUFFS = 78;
constexpr uint8_t SEND_SPECIAL_EFFECT = 79;

// The payloads: SEND_SPECIAL_EFFECT (code, the actor it is on), TELEPORT_IN/OUT (cell x, y),
// SEND_BUFFS (actor id, the 32 buff bits).
std::vector<uint8_t> special_effect_payload(uint8_t code, int16_t actor_id);
// A spell between two actors: the code, the caster, the target.
std::vector<uint8_t> special_effect_payload(uint8_t code, int16_t caster_id, int16_t target_id);
std::vector<uint8_t> teleport_payload(int x, int y);
std::vector<uint8_t> buffs_payload(int16_t actor_id, uint32_t buffs);

class DemoMagic {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How often the feature's own thread looks at the clock.
  static constexpr int TICK_MS = 100;
  // The codes "#demo self" sends, in order, this far apart.
  static constexpr uint8_t SELF_CODES[] = {3, 4, 12, 20, 24, 72, 73, 74};
  static constexpr std::chrono::milliseconds SELF_INTERVAL{1000};
  // Where the teleports flash, in cells beside you.
  static constexpr int TELEPORT_OUT_DX = 2;
  static constexpr int TELEPORT_IN_DX = -2;
  // The guard's buffs, and how long he keeps them.
  static constexpr uint32_t GUARD_BUFFS = 4u | 64u;
  static constexpr std::chrono::seconds BUFFS_LAST{10};

  // Registers the magic words with the world. With own_thread the feature ticks by itself;
  // without, the caller calls tick() (tests with a clock of their own).
  DemoMagic(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoMagic(const DemoMagic&) = delete;
  DemoMagic& operator=(const DemoMagic&) = delete;

  // Sends what fell due: the next codes of "#demo self", the guard's buffs' end. Whatever
  // waits is dropped while nobody is logged in.
  void tick();

 private:
  void self(Server& server);
  void teleport(Server& server);
  void buffs(Server& server);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_.
  std::mutex lock_;
  size_t self_next_ = std::size(SELF_CODES);  // index of the next code to send; all sent
  std::chrono::steady_clock::time_point self_due_;
  bool buffs_on_ = false;
  std::chrono::steady_clock::time_point buffs_end_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
