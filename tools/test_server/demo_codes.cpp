/*
 * Registers a demo word that leads the player to the viewing cell by the effect garden and then
 * sends a notice.
 */
#include "test_server/demo_codes.h"

#include <string>

#include "test_server/demo_commands.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;

}  // namespace

void add_codes_walk(DemoWorld& world) {
  world.add_demo_word("codes",
                      "walks you west along the road to the garden of the map's effect codes, where leaves blow "
                      "over the grass",
                      [&world](Server& s, const std::string&) {
                        // The target is a fixed cell of the map, not an offset from where the
                        // player stands.
                        world.lead_to(CODES_VIEW_X, CODES_VIEW_Y);
                        s.send(RAW_TEXT, notice_line("You stroll west along the road, into the wind."));
                      });
}

}  // namespace test_server
