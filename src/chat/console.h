// The console root window and its commands.
#pragma once

// Creates the "Console" root window; returns its id.
int build_console_window(int width, int height);
void register_console_commands(const char* command_list_file);
void command_cleanup();
void history_destroy();
