// The new-character screen.
#pragma once

extern int newchar_root_window_id;

void close_newchar_windows();

// Opens the new-character screen (from the login window, a rules request or the server's
// DISPLAY_CLIENT_WINDOW of kind 3).
void enter_new_character_screen();
// Destroys the new-character windows when a log-in is accepted.
void destroy_newchar_windows();
// CREATE_CHAR_OK: logs the new character in.
void new_character_accepted();
// CREATE_CHAR_NOT_OK: the server's reason (or "Character name is already taken").
void new_character_refused(const char* text, int length);
