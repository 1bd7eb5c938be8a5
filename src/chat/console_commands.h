// The built-in console commands and what runs with them: the save of all local data with its
// automatic repeat, the minute warnings of the game clock and the summoning-attack mode.
// Main thread only.
#pragma once

#include <cstdint>
#include <ctime>

// The client's own command words, in their order, with their handlers (the command table
// calls this at start-up).
void register_builtin_console_commands();
// Frees the command help read by "#" and "?" (the command table's clean-up calls it).
void free_command_help();

// The help command opens the help window while this is 1 (at start); a server line that
// asks for help turns it off.
extern int help_command_enabled;

// For each new game minute, with game_minute already set: the hourly time stamp of the chat
// log and the minute warnings before the hour, sunrise or sunset and the new day that the
// options `time_warning_hour`, `time_warning_sun` and `time_warning_day` ask for.
void announce_game_minute();

// Seconds between automatic saves of the local files.
constexpr time_t AUTO_SAVE_INTERVAL_S = 5400;
// The frame's periodic tasks: once AUTO_SAVE_INTERVAL_S have passed since the last save
// (local_save_clock), while connected and not fighting, saves the local files, says so and
// asks the server to save ("#save"). Otherwise it tries again on the next call. Nothing
// before a log-in on the connection: the count starts there.
void check_auto_save();

// The summoning-attack mode as last set or confirmed: 1 while it is "Attack at will".
int summon_attack_is_at_will();
// 1 while no mode is known yet (the HUD's indicator shows it unset).
int summon_attack_not_set();
// A message the server-popup code sends: a five-byte POPUP_ANSWER {0, 0, 1, code} (type byte
// first) is a summoning-attack mode, and the indicator follows it.
void note_summon_attack_reply(const uint8_t* message, int length);
// Back to no mode known (a new log-in, tests).
void reset_summon_attack_state();
