/*
 * Handles one demo word that either places a map mark with a mine beside it or takes the mark
 * away. The mark's id leads both marker messages, which is how the removal names what was placed.
 * No state is kept here, so repeating the word simply sends the same messages again.
 */
#include "test_server/demo_minimap.h"

#include <cstdint>
#include <string>
#include <vector>

#include "test_server/demo_commands.h"
#include "test_server/demo_mines.h"
#include "test_server/demo_world_protocol.h"

namespace test_server {

namespace {

using protocol::put16;

// Message types, from the protocol's tables.
constexpr uint8_t RAW_TEXT = 0;
constexpr uint8_t GET_NEW_MINE = 81;
constexpr uint8_t SEND_MAP_MARKER = 90;
constexpr uint8_t REMOVE_MAP_MARKER = 91;

}  // namespace

void add_minimap_demo(DemoWorld& world, const std::string& map_file) {
  world.add_demo_word(
      "minimap", "marks a spot behind the house on your minimap (\"off\" takes the mark away); click it to walk round",
      [map_file](Server& s, const std::string& argument) {
        std::vector<uint8_t> id;
        put16(id, MINIMAP_MARK_ID);
        // Only the exact argument "off" removes; anything else, even nothing, places the mark. The
        // mine is not part of the removal.
        if (argument == "off") {
          s.send(REMOVE_MAP_MARKER, id);
          s.send(RAW_TEXT, notice_line("The mark behind the house is gone."));
          return;
        }
        std::vector<uint8_t> mark = id;
        put16(mark, MINIMAP_MARK_X);
        put16(mark, MINIMAP_MARK_Y);
        mark.insert(mark.end(), map_file.begin(), map_file.end());
        // This zero ends the map name, which has no fixed length, so that the reader can tell
        // where the mark's text begins.
        mark.push_back(0);
        // The text goes without a terminator of its own: it runs to the end of the payload.
        mark.insert(mark.end(), MINIMAP_MARK_TEXT, MINIMAP_MARK_TEXT + std::char_traits<char>::length(MINIMAP_MARK_TEXT));
        s.send(SEND_MAP_MARKER, mark);
        std::vector<uint8_t> mine;
        put16(mine, MINIMAP_MINE_X);
        put16(mine, MINIMAP_MINE_Y);
        mine.push_back(static_cast<uint8_t>(MINIMAP_MINE_ID));
        mine.push_back(static_cast<uint8_t>(DemoMines::MINE_TYPE));
        s.send(GET_NEW_MINE, mine);
        s.send(RAW_TEXT, notice_line("A blue cross on your minimap marks a spot behind the house, a mine beside it. "
                                     "Click the cross to walk round the house."));
      });
}

}  // namespace test_server
