// The demo world's teleporters: "#demo teleporters" walks you from the square's middle to
// stand two steps west of the teleporter by the square's south-east side (one of the two the
// world lists as you arrive, demo_particles.h), where its column of light rises before you and,
// at night, the fireflies of the crossing's street lamp gather behind you.
//
// Written from the protocol's tables. Threads: the word runs on the server thread.
#pragma once

#include "test_server/demo_world.h"

namespace test_server {

// Where the word walks you, from your start cell: four cells west of the teleporter.
constexpr int TELEPORTER_VIEW_DX = 16, TELEPORTER_VIEW_DY = -12;

// Registers "#demo teleporters" with the world, whose start cell is (start_x, start_y).
void add_teleporter_walk(DemoWorld& world, int start_x, int start_y);

}  // namespace test_server
