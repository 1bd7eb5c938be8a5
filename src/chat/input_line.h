// The chat input line and the router of typed lines. The player types into one input field, a
// text box over the text buffer's input line that moves to whichever of the game, console,
// map and chat windows is in front. Enter hands the line to process_typed_line, which changes
// an option ('%'), runs a console command ('#'), or sends a private message ('/'), a channel
// line ('@') or local chat through send_chat_line. Other modules send typed text on the
// player's behalf through the same two operations. Main thread only.
#pragma once

#include <cstdint>

struct ui_widget;

// The longest line the player can type (the input line holds it and its terminator).
constexpr int TYPED_LINE_MAX = 160;
// The most text bytes one chat message carries.
constexpr int CHAT_PAYLOAD_MAX = 254;

// ---- routing and sending ----

// Routes a line the player typed (or an alias, a command queue or a HUD action produced); the
// text may be changed in place. A line over 160 characters is refused with a console line.
void process_typed_line(char* text, int length);
// Sends a typed line to the server: PRIVATE_TEXT for a line beginning with the private-message
// character (which is left out), else RAW_TEXT; line breaks are left out and the text ends at
// 254 bytes or a zero byte. The text may be changed in place (the capitals filter).
void send_chat_line(char* text, int length);

// ---- the input field (each does nothing while the field does not exist) ----

// Creates the field once, over the input line, in that window, and places it.
void create_input_field(int window_id, uint32_t widget_id, int x, int y, int width, int height, uint32_t flags);
// Moves the field into the window (-1: the window that holds it) and sets its flags, size
// and size callback by the window's kind.
void place_input_field(int window_id);
// The colour of the typed text.
void set_input_field_colour(float r, float g, float b);
// place_input_field(-1): change handler of `ui_scale` and `console_input_at_top`.
void relayout_input_field();
void move_input_field_to_window(int window_id);
// Outside the chat-window style: the height follows the wrapped lines (change handler of
// `chat_text_size`).
void resize_input_field();
// Empties the input line, places the field again and ends history browsing.
void reset_input_line();
// Inserts the text at the cursor (at the end while there is no field) and moves the cursor
// behind it: pastes, clicks on names, completion.
void insert_into_input_line(const char* text);
// Replaces the input with the text, cursor at its end (history browsing).
void set_input_line_text(const char* text);
void input_cursor_to_end(int window_id);
// The chat font's line height at zoom 1, plus 8.
int get_input_field_height();
// The field's height while it is at the top (`console_input_at_top`), else 0.
int input_height_at_top();
// The field's height while it is at the bottom, else 0.
int input_height_at_bottom();
int input_field_exists();
// The field's widget (the chat window lays itself out around it), null while there is none.
ui_widget* input_field_widget();
// 1 outside the chat-window style while the field exists at the top and holds text.
int input_line_shown_at_top();
// Re-installs the field's own key handler (the console and game windows call it).
void restore_input_field_keys();
// The cursor's byte in the input line (its end while there is no field).
int get_input_cursor();
void set_input_cursor(int position);
void clear_input_field_flag_64();
// x 1; y below the tab bar while the input is at the top, else at the bottom of its window
// above the HUD's bottom bar.
void place_input_field_vertically();

// Enter on a non-empty input line: the line goes to the router and into the history, and the
// input line empties.
void submit_input_line();
// A key for the input line (the root windows pass typed keys here); 1 when it was taken.
int input_field_keypress(uint32_t key, uint32_t character, uint32_t modifiers);
// The field's own key handler: the cursor keys and forward Delete.
int input_field_cursor_keys(ui_widget* widget, int x, int y, uint32_t key, uint32_t character, uint16_t modifiers,
                            void* user_data);
