#include "test_server/demo_arrows.h"

#include <string>

#include "test_server/demo_archery.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_keys.h"

namespace test_server {

namespace {
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t ACTOR_COMMANDS = 2;
}  // namespace

DemoArrows::DemoArrows(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("arrows", "the guard shoots three magic arrows at the wolf: a miss, a hit and a critical hit",
                       [this](Server& s, const std::string&) { start(s); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoArrows::start(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  if (shots_done_ < SHOTS) {
    server.send(RAW_TEXT, refusal_line("The guard is shooting at the wolf already."));
    return;
  }
  server.send(RAW_TEXT, notice_line("The guard shoots magic arrows at the wolf."));
  shots_done_ = 0;
  next_shot_ = clock_();
  shoot(shots_done_++);
  next_shot_ += SHOT_INTERVAL;
}

void DemoArrows::shoot(int shot) {
  server_.send(MISSILE_AIM_A_AT_B, actor_at_actor_payload(DemoWorld::GUARD_ID, DemoWorld::WOLF_ID));
  if (shot + 1 < SHOTS) server_.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::GUARD_ID, COMMAND_AIM_RELOAD));
  if (shot == 0) server_.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::GUARD_ID, COMMAND_MISSED_SHOT));
  if (shot == 2) server_.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::GUARD_ID, COMMAND_CRITICAL_SHOT));
  server_.send(MISSILE_FIRE_A_TO_B, actor_at_actor_payload(DemoWorld::GUARD_ID, DemoWorld::WOLF_ID));
}

void DemoArrows::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    shots_done_ = SHOTS;
    return;
  }
  const auto now = clock_();
  while (shots_done_ < SHOTS && now >= next_shot_) {
    shoot(shots_done_++);
    next_shot_ += SHOT_INTERVAL;
  }
}

}  // namespace test_server
