// Astrology: server lines that carry a forecast, one quantity at three horizons ("20 Minutes: ",
// "40 Minutes: ", "60 Minutes: ") or a pair of quantities now, are kept from the console and
// shown in the "Astrology" window (managed window 20) as bars from -1 to +1, each value scaled
// by an amplitude of its quantity. Main thread only.
#pragma once

#include <cstdint>

// The window always prints a new forecast to the console (0 or 1); kept by the client state.
extern int astro_always_show_details;

// A whole server line (NUL-terminated, its colour byte first): 1 when it was a forecast, which
// the window then shows instead of the console; else 0.
int parse_astrology_text(const char* line);
// Shutdown: frees the kept forecast line.
void free_astro_buffer();

// The forecast shown: three-horizon (1) or pair (0), its kind, title, labels and values.
constexpr int ASTRO_TEXT_SIZE = 50;  // 49 characters
struct astro_forecast {
  int mode;       // 1 three horizons, 0 a pair
  unsigned kind;  // pairs 0-4, three horizons 5-14
  char title[ASTRO_TEXT_SIZE];
  char labels[3][ASTRO_TEXT_SIZE];
  int values[3];
};
extern astro_forecast astro_shown;
// The line of the last forecast (in the three-horizon form without its first byte); "" none.
const char* astro_details();

// value / amplitude clamped to [-1, 1], negated with invert. The first value outside the range
// since the last forecast logs a "Capped astro" warning. An amplitude of 0 counts as 1.
float astrology_value(int amplitude, int value, int invert);
// The bar values of the forecast shown (two or three), by the amplitudes of its kind and the
// attack and defense levels; 0 for every bar of an unknown kind. The number of bars.
int astrology_bar_values(float out[3]);

// The window's places: bar tops, bar left and half width, bar height, margin.
struct astro_layout {
  int margin, left, half, bar_height, row_step;
  int bar_top[3];
  int width, height;
};
astro_layout compute_astro_layout(float scale, int small_line_height, int button_height, int mode);
// The window's id, -1 before the first forecast.
int astrology_window_id();
// Prints the title and the kept line to the console (the menu's "Print Details To Console").
void print_astro_details();
// Destroys the window and forgets the forecast (tests).
void reset_astrology();
