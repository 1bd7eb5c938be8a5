/*
 * Registers a demo word that leads the player to a fixed viewing cell and then sends a notice.
 */
#include "test_server/demo_chimneys.h"

#include <string>

#include "test_server/demo_commands.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;

}  // namespace

void add_chimney_walk(DemoWorld& world) {
  world.add_demo_word("chimney", "walks you to the house on the square's south-east corner, whose chimney smokes",
                      [&world](Server& s, const std::string&) {
                        // This runs after add_chimney_walk() has returned, so the world passed in
                        // must still exist then.
                        world.lead_to(CHIMNEY_VIEW_X, CHIMNEY_VIEW_Y);
                        s.send(RAW_TEXT, notice_line("You stroll over to look at the smoking chimney."));
                      });
}

}  // namespace test_server
