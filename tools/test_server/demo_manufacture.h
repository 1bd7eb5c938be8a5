// The demo world's manufacture: MAKE_ITEMS {count, count x {inventory position, quantity u16},
// times} answered the way a game server does. Two herbs and one empty flask (in either order)
// make a healing potion, once for times 1 and as often as the ingredients allow for 255: the
// ingredients go, the potions join their stack (HERE_YOUR_INVENTORY), the inventory text says
// "You successfully created <n> Healing Potion" and every potion gives POTION_GAIN potion
// experience (SEND_PARTIAL_STATS, stats 63 and 64 on a new level). Any other line loses what
// it names: "You failed to create a[n] Healing Potion, and lost the ingredients.".
// "#demo manufacture" puts two empty flasks into your backpack beside your herbs.
//
// Written from the protocol's tables, never from the client's code. The handler runs on the
// server thread and goes through the inventory's and the statistics' own locks.
#pragma once

#include <cstdint>

namespace test_server {

class DemoWorld;
class DemoInventory;
class DemoStats;
class Server;

// Potion experience of each potion made.
constexpr uint32_t POTION_GAIN = 20;

// Registers the MAKE_ITEMS handler and "#demo manufacture".
void add_manufacture(DemoWorld& world, Server& server, DemoInventory& inventory, DemoStats& stats);

}  // namespace test_server
