// The demo world's minimap and far walks: "#demo minimap" pins a server mark on the cell
// behind the north-west house of the square, seen from your start, and lays a mine beside it,
// so that the minimap shows the mark's cross and the mine's point; a click on the mark in the
// minimap (or on the ground beyond the house) walks you round the house to it, since the
// world's ground (demo_ground.h) refuses the straight way through. "#demo minimap off" takes
// the mark away again.
//
// Written from the protocol's tables, never from the client's code. Threads: the word runs on
// the server thread.
#pragma once

#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// The marked cell behind the house (seen from your start; within the minimap's view at its
// nearest zoom), and the server mark's id and text.
constexpr int MINIMAP_MARK_X = 163;
constexpr int MINIMAP_MARK_Y = 170;
constexpr int MINIMAP_MARK_ID = 1;
constexpr const char* MINIMAP_MARK_TEXT = "Behind the house";
// The mine beside it; its id is past the lake's two.
constexpr int MINIMAP_MINE_X = 162;
constexpr int MINIMAP_MINE_Y = 175;
constexpr int MINIMAP_MINE_ID = 150;

// Registers "#demo minimap" with the world; map_file is the map the mark belongs to, as the
// world sends it (DemoWorld::Options::map).
void add_minimap_demo(DemoWorld& world, const std::string& map_file);

}  // namespace test_server
