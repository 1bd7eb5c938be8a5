// The console root window and its commands.
#pragma once

struct text_line;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int console_scrollbar_enabled;
extern int console_input_at_top;

// Creates the "Console" root window; returns its id.
int build_console_window(int width, int height);
// Change handler of `console_scrollbar_enabled`.
void toggle_console_scrollbar(int* flag);
// Told of every line the buffer adds or removes while the console exists: keeps the
// console's total of wrapped lines and its scroll offset.
void console_note_line(text_line* line);
// Wrapped lines of all buffered lines at the console's text width.
int get_total_console_lines();
// After the buffer was cleared: no lines, no offset, no chat lines over the game window.
void reset_console_view();

struct ui_widget;
// The input field's size-change callback outside the chat window: places the field again and
// fits the console's text view above it.
int console_input_resized(ui_widget* widget, int width, int height, void* user_data);
// Console "find": scrolls the console to the newest wrapped line above the view that holds
// the text (any case); returns 1.
int find_in_console(char* text, int length);
