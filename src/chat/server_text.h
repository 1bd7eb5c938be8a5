// Server text handling: what the client keeps from the server's text lines. So far the
// special-day flag. Main thread only.
#pragma once

// 1 between "Today is a special day:" and the end of that day; the HUD's day indicator.
int special_day_active();
void set_special_day();
// On every connection and when the server ends the day.
void clear_special_day();
