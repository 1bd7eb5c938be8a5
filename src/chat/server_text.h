// Server text handling: every RAW_TEXT line passes here before it reaches the text buffer,
// and what the client keeps from the server's text lines (so far the special-day flag).
// Main thread only.
#pragma once

// The line (zero-terminated in a buffer of buffer_size bytes, changed in place) -> its new
// length, 0 to drop it.
int process_server_text(char* text, int length, int buffer_size, int channel);
// After each log-in: the glow probe may run again.
void reset_glow_probe();

// 1 between "Today is a special day:" and the end of that day; the HUD's day indicator.
int special_day_active();
void set_special_day();
// On every connection and when the server ends the day.
void clear_special_day();
