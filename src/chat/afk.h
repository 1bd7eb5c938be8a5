// Away-from-keyboard handling: activity time stamps and the message log.
#pragma once

#include <cstdint>
#include <ctime>

extern uint32_t last_activity_time;  // SDL ticks, ms
extern uint32_t auto_away_time;  // ms; 0 = off
extern time_t last_auto_save_time;  // seconds since the epoch

void free_pm_log();
