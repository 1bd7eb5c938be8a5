// The dispatcher of server messages, on the main thread.
#pragma once

#include <cstdint>

extern uint16_t game_minute;  // minute of the game day, 0-359

// Handles one complete message frame; the caller frees it.
void dispatch_server_message(const uint8_t* frame, uint32_t length);
