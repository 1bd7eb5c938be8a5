// The main and custom updaters.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.

extern int autoupdate;  // the `autoupdate` option
extern int customupdate;  // the `customupdate` option
extern int update_restart_countdown;  // half seconds
// The "Update" window's id; -1 while it does not exist.
extern int update_root_window_id;

void start_mirror_update();
void init_custom_update();
void start_custom_update();
void stopp_custom_update();
void clean_update();
void do_handle_update_download(void* data);
void handle_file_download(void* data);

// Console "update": starts both custom-look updates when `customupdate` is on; returns 1.
int command_custom_update(char* text, int length);
// Console "update_status": each custom-look archive's status line; returns 1.
int command_update_status(char* text, int length);
