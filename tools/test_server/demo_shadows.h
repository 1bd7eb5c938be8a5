// The demo world's shadows: "#demo shadows" turns the clock to early morning (through the time
// feature), when the sun stands low, and walks you onto the square beside the house on its
// north-east corner, whose long shadow, with yours and the trees', falls across the paving.
// The pointer changes over the guard (talk), the wolf (attack) and the houses (look, after a
// right click) anywhere in the world; the houses are objects 0-2 of the demo map
// (tools/make_demo_data/maps.cpp).
//
// Written from the protocol's tables. Threads: the word runs on the server thread.
#pragma once

#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

namespace test_server {

// The cell the word walks you to, and the minute it turns the clock to.
constexpr int SHADOW_SPOT_X = 206;
constexpr int SHADOW_SPOT_Y = 177;
constexpr int SHADOW_MINUTE = 60;

// Registers "#demo shadows" with the world.
void add_shadow_walk(DemoWorld& world, DemoTime& time);

}  // namespace test_server
