/*
 * Sends a run of summon effects around the player: the chat word sends the first code at once, and
 * tick() sends the rest as they fall due. Both go through send_next(), which moves next_ on, and
 * both hold lock_ while they touch next_ and due_. Giving the word again restarts the run at the
 * first code.
 */
#include "test_server/demo_summons.h"

#include <string>
#include <utility>

#include "test_server/demo_commands.h"
#include "test_server/demo_magic.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {
constexpr uint8_t RAW_TEXT = 0;
}  // namespace

std::vector<uint8_t> summon_payload(uint8_t code, int16_t caster_id, int x, int y) {
  // The cell's x takes the place of a spell's target.
  std::vector<uint8_t> out = special_effect_payload(code, caster_id, static_cast<int16_t>(x));
  protocol::put16(out, y);
  return out;
}

DemoSummons::DemoSummons(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("summon", "the 36 summons of codes 25 to 60 on a ring around you, one every 1.5 seconds",
                       [this](Server& s, const std::string&) {
                         {
                           std::lock_guard<std::mutex> guard(lock_);
                           // The clock is read before the send: once the client has the frame,
                           // time may move on.
                           due_ = clock_() + INTERVAL;
                           next_ = FIRST_CODE;
                           send_next();
                         }
                         s.send(RAW_TEXT, notice_line("Creatures are summoned around you, one every second and a half."));
                       });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoSummons::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    next_ = -1;
    return;
  }
  const auto now = clock_();
  // due_ moves on by whole intervals, not from now, so a late tick catches up: 4.6 seconds after
  // the word with nothing sent since, it sends three codes (due at 1.5, 3.0 and 4.5).
  while (next_ >= 0 && now >= due_) {
    send_next();
    due_ += INTERVAL;
  }
}

void DemoSummons::send_next() {
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  // Code 34 is 9 past the first, and 9 % 8 gives cell 1, (2, 2). Your cell is read at each send,
  // so the ring moves with you.
  const int* offset = RING[(next_ - FIRST_CODE) % std::size(RING)];
  server_.send(SEND_SPECIAL_EFFECT, summon_payload(static_cast<uint8_t>(next_), DemoWorld::YOUR_ID, x + offset[0],
                                                   y + offset[1]));
  next_ = next_ < LAST_CODE ? next_ + 1 : -1;
}

}  // namespace test_server
