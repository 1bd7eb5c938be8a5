#include "test_server/demo_spells.h"

#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_magic.h"

namespace test_server {

namespace {
constexpr uint8_t RAW_TEXT = 0;
}  // namespace

DemoSpells::DemoSpells(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("magic", "the guard casts six spells at the wolf, one every two seconds",
                       [this](Server& s, const std::string&) { cast(s); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoSpells::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    next_ = std::size(SPELL_CODES);
    return;
  }
  const auto now = clock_();
  while (next_ < std::size(SPELL_CODES) && now >= due_) {
    server_.send(SEND_SPECIAL_EFFECT,
                 special_effect_payload(SPELL_CODES[next_], DemoWorld::GUARD_ID, DemoWorld::WOLF_ID));
    ++next_;
    due_ += SPELL_INTERVAL;
  }
}

void DemoSpells::cast(Server& server) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The clock is read before the send: once the client has the frame, time may move on.
    due_ = clock_() + SPELL_INTERVAL;
    next_ = 1;
    // The first spell goes at once; a second "#demo magic" starts the row again.
    server.send(SEND_SPECIAL_EFFECT, special_effect_payload(SPELL_CODES[0], DemoWorld::GUARD_ID, DemoWorld::WOLF_ID));
  }
  server.send(RAW_TEXT, notice_line("The guard casts six spells at the wolf, one every two seconds."));
}

}  // namespace test_server
