// The new-character screen: its small map with the preview actor, the design panel (gender,
// race, race books, appearance rows), the name panel (name, password, confirmation, the
// message line), the blinking advice line and the server's answers to a creation request.
// The look itself is login/appearance.h's. Main thread only.
#pragma once

#include <cstdint>

struct ui_window;

// The root window's id, -1 while the screen does not exist.
extern int newchar_root_window_id;

// The clock of the message line's expiry, the blinking advice line and the reconnection
// pacing, ms; SDL's ticks unless a test puts its own.
extern uint32_t (*newchar_clock)();

// Limits of the name panel's fields.
constexpr int NEWCHAR_FIELD_SIZE = 40;
constexpr int NEWCHAR_FIELD_MAX_LENGTH = 15;
constexpr int NEWCHAR_NAME_MAX_DIGITS = 2;
constexpr int NEWCHAR_MESSAGE_SIZE = 520;
// The message line stays this long, ms.
constexpr uint32_t NEWCHAR_MESSAGE_LIFETIME = 3000;
// While the connection is down the screen tries again at most this often, ms.
constexpr uint32_t NEWCHAR_RECONNECT_INTERVAL = 5000;

enum newchar_field_index : int { NEWCHAR_FIELD_NAME = 0, NEWCHAR_FIELD_PASSWORD = 1, NEWCHAR_FIELD_CONFIRM = 2 };

// Opens the screen (from the login window, a rules request or the server's
// DISPLAY_CLIENT_WINDOW of kind 3): built on first use, shown again afterwards.
void enter_new_character_screen();
// The panel width for the root window's size and scale, then rebuild_newchar_panels.
void layout_newchar_hud(ui_window* root);
// Destroys and builds again the HUD panel and its children (the design panel shown).
void rebuild_newchar_panels();
// Creates the HUD panel, the tooltip window and the two panels, once.
void build_newchar_panels();
// A window size change: the panels are made again for the new size.
void close_newchar_windows();
// Destroys all six windows (a log-in was accepted).
void destroy_newchar_windows();
// CREATE_CHAR_OK: logs the new character in.
void new_character_accepted();
// CREATE_CHAR_NOT_OK: the server's reason (or "Character name is already taken").
void new_character_refused(const char* text, int length);
// The message line of the name panel: the text wrapped with the colour in front, for 3 s.
void set_newchar_message(int colour, const char* text);

// The typed character name (the preview's displayed name).
const char* newchar_name_text();
// The panel width of the last layout, pixels; 0 before.
int newchar_panel_width();

// For the tests and the game's own checks.
struct newchar_screen_view {
  int advice_window, hud_window, help_window, design_window, name_window;
  const char* fields[3];
  int active_field;
  int show_password;
  int name_digits;
  int creation_pending;
  const unsigned char* message;  // the message line, "" when empty
  float panel_scale;
  const char* advice_line;       // the advice line chosen by the last frame, null before
};
newchar_screen_view get_newchar_screen_view();
// The name panel's key rules for one key call (key code, character), as typed.
void newchar_name_panel_key(uint32_t key, uint32_t character);
// The two buttons of the panel shown (design or name panel), as clicked.
void newchar_press_done();
void newchar_press_back();
// Makes the field active, as a click on it does.
void newchar_activate_field(int field);
// The root window's frame upkeep without the drawing: message expiry, reconnection and the
// preview.
void newchar_frame_upkeep();
// Back to the state of a program that never opened the screen (tests): windows destroyed,
// fields at their defaults, flags clear.
void reset_newchar_screen();
