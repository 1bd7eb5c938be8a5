/*
 * Shows teleporters and a fire at arrival and lets a demo word toggle the fire. Cells are fixed
 * offsets from the start cell, worked out at registration, not from where the player stands. The
 * arrival and the word share one flag saying whether the fire burns, and each sends its message
 * before changing it.
 */
#include "test_server/demo_particles.h"

#include <atomic>
#include <memory>
#include <string>

#include "test_server/demo_world_protocol.h"

namespace test_server {

using namespace protocol;

namespace {

constexpr uint16_t BIG_FIRE = 2;

// Local chat in colour 6, as the demo world's own lines.
std::vector<uint8_t> said(const std::string& text) {
  // The colour travels as the first character of the text itself.
  return local_chat(std::string(1, static_cast<char>(LOCAL_CHAT_COLOUR)) + text);
}

}  // namespace

std::vector<uint8_t> teleporters_payload(const std::vector<std::pair<int, int>>& cells) {
  std::vector<uint8_t> bytes;
  // A two-byte count leads, then five bytes for each cell, so the two teleporters make 2 + 2 * 5 =
  // 12 bytes.
  put16(bytes, static_cast<int>(cells.size()));
  for (const auto& cell : cells) {
    put16(bytes, cell.first);
    put16(bytes, cell.second);
    bytes.push_back(0);  // not used
  }
  return bytes;
}

std::vector<uint8_t> fire_payload(int x, int y, int kind) {
  std::vector<uint8_t> bytes = cell_payload(x, y);
  put16(bytes, kind);
  return bytes;
}

void add_particle_demo(DemoWorld& world, int start_x, int start_y) {
  const int fire_x = start_x + FIRE_DX, fire_y = start_y + FIRE_DY;
  // Whether the fire burns: every arrival lights it again. Shared by the handlers, which all
  // run on the server thread.
  auto burning = std::make_shared<std::atomic<bool>>(false);
  // Capturing by value copies the shared pointer, so both handlers see one flag and keep it alive
  // after this function returns.
  world.add_arrival([=](Server& server) {
    // From a start of (100, 100) the teleporters stand at (88, 120) and (120, 88).
    server.send(GET_TELEPORTERS_LIST, teleporters_payload({{start_x + TELEPORTER_DX, start_y + TELEPORTER_DY},
                                                           {start_x + SECOND_TELEPORTER_DX, start_y + SECOND_TELEPORTER_DY}}));
    server.send(FIRE_PARTICLES, fire_payload(fire_x, fire_y, BIG_FIRE));
    *burning = true;
  });
  world.add_demo_word("fire", "the guard's fire goes out, or burns again", [=](Server& server, const std::string&) {
    if (*burning) {
      // A fire is named by its cell alone, so this must be the very cell it was lit on.
      server.send(REMOVE_FIRE_AT, cell_payload(fire_x, fire_y));
      server.send(RAW_TEXT, said("The guard's fire goes out."));
    } else {
      server.send(FIRE_PARTICLES, fire_payload(fire_x, fire_y, BIG_FIRE));
      server.send(RAW_TEXT, said("The guard lights his fire again."));
    }
    *burning = !*burning;
  });
}

}  // namespace test_server
