/*
 * Plays a volley of three arrows, shot either by the guard or by you, with one shared state for
 * both. start() records the shooter and fires the first arrow, and tick() fires the other two on
 * time. shoot() picks the outcome from the shot's number and ends the volley after the last one.
 * Only the guard's volley has to claim the bow.
 */
#include "test_server/demo_arrows.h"

#include <string>

#include "test_server/demo_archery.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_stats.h"

namespace test_server {

namespace {
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t ACTOR_COMMANDS = 2;
}  // namespace

DemoArrows::DemoArrows(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("arrows", "the guard shoots three magic arrows at the wolf: a miss, a hit and a critical hit",
                       [this](Server& s, const std::string&) { start(s, DemoWorld::GUARD_ID); });
  world_.add_demo_word("shoot",
                       "you shoot three arrows at the wolf: a miss, a hit and a critical hit; the Ranging window "
                       "(Ctrl+T) counts them",
                       [this](Server& s, const std::string&) { start(s, DemoWorld::YOUR_ID); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoArrows::start(Server& server, int16_t shooter) {
  std::lock_guard<std::mutex> guard(lock_);
  const bool flying = shots_done_ < SHOTS;
  // The bow is asked for only when nothing flies and the guard is to shoot, so a refusal never
  // leaves it claimed by a volley that did not start.
  if (flying || (shooter == DemoWorld::GUARD_ID && !world_.take_guard_bow(this))) {
    // Looks at who shoots now, not at who was asked for: "arrows" during your own volley gets the
    // line about your arrows.
    server.send(RAW_TEXT, refusal_line(flying && shooter_ == DemoWorld::YOUR_ID
                                           ? "Your arrows are still in the air."
                                           : "The guard is shooting at the wolf already."));
    return;
  }
  server.send(RAW_TEXT, notice_line(shooter == DemoWorld::GUARD_ID ? "The guard shoots magic arrows at the wolf."
                                                                   : "You draw your bow at the wolf."));
  // Must be set before shoot(), which reads it for each message.
  shooter_ = shooter;
  shots_done_ = 0;
  next_shot_ = clock_();
  shoot(shots_done_++);
  next_shot_ += SHOT_INTERVAL;
}

void DemoArrows::shoot(int shot) {
  server_.send(MISSILE_AIM_A_AT_B, actor_at_actor_payload(shooter_, DemoWorld::WOLF_ID));
  if (shot + 1 < SHOTS) server_.send(ACTOR_COMMANDS, actor_command_payload(shooter_, COMMAND_AIM_RELOAD));
  if (shot == 0) server_.send(ACTOR_COMMANDS, actor_command_payload(shooter_, COMMAND_MISSED_SHOT));
  // Shot 1 gets neither mark and so stands as the plain hit.
  if (shot == 2) server_.send(ACTOR_COMMANDS, actor_command_payload(shooter_, COMMAND_CRITICAL_SHOT));
  server_.send(MISSILE_FIRE_A_TO_B, actor_at_actor_payload(shooter_, DemoWorld::WOLF_ID));
  // Shots 1 and 2 count, so a full volley gives you 2 x 15 = 30 experience.
  if (shooter_ == DemoWorld::YOUR_ID && shot > 0) world_.stats().gain_skill(DEMO_RANGING, RANGING_GAIN);
  // Gives the bow back with the last arrow, without waiting for another tick.
  if (shot + 1 == SHOTS) end_volley();
}

void DemoArrows::end_volley() {
  shots_done_ = SHOTS;
  // Also reached after your own volley and on each tick while logged out, when this feature may
  // hold no bow.
  world_.lay_down_guard_bow(this);
}

void DemoArrows::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    end_volley();
    return;
  }
  const auto now = clock_();
  while (shots_done_ < SHOTS && now >= next_shot_) {
    shoot(shots_done_++);
    next_shot_ += SHOT_INTERVAL;
  }
}

}  // namespace test_server
