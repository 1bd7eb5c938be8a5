// The console root window and its commands.
#pragma once

struct text_line;

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int console_scrollbar_enabled;
extern int console_input_at_top;

// Creates the "Console" root window; returns its id.
int build_console_window(int width, int height);
void register_console_commands(const char* command_list_file);
// Change handler of `console_scrollbar_enabled`.
void toggle_console_scrollbar(int* flag);
void command_cleanup();
void history_destroy();
// Told of every line the buffer adds or removes while the console exists: keeps the
// console's total of wrapped lines and its scroll offset.
void console_note_line(text_line* line);
// Wrapped lines of all buffered lines at the console's text width.
int get_total_console_lines();
// After the buffer was cleared: no lines, no offset, no chat lines over the game window.
void reset_console_view();
