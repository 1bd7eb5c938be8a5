/*
 * Plays a scripted fight between the guard and the wolf. The demo word calls fight, which sends
 * the opening turn, leads the player to the watching cell and sets strikes_left_ and next_strike_;
 * tick then works that count down to the closing turn. The two may run on different threads and
 * share those fields under lock_, and a nonzero strikes_left_ is what marks a fight as running.
 */
#include "test_server/demo_fight.h"

#include "test_server/demo_commands.h"
#include "test_server/demo_keys.h"

namespace test_server {

namespace {

constexpr uint8_t ACTOR_COMMANDS_MESSAGE = 2;
constexpr uint8_t RAW_TEXT_MESSAGE = 0;

// Low byte first: 300 becomes 44, 1.
void put_u16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Headings must stay below 360: 315 gives 45 and 270 gives 44, but 360 would give 46, which is
// COMMAND_ATTACK_UP_1.
uint8_t turn_to(int heading) { return static_cast<uint8_t>(COMMAND_TURN_TO_HEADING + heading / 45); }

}  // namespace

std::vector<uint8_t> actor_amount_payload(int16_t actor_id, int amount) {
  std::vector<uint8_t> out;
  put_u16(out, actor_id);
  put_u16(out, amount);
  return out;
}

DemoFight::DemoFight(DemoWorld& world, Server& server, int start_x, int start_y, bool own_thread, Clock clock)
    : world_(world),
      server_(server),
      clock_(std::move(clock)),
      watch_x_(start_x + DemoWorld::WOLF_DX + WATCH_DX),
      watch_y_(start_y + DemoWorld::WOLF_DY + WATCH_DY) {
  world_.add_demo_word("fight", "the guard strikes the wolf once a second for ten seconds (blood with enable_blood)",
                       [this](Server& s, const std::string&) { fight(s); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoFight::fight(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  if (strikes_left_ > 0) {
    server.send(RAW_TEXT_MESSAGE, notice_line("The guard is fighting the wolf already."));
    return;
  }
  // The clock is read before the sends: once the client has the frames, time may move on.
  // The first strike comes once the guard has turned.
  next_strike_ = clock_() + STRIKE_INTERVAL;
  strikes_left_ = STRIKES;
  std::vector<uint8_t> start = actor_command_payload(DemoWorld::GUARD_ID, turn_to(TOWARD_WOLF_HEADING));
  const std::vector<uint8_t> combat = actor_command_payload(DemoWorld::GUARD_ID, COMMAND_ENTER_COMBAT);
  start.insert(start.end(), combat.begin(), combat.end());
  server.send(ACTOR_COMMANDS_MESSAGE, start);
  world_.lead_to(watch_x_, watch_y_);
  server.send(RAW_TEXT_MESSAGE, notice_line("The guard attacks the wolf; you go over to watch."));
}

void DemoFight::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    // Zeroing the count drops the fight and lets the word start a new one after the next log-in.
    strikes_left_ = 0;
    return;
  }
  const auto now = clock_();
  // With the start at 0 the strikes fall due at 1 to 10 seconds. The deadline moves by the
  // interval, not from now, so a late tick sends each missed strike.
  while (strikes_left_ > 0 && now >= next_strike_) {
    server_.send(ACTOR_COMMANDS_MESSAGE, actor_command_payload(DemoWorld::GUARD_ID, COMMAND_ATTACK_UP_1));
    server_.send(GET_ACTOR_DAMAGE_MESSAGE, actor_amount_payload(DemoWorld::WOLF_ID, STRIKE_DAMAGE));
    server_.send(ACTOR_COMMANDS_MESSAGE, actor_command_payload(DemoWorld::WOLF_ID, COMMAND_PAIN));
    server_.send(GET_ACTOR_HEAL_MESSAGE, actor_amount_payload(DemoWorld::WOLF_ID, STRIKE_DAMAGE));
    next_strike_ += STRIKE_INTERVAL;
    // Only the tenth strike gets past here, to end the combat and turn the guard back.
    if (--strikes_left_ > 0) continue;
    std::vector<uint8_t> end = actor_command_payload(DemoWorld::GUARD_ID, COMMAND_LEAVE_COMBAT);
    const std::vector<uint8_t> back = actor_command_payload(DemoWorld::GUARD_ID, turn_to(GUARD_HEADING));
    end.insert(end.end(), back.begin(), back.end());
    server_.send(ACTOR_COMMANDS_MESSAGE, end);
  }
}

}  // namespace test_server
