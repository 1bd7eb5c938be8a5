// The options file "ov.ini", option lines from the command line and typed "%" lines, and the
// per-character options overlay. "ov.ini" is read once at start-up and rewritten in place
// (changed options only; foreign lines and their order kept; secrets never written) through
// the atomic user-file save, so a failed write never costs the old file and a file kept as a
// symbolic link keeps its link.
// Main thread only.
#pragma once

#include <cstdio>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int write_ini_on_exit;
extern int use_json_user_files_v1;

// Longest option line applied from any source, terminator included; a longer line is
// refused whole rather than applied cut.
constexpr int OPTION_LINE_SIZE = 256;

// Applies "name value", "name=value" or "name = \"value\"" (without the leading "#", "%" or
// dash) to the option the name finds with the lookup kind. -1 when the name finds no option or
// no value follows it; otherwise the line is taken and the result is 1, also when the value is
// refused (malformed or out-of-range number, a text too long for its option, a line longer
// than OPTION_LINE_SIZE), which is logged and leaves the option as it was. A multi-select
// option gives the result of set_multi_option_from_text.
int apply_option_line(const char* line, int lookup_kind);
// A line the player typed after "%": applied as an in-game change; -1 means no option took it
// and the line goes to the server as chat.
int apply_typed_option_line(const char* line);

// Reads "index", "index(value)" or "index (value)" into a choice of a multi-select option.
// A value the choices do not hold yet waits until resolve_pending_multi_selects.
int set_multi_option_from_text(const char* text, int option_index);
void resolve_pending_multi_selects();

// 1 when "ov.ini" was read, 0 when it cannot be opened.
int load_ini_options();
// 1 when written (or nothing to write), 0 on failure, in which case the old file is kept and
// the changed options stay to be written at the next save.
int rewrite_ini_file();
int write_ini_option_line(FILE* file, int option_index);

// 1 while the lines of "ov.ini" are applied; loaded turns 1 when that is done.
int options_file_being_read();
int options_file_loaded();

int json_user_files_in_use();
void force_json_user_files();
void load_character_options_json();
void store_character_options_json();

// Test support: forgets pending values, the reader's flags and the JSON decision.
void reset_ini_file_for_tests();
