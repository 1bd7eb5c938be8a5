// The invasion command window.
#pragma once

void destroy_invasion_window();

// The invasion window's options under "invasion_window" of the client state: "scale" (the
// managed window's scale, 0.25 to 3.0), "char_width" (60 to 180), "num_lines" (5 to 40),
// "delay_seconds" (1 to 999), "safe_mode" and "map_confirmation" (non-zero is on). Values read
// are clamped into their ranges; a missing key keeps the current value.
void save_invasion_window_options();
void load_invasion_window_options();

// Any text on the moderator channel enables the invasion window and its console commands.
void enable_invasion_commands();
extern int invasion_commands_enabled;

// The next step of a running invasion command sequence (the frame's periodic tasks).
void tick_invasion_sequence();

// Console "invasion_win"/"iwin" and "stop_invasion_seq"/"istop": open the invasion window
// or stop its sequence, 1; 0 while invasion commands are disabled, so that the line goes to
// the server.
int command_invasion_window(char* text, int length);
int command_stop_invasion_sequence(char* text, int length);
