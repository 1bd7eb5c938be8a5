// The demo world's map effect codes: "#demo codes" walks you west along the road from the
// square to where the garden of "ec://" entries of the demo map stands before you: a lamp, a
// campfire, a candle, a teleporter, a fountain, smoke and the four ongoing glows, with orange
// leaves and pale flakes blowing over the grass around them and fireflies (at night) beyond.
// The entries are the demo map's (tools/make_demo_data/effect_codes.h).
//
// Written from the protocol's tables. Threads: the word runs on the server thread.
#pragma once

#include "test_server/demo_world.h"

namespace test_server {

// The cell the word walks you to: on the west road's north edge, south-west of the garden,
// which the camera then looks at (the generator's DEMO_CODES_VIEW). The walk keeps clear of the
// well and the street lamp.
constexpr int CODES_VIEW_X = 154;
constexpr int CODES_VIEW_Y = 197;

// Registers "#demo codes" with the world.
void add_codes_walk(DemoWorld& world);

}  // namespace test_server
