/*
 * Answers a look at Mira with an achievement bitmap and a text line, and adds a word that walks
 * you to her. Both handlers are registered once and run whenever the server calls them. The word's
 * handler keeps a reference to the world, so the world must outlive it.
 */
#include "test_server/demo_achievements.h"

#include <string>

#include "test_server/demo_commands.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

namespace {

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t EXAMINE_ACTOR = 5;  // from the client: actor id u32
constexpr uint8_t SEND_ACHIEVEMENTS = 95;
// You stop two cells right of Mira, close enough to click her.
constexpr int BESIDE_MIRA_DX = 2;

uint32_t u32_le(const std::vector<uint8_t>& bytes) {
  // A payload under four bytes gives the value of an id of -1 instead of a read past its end.
  if (bytes.size() < 4) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

const std::vector<uint32_t>& mira_achievement_words() {
  // Bits count up from the lowest bit of the first word, so the 1 in the third word is achievement
  // 64.
  static const std::vector<uint32_t> words = {0xFFFFFFFFu, 0xFFFFFFFFu, 0x1u};
  return words;
}

void add_achievements_demo(DemoWorld& world, Server& server, int start_x, int start_y) {
  world.add_demo_word("achievements", "walks you up to Mira; look at her (the eye pointer) to see her achievements",
                      [&world, start_x, start_y](Server& s, const std::string&) {
                        world.lead_to(start_x + DemoWorld::MIRA_DX + BESIDE_MIRA_DX,
                                      start_y + DemoWorld::MIRA_DY);
                        s.send(RAW_TEXT, notice_line("Look at Mira with the eye pointer to see her achievements; "
                                                     "hover an icon for its title."));
                      });
  server.on(EXAMINE_ACTOR, [](Server& s, const Frame& frame) {
    if (u32_le(frame.payload) != static_cast<uint32_t>(DemoWorld::MIRA_ID)) return;
    std::vector<uint8_t> bitmap;
    // Low byte first whatever the host's byte order: the three words become 12 bytes, the last
    // four 01 00 00 00.
    for (uint32_t word : mira_achievement_words())
      for (int shift = 0; shift < 32; shift += 8) bitmap.push_back(static_cast<uint8_t>(word >> shift));
    // The bitmap goes out first, as the text line after it is what opens the window.
    s.send(SEND_ACHIEVEMENTS, bitmap);
    s.send(RAW_TEXT, server_notice(MIRA_LOOK_LINE));
  });
}

}  // namespace test_server
