// The console command table: the words a command line ('#', or the localised command
// character) may begin with, each with the client's own handler or with none (the server's
// commands, listed so that completion knows them). Also the player names and the completion
// of the input line, and the history of typed lines. Main thread only.
#pragma once

// A command's handler gets the text after the command word (it begins with the blank that
// followed the word, or is empty) and its length, and may change that text in place.
// Non-zero: handled, the line stays in the client; 0: the whole typed line goes to the
// server as text.
using console_handler = int (*)(char* text, int length);

constexpr int CONSOLE_COMMAND_NAME_SIZE = 64;  // 63 characters
struct console_command {
  char name[CONSOLE_COMMAND_NAME_SIZE];
  console_handler handler;  // null: the server's command
};

// At start-up: the command words of the file ("commands.lst", from the data folder), then
// the client's own commands, sorted by name; history browsing ends.
void register_console_commands(const char* command_list_file);
// Replaces the handler of the command of that name (any case), or adds the command (the name
// cut to 63 characters). After start-up the table is sorted again.
void add_console_command(const char* name, console_handler handler);
// Runs a typed command line (which may be changed in place): 1 when a local handler took it;
// 0 when it was sent to the server as text, or was empty and nothing was sent.
int run_console_command(char* text, int length);
// At exit: frees the command table, the completion names and the command help.
void command_cleanup();
// The table in its order, for listings.
int console_command_count();
const console_command* console_command_at(int index);

// Adds a player name (cut to 31 characters) for completion unless it is listed in any case.
void add_completion_name(const char* name);

// What a completion completes.
enum completion_kind : int {
  COMPLETE_NOTHING = 0,
  COMPLETE_COMMAND = 1,  // after the command character
  COMPLETE_WORD = 2,     // a player name: the word before the cursor
  COMPLETE_PM_NAME = 3,  // a player name after the private-message character
  COMPLETE_CHANNEL = 4,  // a channel name after the first two characters
};
// Completes the input line at its cursor (the completion key); repeated presses cycle
// through every match.
void tab_complete();
// The next candidate for the line with the cursor at that byte, with its kind in *kind; null
// when nothing matches.
const char* find_completion(const char* line, int cursor, int* kind);
// Any key but the completion key: the next completion starts afresh.
void end_completion();
// The position of the last blank before `end`, -1 when there is none.
int word_start_before(const char* text, int end);

// Stores a copy of the line (its length, without a terminator) as the newest and ends
// browsing.
void history_push(const char* text, int length);
// The next older line (browsing starts at the newest, keeping the input line as it is now);
// at the oldest it stays there. Null when the history is empty.
const char* history_older();
// The next newer line; past the newest, browsing ends and the input line as it was when
// browsing began comes back. Null when not browsing.
const char* history_newer();
void end_history_browsing();
// At exit.
void history_destroy();

// 1 for the four invasion commands while they are disabled: completion and the command
// listing leave them out.
int invasion_command_hidden(const char* name);
// The text after its first word and the blanks that follow: a handler's first argument.
char* skip_to_argument(char* text);
