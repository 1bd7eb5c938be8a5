/*
 * Runs two timed features, a flower harvest and a wolf hunt, on state that one mutex guards.
 * Client messages and demo words only set a feature going through start_harvest and start_hunt;
 * tick then compares the player's cell and the clock with the stored state and sends what is due.
 * The hunt goes from none to approaching, fighting, dead and back to none. Deadlines advance by
 * fixed intervals on the injected clock, so a late tick catches up instead of losing flowers or
 * strikes.
 */
#include "test_server/demo_counters.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "demo_items.h"
#include "test_server/demo_commands.h"
#include "test_server/demo_fight.h"
#include "test_server/demo_glows.h"
#include "test_server/demo_inventory.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

using namespace protocol;

// Message types, from the protocol's tables.
constexpr uint8_t HARVEST_OBJECT = 21;
constexpr uint8_t ATTACK_ACTOR = 28;
// Actor commands: the wolf's fall.
constexpr uint8_t COMMAND_DIE = 3;
// You strike from the cell south of the wolf, facing north (heading 0); it faces you.
constexpr int YOUR_HEADING = 0;
constexpr int WOLF_HEADING = 180;
// After the kill you step back to here, out of the wolf's reach, in cells from the wolf.
constexpr int BACK_DY = -3;

uint8_t turn_to(int heading) { return static_cast<uint8_t>(COMMAND_TURN_TO_HEADING + heading / 45); }

std::vector<uint8_t> commands(std::initializer_list<std::pair<int16_t, uint8_t>> list) {
  std::vector<uint8_t> out;
  for (const auto& [id, command] : list) {
    const std::vector<uint8_t> one = actor_command_payload(id, command);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

}  // namespace

DemoCounters::DemoCounters(DemoWorld& world, Server& server, DemoInventory& inventory, int start_x, int start_y,
                           bool own_thread, Clock clock)
    : world_(world),
      server_(server),
      inventory_(inventory),
      clock_(std::move(clock)),
      wolf_x_(start_x + DemoWorld::WOLF_DX),
      wolf_y_(start_y + DemoWorld::WOLF_DY) {
  server_.on(HARVEST_OBJECT, [this](Server& s, const Frame&) { start_harvest(s); });
  server_.on(ATTACK_ACTOR, [this](Server& s, const Frame& f) {
    // The payload must hold at least the four-byte target id; a shorter one, or another target,
    // starts nothing.
    if (f.payload.size() >= 4 && get32(f.payload, 0) == static_cast<uint32_t>(DemoWorld::WOLF_ID)) start_hunt(s);
  });
  world_.add_demo_word("flowers", "you harvest the flower bush: a flower every three seconds, now and then a pear "
                                  "or a bee sting, until you step away",
                       [this](Server& s, const std::string&) { start_harvest(s); });
  world_.add_demo_word("wolf", "you attack the wolf and fight it until it dies; it comes back ten seconds later",
                       [this](Server& s, const std::string&) { start_hunt(s); });
  // Started last, because the first tick may run at once on the ticker's thread and uses the
  // fields set above. Without it the caller has to call tick itself.
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

// Starting again while harvesting restarts the flower count and the three-second wait from the
// current cell; events_ keeps counting, so finds and stings still take turns across harvests.
void DemoCounters::start_harvest(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  world_.your_cell(&harvest_x_, &harvest_y_);
  harvesting_ = true;
  flowers_ = 0;
  next_flower_ = clock_() + FLOWER_INTERVAL;
  server.send(RAW_TEXT, notice_line(HARVEST_START_LINE));
}

void DemoCounters::start_hunt(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  if (hunt_ != Hunt::none) {
    server.send(RAW_TEXT, refusal_line(hunt_ == Hunt::dead ? "The wolf is gone for now." : "You are after the wolf already."));
    return;
  }
  hunt_ = Hunt::approaching;
  wolf_health_ = WOLF_HEALTH;
  // Only the walk begins here; tick starts the combat once the player's cell is this one.
  world_.lead_to(wolf_x_, wolf_y_ - 1);
}

void DemoCounters::give_flower() {
  inventory_.give(demo_items::FLOWERS, 1);
  // Flowers 3, 6 and 9 bring an event: with events_ at 0 a pear, then a sting, then a pear.
  if (++flowers_ % EVENT_EVERY != 0) return;
  const std::string name = world_.player_name();
  if (events_++ % 2 == 0)
    server_.send(RAW_TEXT, notice_line(name + " found 1 Pear."));
  else
    server_.send(RAW_TEXT, notice_line(name + " was stung by a bee, losing " + std::to_string(BEE_STING) +
                                       " health points."));
}

void DemoCounters::strike(std::chrono::steady_clock::time_point now) {
  server_.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::YOUR_ID, COMMAND_ATTACK_UP_1));
  server_.send(GET_ACTOR_DAMAGE_MESSAGE, actor_amount_payload(DemoWorld::WOLF_ID, STRIKE_DAMAGE));
  // 40 health at 10 a blow: three blows leave 30, 20 and 10 and show pain, the fourth reaches 0
  // and goes on to the kill.
  wolf_health_ -= STRIKE_DAMAGE;
  if (wolf_health_ > 0) {
    server_.send(ACTOR_COMMANDS, actor_command_payload(DemoWorld::WOLF_ID, COMMAND_PAIN));
    return;
  }
  server_.send(RAW_TEXT, notice_line(KILL_LINE));
  server_.send(ACTOR_COMMANDS, commands({{DemoWorld::WOLF_ID, COMMAND_DIE}, {DemoWorld::YOUR_ID, COMMAND_LEAVE_COMBAT}}));
  world_.lead_to(wolf_x_, wolf_y_ + BACK_DY);
  // Leaving the fighting state also ends the catch-up loop in tick, so no blow lands on a dead
  // wolf.
  hunt_ = Hunt::dead;
  wolf_back_ = now + WOLF_RETURN;
}

void DemoCounters::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    harvesting_ = false;
    hunt_ = Hunt::none;
    return;
  }
  const auto now = clock_();
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  // Checked before flowers are handed out, so a step away forfeits those due in the same tick.
  if (harvesting_ && (x != harvest_x_ || y != harvest_y_)) {
    harvesting_ = false;
    server_.send(RAW_TEXT, notice_line(DemoGlows::HARVEST_STOP_LINE));
  }
  while (harvesting_ && now >= next_flower_) {
    give_flower();
    next_flower_ += FLOWER_INTERVAL;
  }
  if (hunt_ == Hunt::approaching && x == wolf_x_ && y == wolf_y_ - 1) {
    server_.send(ACTOR_COMMANDS, commands({{DemoWorld::YOUR_ID, turn_to(YOUR_HEADING)},
                                           {DemoWorld::YOUR_ID, COMMAND_ENTER_COMBAT},
                                           {DemoWorld::WOLF_ID, turn_to(WOLF_HEADING)},
                                           {DemoWorld::WOLF_ID, COMMAND_ENTER_COMBAT}}));
    hunt_ = Hunt::fighting;
    next_strike_ = now + STRIKE_INTERVAL;
  }
  // A tick 2.1 seconds after combat began lands two blows, those due at 1 and 2 seconds, and
  // leaves the next for 3.
  while (hunt_ == Hunt::fighting && now >= next_strike_) {
    strike(now);
    next_strike_ += STRIKE_INTERVAL;
  }
  if (hunt_ == Hunt::dead && now >= wolf_back_) {
    // The fallen wolf goes before the new one comes, since both carry the same id.
    std::vector<uint8_t> gone;
    put16(gone, DemoWorld::WOLF_ID);
    server_.send(REMOVE_ACTOR, gone);
    server_.send(ADD_NEW_ACTOR, add_actor_payload(DemoWorld::WOLF_ID, wolf_x_, wolf_y_, 90, DemoWorld::WOLF_TYPE,
                                                  FRAME_IDLE, WOLF_HEALTH, WOLF_HEALTH, KIND_CREATURE, "Wolf"));
    hunt_ = Hunt::none;
  }
}

}  // namespace test_server
