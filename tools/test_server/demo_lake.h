// The demo world's lake: "#demo lake" walks you along the path from the square to the lake's
// south-west shore, where its water mirrors the sky, the trees and you (with the demo
// options' frame buffers, reflection and water quality 2). The lake itself is water tiles of
// the demo map (tools/make_demo_data/maps.cpp).
//
// Written from the protocol's tables. Threads: the word runs on the server thread.
#pragma once

#include "test_server/demo_world.h"

namespace test_server {

// The shore cell the word walks you to: the end of the path of dirt tiles (i, i) that leads
// from the square to the sand round the lake.
constexpr int LAKE_SHORE_X = 243;
constexpr int LAKE_SHORE_Y = 243;

// Registers "#demo lake" with the world.
void add_lake_walk(DemoWorld& world);

}  // namespace test_server
