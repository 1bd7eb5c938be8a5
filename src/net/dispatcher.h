// The dispatcher of server messages, on the main thread.
#pragma once

#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int time_warning_hour;
extern int time_warning_sun;
extern int time_warning_day;

extern uint16_t game_minute;  // minute of the game day, 0-359

// Handles one complete message frame; the caller frees it.
void dispatch_server_message(const uint8_t* frame, uint32_t length);
