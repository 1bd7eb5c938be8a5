/*
 * Builds the byte payloads of spell effects, teleports and buffs, and plays the longer shows over
 * time. The self and buffs words send their first message at once and leave a due time behind,
 * which tick() compares with the clock to send the rest. The teleport word leaves nothing for
 * later, so it touches none of the shared state and takes no lock here.
 */
#include "test_server/demo_magic.h"

#include <iterator>
#include <string>

namespace test_server {

namespace {

constexpr uint8_t RAW_TEXT = 0;

// Low byte first: 300 becomes 44, 1. Only the low 16 bits are kept, so an actor id of -2 goes out
// as 254, 255.
void put_u16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> special_effect_payload(uint8_t code, int16_t actor_id) {
  std::vector<uint8_t> out{code};
  put_u16(out, actor_id);
  return out;
}

std::vector<uint8_t> special_effect_payload(uint8_t code, int16_t caster_id, int16_t target_id) {
  std::vector<uint8_t> out = special_effect_payload(code, caster_id);
  put_u16(out, target_id);
  return out;
}

std::vector<uint8_t> teleport_payload(int x, int y) {
  std::vector<uint8_t> out;
  put_u16(out, x);
  put_u16(out, y);
  return out;
}

std::vector<uint8_t> buffs_payload(int16_t actor_id, uint32_t buffs) {
  std::vector<uint8_t> out;
  put_u16(out, actor_id);
  // The low half goes before the high half, which makes the four bytes one little-endian number:
  // buffs 4 and 64 give 68, 0, 0, 0.
  put_u16(out, static_cast<int>(buffs & 0xFFFF));
  put_u16(out, static_cast<int>(buffs >> 16));
  return out;
}

DemoMagic::DemoMagic(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("self", "the spell glows of codes 3, 4, 12, 20, 24, 72, 73 and 74 on you, one a second",
                       [this](Server& s, const std::string&) { self(s); });
  world_.add_demo_word("teleport", "someone teleports out to your right and in to your left",
                       [this](Server& s, const std::string&) { teleport(s); });
  world_.add_demo_word("buffs", "the guard glows with two buffs (bits 4 and 64) for ten seconds",
                       [this](Server& s, const std::string&) { buffs(s); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoMagic::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    // An index equal to the size means no code waits. Both shows are forgotten here, so the next
    // log-in does not inherit them.
    self_next_ = std::size(SELF_CODES);
    buffs_on_ = false;
    return;
  }
  const auto now = clock_();
  // The index is tested before it is used. The due time moves on from its old value, not from now,
  // so a late tick catches up: with codes due at 1000 and 2000 ms, a tick at 2050 ms sends both
  // and the next stays due at 3000 ms.
  while (self_next_ < std::size(SELF_CODES) && now >= self_due_) {
    server_.send(SEND_SPECIAL_EFFECT, special_effect_payload(SELF_CODES[self_next_], DemoWorld::YOUR_ID));
    ++self_next_;
    self_due_ += SELF_INTERVAL;
  }
  if (buffs_on_ && now >= buffs_end_) {
    buffs_on_ = false;
    server_.send(SEND_BUFFS, buffs_payload(DemoWorld::GUARD_ID, 0));
  }
}

void DemoMagic::self(Server& server) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The clock is read before the send: once the client has the frame, time may move on.
    self_due_ = clock_() + SELF_INTERVAL;
    // The index, the due time and the first send share one lock, so tick() cannot slip the second
    // code in before the first.
    self_next_ = 1;
    // The first code goes at once; a second "#demo self" starts the row again.
    server.send(SEND_SPECIAL_EFFECT, special_effect_payload(SELF_CODES[0], DemoWorld::YOUR_ID));
  }
  server.send(RAW_TEXT, notice_line("Eight spells glow around you, one a second."));
}

void DemoMagic::teleport(Server& server) {
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  server.send(TELEPORT_OUT, teleport_payload(x + TELEPORT_OUT_DX, y));
  server.send(TELEPORT_IN, teleport_payload(x + TELEPORT_IN_DX, y));
  server.send(RAW_TEXT, notice_line("Someone vanishes to your right and appears to your left."));
}

void DemoMagic::buffs(Server& server) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Repeating the word sets a new end, so the ten seconds count from the latest one.
    buffs_end_ = clock_() + BUFFS_LAST;
    buffs_on_ = true;
    server.send(SEND_BUFFS, buffs_payload(DemoWorld::GUARD_ID, GUARD_BUFFS));
  }
  server.send(RAW_TEXT, notice_line("The guard glows with two blessings for ten seconds."));
}

}  // namespace test_server
