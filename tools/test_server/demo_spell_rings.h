// The demo world's drawn spells: "#demo spell" sends SEND_SPECIAL_EFFECT codes 4 and 12 on
// you, which a client without eye candy draws as a rising ring and a spiral of sparkles (and
// one with eye candy as its own glows).
//
// Written from the protocol's tables, never from the client's code. The word runs on the
// server thread.
#pragma once

#include "test_server/demo_world.h"

namespace test_server {

// The codes "#demo spell" sends on you, in order.
constexpr uint8_t SPELL_RING_CODES[] = {4, 12};

void add_spell_rings(DemoWorld& world);

}  // namespace test_server
