#include "test_server/demo_looks.h"

#include <string>

#include "test_server/demo_commands.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
// You stop two cells right of Mira, where her shirt faces the camera.
constexpr int BESIDE_MIRA_DX = 2;

}  // namespace

void add_custom_looks_walk(DemoWorld& world, int start_x, int start_y) {
  world.add_demo_word(
      "looks", "walks you up to Mira, whose shirt is a custom look that the custom-looks update changes",
      [&world, start_x, start_y](Server& s, const std::string&) {
        world.lead_to(start_x + DemoWorld::MIRA_DX + BESIDE_MIRA_DX, start_y + DemoWorld::MIRA_DY);
        s.send(RAW_TEXT, notice_line("Mira's checked shirt is her own custom look."));
        s.send(RAW_TEXT, notice_line("With scripts/run --update-demo, type #update: once #update_status shows the "
                                     "green line, her shirt has golden checks."));
      });
}

}  // namespace test_server
