/*
 * Registers one demo word that gives the shore cell to the world and then sends a notice. It keeps
 * no state, but holds the world by reference, so the world must outlive the handler.
 */
#include "test_server/demo_lake.h"

#include <string>

#include "test_server/demo_commands.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;

}  // namespace

void add_lake_walk(DemoWorld& world) {
  world.add_demo_word("lake", "walks you down the path to the lake's shore, where the water mirrors the sky",
                      [&world](Server& s, const std::string&) {
                        world.lead_to(LAKE_SHORE_X, LAKE_SHORE_Y);
                        s.send(RAW_TEXT, notice_line("You set off down the path to the lake."));
                      });
}

}  // namespace test_server
