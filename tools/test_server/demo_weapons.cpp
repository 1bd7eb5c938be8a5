/*
 * Lines up a row of armed knights near the player and has them swing on a timer. arm() creates
 * them once and afterwards only puts the weapons back in their hands; disarm() takes the weapons
 * away but leaves the knights standing, so tick() goes on sending their swings. The word's
 * handlers and tick() share knights_here_ and next_swing_ under lock_. A tick that finds nobody
 * logged in forgets the knights, and the next arm() creates them anew.
 */
#include "test_server/demo_weapons.h"

#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_fight.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_world_players.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t ACTOR_COMMANDS = 2;
constexpr int16_t KNIGHT_HEADING = 0;
using protocol::ACTOR_UNWEAR_ITEM;
using protocol::ACTOR_WEAR_ITEM;
using protocol::ADD_NEW_ENHANCED_ACTOR;
using protocol::KIND_NPC;
}  // namespace

DemoWeapons::DemoWeapons(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_demo_word("weapons",
                       "eleven knights with sparking swords and staffs swing them every two seconds; "
                       "\"off\" has them take the weapons off",
                       [this](Server& s, const std::string& argument) {
                         if (argument == "off")
                           disarm(s);
                         else
                           arm(s);
                       });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoWeapons::arm(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  // Adding the knights again would send a second actor under each id, so only the weapons are
  // sent; the swing times run on unchanged.
  if (knights_here_) {
    for (int i = 0; i < KNIGHTS; ++i)
      server.send(ACTOR_WEAR_ITEM, wear_item_payload(static_cast<int16_t>(FIRST_KNIGHT_ID + i), body_parts::WEAPON,
                                                     KNIGHT_WEAPONS[i]));
    server.send(RAW_TEXT, notice_line("The knights take up their weapons again."));
    return;
  }
  // The clock is read before the sends: once the client has the knights, time may move on.
  next_swing_ = clock_() + SWING_INTERVAL;
  knights_here_ = true;
  int x = 0, y = 0;
  world_.your_cell(&x, &y);
  for (int i = 0; i < KNIGHTS; ++i) {
    EquippedPlayer knight;
    knight.id = static_cast<int16_t>(FIRST_KNIGHT_ID + i);
    // The row is centred on your x: with eleven knights 11 / 2 is 5, so they stand from x - 5 to x
    // + 5.
    knight.x = x - KNIGHTS / 2 + i;
    knight.y = y + ROW_DY;
    knight.heading = KNIGHT_HEADING;
    knight.look.helmet = demo_parts::HELMET_IRON;
    knight.look.shirt = demo_parts::SHIRT_GREEN;
    knight.look.weapon = KNIGHT_WEAPONS[i];
    knight.kind = KIND_NPC;
    knight.name = "Knight" + std::to_string(i + 1);
    server.send(ADD_NEW_ENHANCED_ACTOR, enhanced_actor_payload(knight));
  }
  server.send(RAW_TEXT, notice_line("Eleven knights line up behind you and swing their magic weapons."));
}

void DemoWeapons::disarm(Server& server) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!knights_here_) {
    server.send(RAW_TEXT, refusal_line("There are no knights to disarm; try #demo weapons."));
    return;
  }
  // knights_here_ stays true, so that a later arm() sends wear messages instead of new actors.
  for (int i = 0; i < KNIGHTS; ++i)
    server.send(ACTOR_UNWEAR_ITEM, unwear_item_payload(static_cast<int16_t>(FIRST_KNIGHT_ID + i), body_parts::WEAPON));
  server.send(RAW_TEXT, notice_line("The knights put their weapons away."));
}

void DemoWeapons::tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!world_.logged_in()) {
    knights_here_ = false;
    return;
  }
  if (!knights_here_ || clock_() < next_swing_) return;
  for (int i = 0; i < KNIGHTS; ++i)
    server_.send(ACTOR_COMMANDS, actor_command_payload(static_cast<int16_t>(FIRST_KNIGHT_ID + i), COMMAND_ATTACK_UP_1));
  // Adding to the planned time instead of reading the clock keeps the rhythm steady when ticks
  // come late. A long gap is made up one round per tick.
  next_swing_ += SWING_INTERVAL;
}

}  // namespace test_server
