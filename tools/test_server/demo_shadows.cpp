/*
 * Adds one demo word that sets the clock, moves the player to a fixed cell and then sends a chat
 * line about it.
 */
#include "test_server/demo_shadows.h"

#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

void add_shadow_walk(DemoWorld& world, DemoTime& time) {
  world.add_demo_word("shadows", "early morning beside a house on the square: long shadows of the house, you and the trees",
                      [&world, &time](Server& s, const std::string&) {
                        // The time feature takes the minute as text, so 60 is passed as "60".
                        time.set_time(s, std::to_string(SHADOW_MINUTE));
                        world.lead_to(SHADOW_SPOT_X, SHADOW_SPOT_Y);
                        s.send(RAW_TEXT, notice_line("The sun rises low; you walk over to the house on the corner."));
                      });
}

}  // namespace test_server
