// The demo world's magic window feature: at each log-in it sends the sigils you own
// (GET_YOUR_SIGILS), and it answers the spells you cast (CAST_SIGILS): the heal is accepted
// (SPELL_CAST 1) and starts its effect in an active-spell slot (GET_ACTIVE_SPELL), whose
// duration it tells when asked (QUERY_BUFF_TIME, SEND_BUFF_DURATION); the bolt asks for a
// target (SPELL_CAST 4); the other demo spells are accepted and any other set of sigils is an
// invalid spell (SPELL_CAST 3). Spell-title queries get the spell's name (SPELL_CAST 6).
// "#demo sigils" sends your sigils again and lists the spells.
//
// Written from the protocol's tables, never from the client's code. Threads: every handler
// runs on the server thread.
#pragma once

#include <cstdint>
#include <vector>

namespace test_server {

class DemoWorld;
class Server;

namespace magic_protocol {
constexpr uint8_t GET_YOUR_SIGILS = 42;
constexpr uint8_t GET_ACTIVE_SPELL = 44;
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

// Registers the log-in sigils, the answers and "#demo sigils" with the world and its server.
void add_magic_window_demo(DemoWorld& world, Server& server);

}  // namespace test_server
