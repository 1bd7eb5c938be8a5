// Achievements: the bitmap of what the player has achieved, and the window that shows it.
#pragma once

#include <cstdint>

// SEND_ACHIEVEMENTS: n 32-bit words; bit j of word i is achievement 32 i + j.
void store_achievements_bitmap(const uint32_t* words, int count);
// The server answered a look at a player ("You see: " and the name): the achievements window
// shows that player.
void achievements_requested(const char* name, int length);
