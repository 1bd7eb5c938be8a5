// The server message window: texts of chat channel 255 while the option `serverpopup` is on,
// and moderators' private messages, gathered into one growing message in a borderless window
// with an "OK" button. The window fits itself to the text within the screen left free by the
// HUD; a text too tall for it gets a scrollbar, a title bar and a resize corner. "OK" closes
// the window and forgets the text; the next text opens a fresh one. The text is capped: when
// it would grow past SERVER_MESSAGE_TEXT_LIMIT bytes, the oldest texts are dropped.
// Main thread only.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int serverpopup;

// The message text never holds more bytes than this (a wrapped copy needs room for its line
// breaks within a text line's 16-bit capacity).
constexpr int SERVER_MESSAGE_TEXT_LIMIT = 16384;

// Widget ids inside the window.
constexpr unsigned SERVER_MESSAGE_TEXT_ID = 101;
constexpr unsigned SERVER_MESSAGE_OK_ID = 102;
constexpr unsigned SERVER_MESSAGE_SCROLLBAR_ID = 103;

// Writes a non-empty text to the server log and adds it to the window, opening the window
// when it is closed; texts after the first follow an empty line.
void post_server_message(const char* text);

// The window's id, -1 while it is closed.
int server_message_window_id();
// The message as the window holds it (soft line breaks included), "" while closed.
const char* server_message_text();
// The first text line shown (the scroll position), 0 without a scrollbar.
int server_message_first_line();
