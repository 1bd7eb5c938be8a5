// The demo world's older particle systems: as you arrive, two teleporters in the list of
// teleporters (by the square's north-west and south-east sides) and a big fire beside the
// guard; "#demo fire" puts the fire out or lights it again. (The teleport flashes are
// "#demo teleport" of demo_magic.h.) Written from the protocol's message tables. Runs on the
// server thread.
#pragma once

#include <cstdint>
#include <vector>

#include "test_server/demo_world.h"

namespace test_server {

// Cells of the demo world's two teleporters (the square's north-west and south-east sides)
// and of the guard's fire, from your start cell.
constexpr int TELEPORTER_DX = -12, TELEPORTER_DY = 20;
constexpr int SECOND_TELEPORTER_DX = 20, SECOND_TELEPORTER_DY = -12;
constexpr int FIRE_DX = DemoWorld::GUARD_DX + 2, FIRE_DY = DemoWorld::GUARD_DY;

// The payloads: GET_TELEPORTERS_LIST with the cells given and FIRE_PARTICLES (kind 2 is the
// big fire); REMOVE_FIRE_AT takes the cell alone (protocol::cell_payload).
std::vector<uint8_t> teleporters_payload(const std::vector<std::pair<int, int>>& cells);
std::vector<uint8_t> fire_payload(int x, int y, int kind);

// Registers the arrival and the "#demo" word "fire" with the world, whose start cell is
// (start_x, start_y).
void add_particle_demo(DemoWorld& world, int start_x, int start_y);

}  // namespace test_server
