// The built-in console commands and what runs with them: the minute warnings of the game
// clock. Main thread only.
#pragma once

// The client's own command words, in their order, with their handlers (the command table
// calls this at start-up; a word whose handler is not written yet goes to the server).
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

// Saves the local files and asks the server to save, once 5400 s have passed since the last
// save (the frame's periodic tasks).
void check_auto_save();
