// The keys every full-window root screen shares (quit, full screen, the options window) and
// the opening of tabbed managed windows on a given tab. Main thread only.
#pragma once

#include <cstdint>

// 1 when one of the two quit bindings (the program's exit request) or the full-screen toggle
// (Alt+Return) took the key.
int handle_quit_and_fullscreen_keys(uint32_t key, uint32_t modifiers);
// 1 when one of the hotkeys shared by the root windows took the key: the quit and full-screen
// keys, "#K_OPTIONS" and the chat-tab keys.
int handle_root_window_hotkeys(uint32_t key, uint32_t character, uint32_t modifiers);
// A key without ctrl or alt while the server connection is down connects again (and the
// re-login follows by itself), unless the last map change found no map at all: 1 when it
// did. The game window tries it right after the shared hotkeys. The console and map root
// windows keep their keys for scrolling and the mark filter, and the log-in screen's Return
// connects and logs in at once.
int reconnect_on_key(uint32_t key, uint32_t modifiers);
// A small line editor for the windows' own short texts (filters, searches): Backspace or
// the Delete character removes the last character; a character the UI font can draw is
// appended while the text is shorter than size - 1 (on a full text it is taken but not
// added). 1 when the key was one of these, else 0.
int edit_text_line_by_key(char* text, int size, uint32_t key, uint32_t character);
// The low byte of a key's character value: its Latin-1 character.
inline unsigned char key_unicode_low_byte(uint32_t character) { return static_cast<unsigned char>(character & 0xFF); }
// Toggles the options window as a window without parent, so that it shows above the
// pre-game screens.
void toggle_options_window_without_parent();

// Opens the managed tabbed window on that tab, or hides it when it shows that tab already.
void toggle_window_on_tab(int managed_index, int tab);
// 1 when the managed window is shown with that tab selected.
int window_shown_on_tab(int managed_index, int tab);
