// The dispatcher of server messages: the one door through which every frame the network
// thread queued reaches the game. It checks each frame against what its type needs (the
// table in dispatcher.cpp: name, least payload, how a short frame is reported, handler),
// logs a frame that is too short as possibly forged and skips it, handles a few types itself
// (the game clock, latency, the version notices, the log-in answers, text and the probe echo)
// and hands every other type to the module that owns that kind of state. Handlers read their
// payload through the bounds-checked reader and read nothing past their frame.
//
// Also here: the game clock's minute and its readers, the game-date cache and the client's
// version text. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int time_warning_hour;
extern int time_warning_sun;
extern int time_warning_day;

// The game clock: minute of the game day (0-359); the second is the main loop's
// `game_second`. Set by NEW_MINUTE.
extern uint16_t game_minute;

// Handles one complete frame (type, length field, payload) of `length` bytes; the caller frees
// it. Frames of 2 bytes or fewer, and frames shorter than their type needs, are logged and
// skipped; types the client does not know are ignored.
void dispatch_server_message(const uint8_t* frame, uint32_t length);

// Frames of this type that passed their checks and were handled since start.
uint32_t server_messages_handled(uint8_t type);

// The client's version line ("Orvane Version 1.9.7 (<build date>)", localised) into buffer.
void format_client_version(char* buffer, size_t size);

// ---- the game clock's readers ----

// True once the clock was set: by NEW_MINUTE or by the server's "Game Time" line. Never
// cleared.
bool game_clock_synchronised();
// For the server text handler's "Game Time" line.
void set_game_clock_synchronised();
// Game minute * 60 + game second.
int game_time_in_seconds();
// Game seconds since start (a value of game_time_in_seconds), across one wrap of the day
// (21600 seconds).
int game_seconds_since(int start);

// ---- the game-date cache ----

using game_date_callback = void (*)(const char* date);
// When a refresh of the date is due (a new game day began): keeps the callback (if given),
// asks the server once (ASK_GAME_DATE; not again until the answer) and returns null.
// Otherwise calls the callback (if given) with the cached date and returns it ("<unset>"
// until the server has told it).
const char* request_game_date(game_date_callback callback);
// From the server text handler when a date line arrives: keeps the text (at most 19
// characters) and calls a waiting callback once. Returns 1 when this answered a refresh (the
// line is then not shown), else 0.
int store_game_date(const char* text);

// Back to start: the clock unset, the date "<unset>", nothing pending, the counts zero.
// For tests, and for a second log-in in the same process.
void reset_dispatcher_state();
