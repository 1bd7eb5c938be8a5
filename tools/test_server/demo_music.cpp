/*
 * Registers two demo words, one that sends a music list number and one that toggles a group of
 * actors around the player. The music word keeps no state, while the crowd word flips crowd_here_
 * and sends either the removals or the additions. Since its handler captures this, the object must
 * outlive the registration.
 */
#include "test_server/demo_music.h"

#include <string>

#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t PLAY_MUSIC = 54;

// Where the townsfolk stand, in cells from you: a ring close enough to be in view.
constexpr int TOWNSFOLK_PLACES[DemoMusic::CROWD_SIZE][2] = {{2, 3}, {-2, 3}, {3, 1}, {-3, 1}, {0, 4}};
const char* const TOWNSFOLK_NAMES[DemoMusic::CROWD_SIZE] = {"Alda", "Bram", "Corin", "Dessa", "Edric"};

}  // namespace

std::vector<uint8_t> play_music_payload(int16_t list) {
  std::vector<uint8_t> payload;
  put16(payload, list);
  return payload;
}

DemoMusic::DemoMusic(DemoWorld& world) : world_(world) {
  world_.add_demo_word("music", "the server's music list 2 (PLAY_MUSIC) instead of the map's",
                       [](Server& s, const std::string&) { s.send(PLAY_MUSIC, play_music_payload(DEMO_LIST)); });
  world_.add_demo_word("crowd", "five townsfolk gather around you (a crowd murmurs), or go away again",
                       [this](Server& s, const std::string&) { toggle_crowd(s); });
}

void DemoMusic::toggle_crowd(Server& server) {
  // Held to the end of the toggle, so that the flag and the messages sent for it change together.
  std::lock_guard<std::mutex> hold(lock_);
  if (crowd_here_) {
    for (int i = 0; i < CROWD_SIZE; ++i) {
      std::vector<uint8_t> payload;
      // The ids run from 40 to 44, exactly those given out when the crowd was added.
      put16(payload, FIRST_TOWNSFOLK_ID + i);
      server.send(REMOVE_ACTOR, payload);
    }
    server.send(RAW_TEXT, notice_line("The townsfolk go about their business."));
    crowd_here_ = false;
    return;
  }
  int x = 0, y = 0;
  // The cell is read once, so the crowd stands around where you were when it gathered and does not
  // follow you.
  world_.your_cell(&x, &y);
  for (int i = 0; i < CROWD_SIZE; ++i) {
    EquippedPlayer townsfolk;
    townsfolk.id = static_cast<int16_t>(FIRST_TOWNSFOLK_ID + i);
    // With you at (100, 100), entry 0 stands at (102, 103) and entry 1 at (98, 103).
    townsfolk.x = x + TOWNSFOLK_PLACES[i][0];
    townsfolk.y = y + TOWNSFOLK_PLACES[i][1];
    townsfolk.heading = 180;
    // Even entries get the female type and odd ones the male, so three and two; the index also
    // serves as the shirt, which gives each a different one.
    townsfolk.look.type = i % 2 ? demo_parts::HUMAN_MALE : demo_parts::HUMAN_FEMALE;
    townsfolk.look.shirt = static_cast<uint8_t>(i);
    townsfolk.kind = KIND_NPC;
    townsfolk.name = TOWNSFOLK_NAMES[i];
    server.send(ADD_NEW_ENHANCED_ACTOR, enhanced_actor_payload(townsfolk));
  }
  server.send(RAW_TEXT, notice_line("Five townsfolk gather around you, chattering."));
  crowd_here_ = true;
}

}  // namespace test_server
