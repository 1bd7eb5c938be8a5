// The demo world's custom looks: "#demo looks" walks you up to Mira, whose shirt is her own
// custom look (the client finds it in "custom/player/mira/"), and says how the custom-looks
// update changes it: under `scripts/run --update-demo` the client's "#update" fetches
// "custom_clothes.zip" from the loopback mirror, whose picture of the shirt has golden checks,
// and "#update_status" shows the green line once it is there.
//
// Written from the protocol's tables. Threads: the word runs on the server thread.
#pragma once

#include "test_server/demo_world.h"

namespace test_server {

// Registers "#demo looks" with the world; start_x and start_y are your start cell.
void add_custom_looks_walk(DemoWorld& world, int start_x, int start_y);

}  // namespace test_server
