/*
 * Places creatures in the client on command and takes them away when their stay is over. invade()
 * checks the command, sends an actor for each creature and notes its id and leaving time; tick()
 * goes through these notes and sends the removals. The two may run on different threads, so both
 * hold lock_ while they use the list.
 */
#include "test_server/demo_invasion.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "test_server/demo_commands.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

namespace {
// Ids are taken in turn from a span no other actor of the demo world uses.
constexpr int ID_SPAN = 500;
constexpr uint8_t MODERATOR_CHANNEL = 4;
constexpr uint8_t MODERATOR_COLOUR = 127 + 5;
constexpr uint16_t INVADER_HEALTH = 40;
// Where the creatures stand, in cells from the command's cell, taken in order.
constexpr int AROUND[DemoInvasion::MAX_CREATURES][2] = {{2, 0},  {0, 2},  {-2, 0}, {0, -2}, {2, 2},
                                                         {-2, 2}, {-2, -2}, {2, -2}, {3, 1}, {-3, -1}};

struct Creature {
  const char* name;  // as invasion commands name it
  const char* shown;
  int8_t type;
};
// The first two share an actor type and differ on screen in the shown name alone.
const Creature CREATURES[] = {{"wolf", "Wolf", DemoWorld::WOLF_TYPE},
                              {"wolf_leader", "Wolf pack leader", DemoWorld::WOLF_TYPE},
                              {"townsman", "Townsman", DemoWorld::TOWNSMAN_TYPE}};
}  // namespace

std::vector<uint8_t> moderator_line(const std::string& text) {
  std::vector<uint8_t> out{MODERATOR_CHANNEL, MODERATOR_COLOUR};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

DemoInvasion::DemoInvasion(DemoWorld& world, Server& server, bool own_thread, Clock clock)
    : world_(world), server_(server), clock_(std::move(clock)) {
  world_.add_arrival([](Server& s) { s.send(RAW_TEXT, moderator_line(GREETING)); });
  world_.add_server_command("invasion", [this](Server& s, const std::string& a) { invade(s, a, false); });
  world_.add_server_command("invasion_cap", [this](Server& s, const std::string& a) { invade(s, a, true); });
  if (own_thread) ticker_.start(TICK_MS, [this] { tick(); });
}

void DemoInvasion::invade(Server& server, const std::string& argument, bool capped) {
  std::istringstream in(argument);
  int x = 0, y = 0, map = 0, count = 0, cap = 0;
  std::string name;
  in >> x >> y >> map >> name >> count;
  if (capped) in >> cap;
  // A read that fails makes the later ones fail too, so this one test after the reads catches a
  // missing field or a word where a number belongs.
  if (!in || count < 1 || x < 0 || y < 0) {
    server.send(RAW_TEXT, refusal_line(std::string("Usage: #invasion") + (capped ? "_cap" : "") +
                                       " x y map name count" + (capped ? " cap" : "")));
    return;
  }
  if (map != DEMO_MAP) {
    server.send(RAW_TEXT, refusal_line("No invasions on map " + std::to_string(map) + " here; this is map " +
                                       std::to_string(DEMO_MAP) + "."));
    return;
  }
  const auto creature = std::find_if(std::begin(CREATURES), std::end(CREATURES),
                                     [&](const Creature& c) { return name == c.name; });
  if (creature == std::end(CREATURES)) {
    server.send(RAW_TEXT, refusal_line("No creature called " + name + " lives here."));
    return;
  }
  // A larger count is cut, not refused, which also keeps i inside AROUND below.
  count = std::min(count, MAX_CREATURES);
  std::lock_guard<std::mutex> hold(lock_);
  // Read once, so that the creatures of one command leave together.
  const auto leaves = clock_() + STAY;
  for (int i = 0; i < count; ++i) {
    const int16_t id = next_id_;
    // Ids run from 300 to 799 and then start at 300 again, so one comes back only after 500
    // creatures have been added.
    next_id_ = next_id_ + 1 < FIRST_ID + ID_SPAN ? static_cast<int16_t>(next_id_ + 1) : FIRST_ID;
    server.send(ADD_NEW_ACTOR, add_actor_payload(id, x + AROUND[i][0], y + AROUND[i][1], 45 * i, creature->type,
                                                 FRAME_IDLE, INVADER_HEALTH, INVADER_HEALTH, KIND_CREATURE,
                                                 creature->shown));
    invaders_.push_back({id, leaves});
  }
  server.send(RAW_TEXT, notice_line("Invasion: " + std::to_string(count) + " " + name + " at " + std::to_string(x) +
                                    "," + std::to_string(y) + " for a minute."));
}

void DemoInvasion::tick() {
  std::lock_guard<std::mutex> hold(lock_);
  const auto now = clock_();
  const bool here = world_.logged_in();
  // remove_if asks the predicate exactly once for each creature, so sending from inside it gives
  // one REMOVE_ACTOR each. With nobody logged in, the entries are dropped without a frame,
  // whatever time they have left.
  auto gone = std::remove_if(invaders_.begin(), invaders_.end(), [&](const Invader& invader) {
    if (here && now < invader.leaves) return false;
    if (here) {
      std::vector<uint8_t> payload;
      put16(payload, invader.id);
      server_.send(REMOVE_ACTOR, payload);
    }
    return true;
  });
  invaders_.erase(gone, invaders_.end());
}

}  // namespace test_server
