/*
 * Adds one demo word whose handler sends an effect frame for each code in SPELL_RING_CODES and
 * then a notice; it keeps no state, so a repeat sends the same frames.
 */
#include "test_server/demo_spell_rings.h"

#include "test_server/demo_commands.h"
#include "test_server/demo_magic.h"

namespace test_server {

void add_spell_rings(DemoWorld& world) {
  world.add_demo_word("spell", "a rising ring and a spiral of sparkles on you (special effects 4 and 12)",
                      [](Server& s, const std::string&) {
                        for (uint8_t code : SPELL_RING_CODES)
                          s.send(SEND_SPECIAL_EFFECT, special_effect_payload(code, DemoWorld::YOUR_ID));
                        s.send(0, notice_line("A spell rises around you."));
                      });
}

}  // namespace test_server
