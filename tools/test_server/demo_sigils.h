// The demo world's magic window feature: at each log-in it sends the sigils you own
// (GET_YOUR_SIGILS), and it answers the spells you cast (CAST_SIGILS): the heal is accepted
// (SPELL_CAST 1) and starts its effect in an active-spell slot (GET_ACTIVE_SPELL), whose
// time left it tells when asked (QUERY_BUFF_TIME, SEND_BUFF_DURATION) and which it ends when
// that time has run out (REMOVE_ACTIVE_SPELL); the bolt asks for a target (SPELL_CAST 4); the
// other demo spells are accepted and any other set of sigils is an invalid spell (SPELL_CAST
// 3). Spell-title queries get the spell's name (SPELL_CAST 6). "#demo sigils" sends your
// sigils again and lists the spells.
//
// Written from the protocol's tables, never from the client's code. Threads: the handlers run
// on the server thread, tick() on the feature's own thread (or the caller's, without it); both
// take the feature's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "test_server/demo_ticker.h"

namespace test_server {

class DemoWorld;
class Server;

namespace magic_protocol {
constexpr uint8_t GET_YOUR_SIGILS = 42;
constexpr uint8_t GET_ACTIVE_SPELL = 44;
constexpr uint8_t REMOVE_ACTIVE_SPELL = 46;
constexpr uint8_t SPELL_CAST = 70;
constexpr uint8_t SEND_BUFF_DURATION = 96;
constexpr uint8_t CAST_SIGILS = 39;
constexpr uint8_t QUERY_SPELL_TITLE = 48;
constexpr uint8_t QUERY_BUFF_TIME = 71;
// SPELL_CAST results.
constexpr uint8_t CAST_ACCEPTED = 1;
constexpr uint8_t CAST_INVALID = 3;
constexpr uint8_t CAST_NEEDS_ACTOR = 4;
constexpr uint8_t CAST_NAME = 6;
// The active-spell slot the heal's effect takes.
constexpr uint8_t HEAL_SLOT = 0;
}  // namespace magic_protocol

// The answers of one CAST_SIGILS payload (sigil count, then the sigils), as frames of
// {type, payload}; the set of sigils decides, in any order.
struct SpellAnswer {
  uint8_t type;
  std::vector<uint8_t> payload;
};
std::vector<SpellAnswer> answer_cast(const std::vector<uint8_t>& cast_payload);
// The duration answer to QUERY_BUFF_TIME (the buff bit as 16 bits), none for a bit no demo
// spell gives.
std::vector<SpellAnswer> answer_buff_time(const std::vector<uint8_t>& query_payload);

class DemoSigils {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int TICK_MS = 250;

  // Registers the log-in sigils, the answers and "#demo sigils" with the world and its server.
  DemoSigils(DemoWorld& world, Server& server, bool own_thread = true, Clock clock = std::chrono::steady_clock::now);
  DemoSigils(const DemoSigils&) = delete;
  DemoSigils& operator=(const DemoSigils&) = delete;

  // Ends an effect whose time has run out; a log-out ends it without a word.
  void tick();

 private:
  void on_cast(Server& server, const std::vector<uint8_t>& payload);
  void on_buff_time(Server& server, const std::vector<uint8_t>& payload);

  DemoWorld& world_;
  Server& server_;
  Clock clock_;

  // Guarded by lock_: when the effect in the heal's slot ends, if one is on.
  std::mutex lock_;
  bool effect_on_ = false;
  std::chrono::steady_clock::time_point effect_ends_;
  DemoTicker ticker_;  // last: stops before the rest goes
};

}  // namespace test_server
