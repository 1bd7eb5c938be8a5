// The chat input line: the text the player is typing into the console or chat, kept in the
// shared text buffer's input line. Main thread only.
#pragma once

// Inserts the zero-terminated text at the typing position of the input line, as much as
// fits (clipboard pastes, clicks on buddy names, name completion).
void insert_into_input_line(const char* text);
// Moves the input field into that window (-1: the one holding it now) and places it again
// there.
void place_input_field(int window_id);
