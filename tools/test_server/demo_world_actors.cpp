// Who the demo world sends: you, the guard, the wolf and the other equipped players, each
// where they stand now.
#include "test_server/demo_world.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

// The order of the lines is the layout of the message: moving one shifts the fields after it. The
// name varies in length, so it comes last and ends with a zero byte.
std::vector<uint8_t> add_actor_payload(int16_t id, int x, int y, int16_t heading, int8_t type, uint8_t frame,
                                       uint16_t max_health, uint16_t cur_health, int8_t kind, const std::string& name) {
  std::vector<uint8_t> bytes;
  put16(bytes, id);
  // The mask keeps the low 11 bits, 0 to 2047: 200 stays 200, while 2048 would become 0.
  put16(bytes, x & 0x7FF);
  put16(bytes, y & 0x7FF);
  put16(bytes, 0);  // no buffs
  put16(bytes, heading);
  bytes.push_back(static_cast<uint8_t>(type));
  bytes.push_back(frame);
  put16(bytes, max_health);
  put16(bytes, cur_health);
  bytes.push_back(static_cast<uint8_t>(kind));
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

// Must not take lock_, which on_login() and on_resend() already hold. It only adds actors;
// clearing old ones is left to the caller. You are sent at your current cell, the guard and the
// wolf at fixed offsets from the start.
void DemoWorld::send_actors() {
  EquippedPlayer you;
  you.id = YOUR_ID;
  you.x = x_;
  you.y = y_;
  you.heading = static_cast<int16_t>(heading_);
  you.look = your_look_;
  you.name = name_;
  you.guild_tag = YOUR_GUILD;
  you.guild_colour = YOUR_GUILD_COLOUR;
  server_.send(ADD_NEW_ENHANCED_ACTOR, enhanced_actor_payload(you));
  server_.send(ADD_NEW_ACTOR, add_actor_payload(GUARD_ID, options_.start_x + GUARD_DX, options_.start_y + GUARD_DY,
                                                270, TOWNSMAN_TYPE, FRAME_IDLE, 100, 100, KIND_NPC, "Guard"));
  server_.send(ADD_NEW_ACTOR, add_actor_payload(WOLF_ID, options_.start_x + WOLF_DX, options_.start_y + WOLF_DY, 90,
                                                WOLF_TYPE, FRAME_IDLE, 40, 40, KIND_CREATURE, "Wolf"));
  for (const EquippedPlayer& player : players_) server_.send(ADD_NEW_ENHANCED_ACTOR, enhanced_actor_payload(player));
}

}  // namespace test_server
