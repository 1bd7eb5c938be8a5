// The console root window and its commands.
#pragma once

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
