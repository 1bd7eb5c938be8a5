#include "windows/invasion.h"

#include <cmath>

#include "config/client_state.h"
#include "ui/managed_windows.h"

namespace {
constexpr const char* SECTION = "invasion_window";

// Per run.
struct invasion_options {
  int char_width;     // 60 .. 180
  float num_lines;    // 5 .. 40
  int delay_seconds;  // 1 .. 999
  int safe_mode;
  int map_confirmation;
} options = {60, 10.0f, 10, 1, 1};

int clamped(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }
float clamped(float v, float low, float high, float otherwise) {
  if (!std::isfinite(v)) return otherwise;
  return v < low ? low : (v > high ? high : v);
}
}  // namespace

void destroy_invasion_window() {}

void save_invasion_window_options() {
  client_state_write_float(SECTION, "scale", *mwin_scale_ptr(MW_INVASION));
  client_state_write_int(SECTION, "char_width", options.char_width);
  client_state_write_float(SECTION, "num_lines", options.num_lines);
  client_state_write_int(SECTION, "delay_seconds", options.delay_seconds);
  client_state_write_int(SECTION, "safe_mode", options.safe_mode);
  client_state_write_int(SECTION, "map_confirmation", options.map_confirmation);
}

void load_invasion_window_options() {
  float* scale = mwin_scale_ptr(MW_INVASION);
  *scale = clamped(client_state_read_float(SECTION, "scale", *scale), 0.25f, 3.0f, *scale);
  options.char_width = clamped(client_state_read_int(SECTION, "char_width", options.char_width), 60, 180);
  options.num_lines =
      clamped(client_state_read_float(SECTION, "num_lines", options.num_lines), 5.0f, 40.0f, options.num_lines);
  options.delay_seconds = clamped(client_state_read_int(SECTION, "delay_seconds", options.delay_seconds), 1, 999);
  options.safe_mode = client_state_read_int(SECTION, "safe_mode", options.safe_mode);
  options.map_confirmation = client_state_read_int(SECTION, "map_confirmation", options.map_confirmation);
}

int invasion_commands_enabled = 0;

void enable_invasion_commands() { invasion_commands_enabled = 1; }

// No sequence runs until the invasion window exists.
void tick_invasion_sequence() {}

// The window and its sequence come with the invasion window's code; once enabled the
// commands stay in the client.
int command_invasion_window(char*, int) { return invasion_commands_enabled ? 1 : 0; }
int command_stop_invasion_sequence(char*, int) { return invasion_commands_enabled ? 1 : 0; }
