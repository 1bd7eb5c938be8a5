/*
 * Answers casts, buff-time queries and spell-title queries from the table of demo spells.
 * answer_cast() and answer_buff_time() work out reply frames from a payload alone; the class sends
 * them and keeps the end time of one running effect. A cast sets that time, a query shortens its
 * answer by it and tick() ends the effect, all under lock_ because tick() may run on another
 * thread.
 */
#include "test_server/demo_sigils.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "demo_spellbook.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

using namespace magic_protocol;

namespace {

// The buff bits of QUERY_BUFF_TIME by the effect they time (only the heal's is used here).
struct buff_bit {
  int effect;
  int bit;
};
// Each row is an effect and its bit. A query has to equal one bit exactly, so 3, with two bits
// set, finds no row.
constexpr buff_bit BUFF_BITS[] = {{11, 1}, {3, 2}, {1, 4}, {23, 8}, {24, 16}, {25, 32}, {0, 64}, {7, 128}, {5, 256},
                                  {6, 512}};

// Low byte first: 0x01020304 goes out as 4, 3, 2, 1.
void put32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> sigils_payload() {
  std::vector<uint8_t> payload;
  put32(payload, demo_sigils::OWNED_SIGILS);
  put32(payload, 0);
  return payload;
}

// Sorting both sides makes the order of the sigils irrelevant, while repeats still count: 5, 5, 9
// does not match a spell of 5 and 9. The list is taken by value, so the caller's order is left
// alone.
const demo_sigils::Spell* spell_of_sigils(std::vector<uint8_t> sigils) {
  std::sort(sigils.begin(), sigils.end());
  for (const demo_sigils::Spell& spell : demo_sigils::SPELLS) {
    std::vector<uint8_t> wanted;
    for (uint8_t s : spell.sigils)
      if (s != demo_sigils::NO_SIGIL) wanted.push_back(s);
    std::sort(wanted.begin(), wanted.end());
    if (wanted == sigils) return &spell;
  }
  return nullptr;
}

}  // namespace

std::vector<SpellAnswer> answer_cast(const std::vector<uint8_t>& cast) {
  const size_t count = cast.empty() ? 0 : cast[0];
  const demo_sigils::Spell* spell = nullptr;
  // The first byte is the count. 2 5 9 passes with its size of 3, while 3 5 9 lacks a sigil and is
  // invalid; bytes after the counted ones are ignored.
  if (count >= 2 && cast.size() >= count + 1) spell = spell_of_sigils(std::vector<uint8_t>(cast.begin() + 1, cast.begin() + 1 + count));
  if (!spell) return {{SPELL_CAST, {CAST_INVALID}}};
  if (spell->answer == demo_sigils::CAST_NEEDS_TARGET) return {{SPELL_CAST, {CAST_NEEDS_ACTOR, spell->id, spell->icon}}};
  std::vector<SpellAnswer> answers = {{SPELL_CAST, {CAST_ACCEPTED, spell->id, spell->icon}}};
  // A negative effect marks a spell that is accepted without starting anything in the slot.
  if (spell->effect >= 0)
    answers.push_back({GET_ACTIVE_SPELL, {HEAL_SLOT, static_cast<uint8_t>(spell->effect)}});
  return answers;
}

std::vector<SpellAnswer> answer_buff_time(const std::vector<uint8_t>& query) {
  if (query.size() < 2) return {};
  const int bit = query[0] | (query[1] << 8);
  for (const buff_bit& b : BUFF_BITS) {
    if (b.bit != bit) continue;
    // The duration goes out in one byte, so a spell's duration has to stay within 255 seconds.
    for (const demo_sigils::Spell& spell : demo_sigils::SPELLS)
      if (spell.effect == b.effect) return {{SEND_BUFF_DURATION, {static_cast<uint8_t>(spell.duration)}}};
  }
  return {};
}

DemoSigils::DemoSigils(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_arrival([](Server& s) { s.send(GET_YOUR_SIGILS, sigils_payload()); });
  server_.on(CAST_SIGILS, [this](Server& s, const Frame& f) { on_cast(s, f.payload); });
  server_.on(QUERY_BUFF_TIME, [this](Server& s, const Frame& f) { on_buff_time(s, f.payload); });
  server_.on(QUERY_SPELL_TITLE, [](Server& s, const Frame& f) {
    if (f.payload.empty()) return;
    for (const demo_sigils::Spell& spell : demo_sigils::SPELLS) {
      if (spell.id != f.payload[0]) continue;
      std::vector<uint8_t> payload = {CAST_NAME, spell.id};
      payload.insert(payload.end(), spell.name, spell.name + std::char_traits<char>::length(spell.name));
      s.send(SPELL_CAST, payload);
    }
  });
  world_.add_demo_word("sigils",
                       "your sigils again; the magic window (the spell icon) casts Heal, Remove Poison, Fire Bolt "
                       "(needs a target) and Green Growth",
                       [](Server& s, const std::string&) {
                         s.send(GET_YOUR_SIGILS, sigils_payload());
                         s.send(0, notice_line("Your sigils glow. Open the magic window to cast Heal or Fire Bolt."));
                       });
  // Without its own thread the caller has to call tick(), or a running effect is never ended.
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoSigils::on_cast(Server& server, const std::vector<uint8_t>& payload) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const SpellAnswer& a : answer_cast(payload)) {
    server.send(a.type, a.payload);
    if (a.type != GET_ACTIVE_SPELL) continue;
    // A cast again while the effect is on starts its time again.
    for (const demo_sigils::Spell& spell : demo_sigils::SPELLS)
      if (spell.effect == a.payload[1]) effect_ends_ = clock_() + std::chrono::seconds(spell.duration);
    effect_on_ = true;
  }
}

void DemoSigils::on_buff_time(Server& server, const std::vector<uint8_t>& payload) {
  std::lock_guard<std::mutex> guard(lock_);
  for (SpellAnswer a : answer_buff_time(payload)) {
    // Asked again later (a new actor id, a reconnection), the time left, not the whole.
    if (effect_on_) {
      const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(effect_ends_ - clock_()).count();
      // Rounded up to whole seconds: 2500 ms gives 3. The floor of 1 covers an effect that has run
      // out but that tick() has not ended yet.
      const int64_t left = std::max<int64_t>(1, (left_ms + 999) / 1000);
      if (left < a.payload[0]) a.payload[0] = static_cast<uint8_t>(left);
    }
    server.send(a.type, a.payload);
  }
}

void DemoSigils::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!effect_on_) return;
  if (!world_.logged_in()) {
    effect_on_ = false;
    return;
  }
  if (clock_() < effect_ends_) return;
  // Cleared so that the removal is sent once; a later cast sets it again.
  effect_on_ = false;
  server_.send(REMOVE_ACTIVE_SPELL, {HEAL_SLOT});
}

}  // namespace test_server
