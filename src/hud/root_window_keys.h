// The keys every full-window root screen shares: quitting and full screen, the configurable
// hotkeys that open windows, flip overhead displays and switch modes, and typing into the
// chat input line; with them the small line editor of the windows' own short texts.
// Main thread only.
#pragma once

#include <cstdint>

// 1 when one of the two quit bindings (the program's exit request) or the full-screen toggle
// (Alt+Return) took the key.
int handle_quit_and_fullscreen_keys(uint32_t key, uint32_t modifiers);
// The hotkeys shared by the game, console and map root windows (and the log-in screen), in
// this order: quit and full screen; ctrl+Up and ctrl+Down through the input history; a key
// that reconnects while the connection is down; "#K_PASTE"; the quickbar's and quick-spells
// bar's keys; the table of window, display and mode bindings; Escape for the input line; the
// chat-tab keys; windows on top, screenshot, opaque window, repeat spell; the managed windows'
// own toggle bindings. 1 when one of them took the key.
int handle_root_window_hotkeys(uint32_t key, uint32_t character, uint32_t modifiers);
// A key without ctrl or alt while the server connection is down connects again (and the
// re-login follows by itself), unless the last map change found no map at all: 1 when it
// did. The shared hotkeys try it while the game window is shown: the console and map root
// windows keep their keys for scrolling and the mark filter, and the log-in screen's Return
// connects and logs in at once.
int reconnect_on_key(uint32_t key, uint32_t modifiers);
// A small line editor for the windows' own short texts (filters, searches): Backspace or
// the Delete character removes the last character; a character the UI font can draw is
// appended while the text is shorter than size - 1 (on a full text it is taken but not
// added). 1 when the key was one of these, else 0.
int edit_text_line_by_key(char* buffer, int size, uint32_t key, uint32_t character);
// Typing into the input line from a root window: its own key handler first; then a printable
// character is appended while the line holds fewer than 160; Backspace or Delete drops the
// last character (a line break with the one before it); Return hands a non-empty line to the
// chat-line router. 1 when the key was used.
int handle_chat_input_key(uint32_t key, uint32_t character, uint32_t modifiers);
// The low byte of a key's character value: its Latin-1 character.
inline unsigned char key_unicode_low_byte(uint32_t character) { return static_cast<unsigned char>(character & 0xFF); }
// Toggles the options window as a window without parent, so that it shows above the
// pre-game screens and the console and map views.
void toggle_options_window_without_parent();
// Logs, once at start-up, each binding that an earlier one with the same key and modifiers
// keeps from ever acting (the built-in "#K_AFK" behind "#K_STATS", and any that "key.ini"
// makes).
void log_shadowed_key_bindings();
