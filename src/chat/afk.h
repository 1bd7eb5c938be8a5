// Away-from-keyboard handling: activity time stamps and the message log.
#pragma once

#include <cstdint>
#include <ctime>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int auto_afk_time;
extern char afk_message[160];
extern int afk_local;
extern int afk_snd_warning;

extern uint32_t last_activity_time;  // SDL ticks, ms
extern uint32_t auto_away_time;  // ms; 0 = off
extern time_t last_auto_save_time;  // seconds since the epoch

void free_pm_log();

// Enters or leaves away mode by the time since the last user action (the frame's periodic
// tasks).
void check_auto_away();
