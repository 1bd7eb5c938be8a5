// The options table: every user-settable option with its kind, long and short names,
// variable, change handler, label, description, tab and limits. Built in code at start-up,
// before any file is read; "ov.ini" and the command line then override the defaults.
// Main thread only.
#pragma once

// Lookup kinds of apply_option_line.
enum option_lookup_kind : int {
  SHORT_NAME_VAR = 0,
  COMMAND_LINE_VAR = 1,
  INI_FILE_VAR = 2,
  IN_GAME_VAR = 3,
};

void register_all_options();
// Applies "name value" or "name=value"; a negative result means no option took the line.
int apply_option_line(const char* line, int lookup_kind);
int load_ini_options();
void mark_options_loaded();
void resolve_pending_multi_selects();
void append_option_choice(const char* option_name, const char* label, const char* value, int update_window);
void free_vars();
int json_user_files_in_use();
