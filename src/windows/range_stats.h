// Ranging statistics and the Ranging window (managed window "range"): your shots since the
// session began, the hits and critical hits among them, the misses, the success and critical
// rates and the experience per arrow. The missile code counts the shots; the session's Reset
// clears them. The window's title-bar menu also prints the summary to the console. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>

struct ranging_statistics {
  uint32_t shots;
  uint32_t hits;           // critical hits count here too
  uint32_t critical_hits;
  uint32_t exp_at_last_shot;  // ranging experience gained in the session, taken at the last shot
};
extern ranging_statistics ranging_stats;

// One shot of yours with its kind (0 missed, 1 hit, 2 critical).
void count_ranging_shot(int shot_kind);

// The six rows of the summary: total shots, hits, misses, success rate, critical rate and
// experience per arrow.
constexpr int RANGING_ROWS = 6;
// The row's label and its value as the window shows it.
const char* ranging_row_label(int row);
std::string ranging_row_value(int row);

// Creates the window on first use at its managed place, else shows and raises it.
void open_ranging_window();
// Start-up: the managed window's opener.
void register_ranging_window();
// The title-bar menu line that prints the summary at the next drawing.
constexpr int RANGING_MENU_PRINT_LINE = 7;
// The window's id, -1 before it exists.
int ranging_window_id();
