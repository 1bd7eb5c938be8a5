/*
 * Registers one chat word whose handler leads the player to a fixed offset from the start cell,
 * then sends a notice. Where the player stands doesn't matter: a start cell of (50, 60) leads to
 * (66, 48).
 */
#include "test_server/demo_teleporters.h"

#include <string>

#include "test_server/demo_commands.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;

}  // namespace

void add_teleporter_walk(DemoWorld& world, int start_x, int start_y) {
  world.add_demo_word("teleporters", "walks you to a teleporter of the square, a column of light",
                      [&world, start_x, start_y](Server& s, const std::string&) {
                        world.lead_to(start_x + TELEPORTER_VIEW_DX, start_y + TELEPORTER_VIEW_DY);
                        s.send(RAW_TEXT, notice_line("You walk over to the teleporter by the square."));
                      });
}

}  // namespace test_server
