#include "test_server/demo_sigils.h"

#include <algorithm>
#include <string>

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
constexpr buff_bit BUFF_BITS[] = {{11, 1}, {3, 2}, {1, 4}, {23, 8}, {24, 16}, {25, 32}, {0, 64}, {7, 128}, {5, 256},
                                  {6, 512}};

void put32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> sigils_payload() {
  std::vector<uint8_t> payload;
  put32(payload, demo_sigils::OWNED_SIGILS);
  put32(payload, 0);
  return payload;
}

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
  if (count >= 2 && cast.size() >= count + 1) spell = spell_of_sigils(std::vector<uint8_t>(cast.begin() + 1, cast.begin() + 1 + count));
  if (!spell) return {{SPELL_CAST, {CAST_INVALID}}};
  if (spell->answer == demo_sigils::CAST_NEEDS_TARGET) return {{SPELL_CAST, {CAST_NEEDS_ACTOR, spell->id, spell->icon}}};
  std::vector<SpellAnswer> answers = {{SPELL_CAST, {CAST_ACCEPTED, spell->id, spell->icon}}};
  if (spell->effect >= 0)
    answers.push_back({GET_ACTIVE_SPELL, {HEAL_SLOT, static_cast<uint8_t>(spell->effect)}});
  return answers;
}

std::vector<SpellAnswer> answer_buff_time(const std::vector<uint8_t>& query) {
  if (query.size() < 2) return {};
  const int bit = query[0] | (query[1] << 8);
  for (const buff_bit& b : BUFF_BITS) {
    if (b.bit != bit) continue;
    for (const demo_sigils::Spell& spell : demo_sigils::SPELLS)
      if (spell.effect == b.effect) return {{SEND_BUFF_DURATION, {static_cast<uint8_t>(spell.duration)}}};
  }
  return {};
}

void add_magic_window_demo(DemoWorld& world, Server& server) {
  world.add_arrival([](Server& s) { s.send(GET_YOUR_SIGILS, sigils_payload()); });
  server.on(CAST_SIGILS, [](Server& s, const Frame& f) {
    for (const SpellAnswer& a : answer_cast(f.payload)) s.send(a.type, a.payload);
  });
  server.on(QUERY_BUFF_TIME, [](Server& s, const Frame& f) {
    for (const SpellAnswer& a : answer_buff_time(f.payload)) s.send(a.type, a.payload);
  });
  server.on(QUERY_SPELL_TITLE, [](Server& s, const Frame& f) {
    if (f.payload.empty()) return;
    for (const demo_sigils::Spell& spell : demo_sigils::SPELLS) {
      if (spell.id != f.payload[0]) continue;
      std::vector<uint8_t> payload = {CAST_NAME, spell.id};
      payload.insert(payload.end(), spell.name, spell.name + std::char_traits<char>::length(spell.name));
      s.send(SPELL_CAST, payload);
    }
  });
  world.add_demo_word("sigils",
                      "your sigils again; the magic window (the spell icon) casts Heal, Remove Poison, Fire Bolt "
                      "(needs a target) and Green Growth",
                      [](Server& s, const std::string&) {
                        s.send(GET_YOUR_SIGILS, sigils_payload());
                        s.send(0, notice_line("Your sigils glow. Open the magic window to cast Heal or Fire Bolt."));
                      });
}

}  // namespace test_server
