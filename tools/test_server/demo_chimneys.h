// The demo world's chimneys: "#demo chimney" walks you off the square's south-east corner to
// where the house there stands before you, with smoke rising from its chimney and a candle on
// a window sill (fancy smoke on, as the demo options have it), and the square's fountain at
// your right. Fountain, smoke and candles are particle entries of the demo map
// (tools/make_demo_data/maps.cpp).
//
// Written from the protocol's tables. Threads: the word runs on the server thread.
#pragma once

#include "test_server/demo_world.h"

namespace test_server {

// The cell the word walks you to: south-west of the south-east house, which the camera then
// looks at.
constexpr int CHIMNEY_VIEW_X = 212;
constexpr int CHIMNEY_VIEW_Y = 181;

// Registers "#demo chimney" with the world.
void add_chimney_walk(DemoWorld& world);

}  // namespace test_server
