// Ignore lists: up to 1000 player names whose text is dropped before it reaches the text
// buffer, read from "local_ignores.txt" (the player's own, changed by the "ignore" and
// "unignore" commands) and "global_ignores.txt"; and the last private-message partner that
// the pre-check of incoming lines remembers. Names compare in any case (ASCII) and keep the
// case in which they arrived. Main thread only.
#pragma once

// Options of this module, registered in the options table.
extern int use_global_ignores;  // read "global_ignores.txt" at start-up
// A name added by "ignore" (and a filter added by "filter") is written to the local list at
// once.
extern int save_ignores;

constexpr int MAX_IGNORES = 1000;
constexpr int IGNORE_NAME_SIZE = 17;  // 16 characters
// The most bytes of a list-file line that count.
constexpr int IGNORE_LINE_MAX = 63;

constexpr int LAST_PM_PARTNER_SIZE = 32;  // 31 characters
// The sender of the last private message that passed the pre-check ("" for none).
extern char last_pm_partner[LAST_PM_PARTNER_SIZE];
// The number of names listed.
extern int ignored_count;

// At start-up: every slot free, then the local list and, with `use_global_ignores`, the
// global one.
void read_ignore_files();
// Adds the names of one list file (never written back); a full table ends the reading.
void load_ignores_list(const char* name);
// 1 added; -1 listed already in any case (or the account name that is never ignored);
// -2 the table is full. With save, the name is appended to "local_ignores.txt".
int ignore_add_name(const char* name, int save);
// 1 removed, and "local_ignores.txt" rewritten with every name still listed; -1 not listed.
int ignore_remove_name(const char* name);
// 1 when the name is listed (any case), else 0.
int ignore_is_listed(const char* name);
// The pre-check of every incoming line (text begins with its colour byte; channel is the
// message's chat channel): 1 to drop it because its sender is listed, 0 to show it. Offers the
// sender's name for completion and remembers the sender of a private message.
int ignore_screen_line(const char* text, int length, int channel);
// 1 when every character is an ASCII letter, digit or '_' (an empty text too).
int name_chars_valid(const char* text);

// Console handlers: "ignores", "ignore" and "unignore".
int console_list_ignores(char* text, int length);
int console_ignore(char* text, int length);
int console_unignore(char* text, int length);
