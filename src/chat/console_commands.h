// The built-in console commands and what runs with them: the minute warnings of the game
// clock. Main thread only.
#pragma once

// For each new game minute, with game_minute already set: the hourly time stamp of the chat
// log and the minute warnings before the hour, sunrise or sunset and the new day that the
// options `time_warning_hour`, `time_warning_sun` and `time_warning_day` ask for.
void announce_game_minute();
