/*
 * Holds the console's command table, the completion of names and commands in the input line, and
 * the history of typed lines. Start-up fills the table from a word file and then the built-ins; a
 * typed line is tried as an alias, then against the table, and otherwise goes out as chat.
 * Completion remembers the prefix first typed until end_completion, so repeated presses step
 * through the matches. Candidates and table entries are handed out as pointers into vectors, so
 * use them before the next addition, which can move them.
 */
#include "chat/command_table.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "chat/aliases.h"
#include "chat/chat_channels.h"
#include "chat/console_commands.h"
#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "windows/invasion.h"

namespace {

constexpr int COMPLETION_NAME_SIZE = 32;    // 31 characters
constexpr int COMPLETION_PREFIX_SIZE = 48;  // 47 characters
constexpr int HISTORY_SAVED_INPUT_SIZE = 256;

// Per run: built at start-up, freed at exit.
std::vector<console_command> commands;
bool commands_registered = false;  // the table is kept sorted from then on
std::vector<std::array<char, COMPLETION_NAME_SIZE>> completion_names;
// The same names lower-cased, so that the name of every chat line is known in one look-up.
std::unordered_set<std::string> completion_name_index;

// From one completion key press to the next other key.
struct completion_state {
  bool active;
  char prefix[COMPLETION_PREFIX_SIZE];
  int last_match;  // ordinal among the matches of the last candidate given; -1 none
  int kind;
} completion = {false, "", -1, COMPLETE_NOTHING};

// Per run: typed lines, oldest first, and where browsing stands (-1 not browsing).
std::vector<std::string> history;
int history_position = -1;
// The unfinished line, saved when browsing begins and given back by history_newer after the newest
// entry.
char history_saved_input[HISTORY_SAVED_INPUT_SIZE];

// Testing char_cmd_str[0] first keeps an empty translation from matching the '\0' of an empty
// line.
bool is_command_char(char c) { return c == '#' || (char_cmd_str[0] && c == char_cmd_str[0]); }
bool is_at_char(char c) { return c == '@' || (char_at_str[0] && c == char_at_str[0]); }
bool is_slash_char(char c) { return c == '/' || (char_slash_str[0] && c == char_slash_str[0]); }

void sort_commands() {
  std::stable_sort(commands.begin(), commands.end(),
                   [](const console_command& a, const console_command& b) { return strcmp(a.name, b.name) < 0; });
}

void read_command_words(const char* file_name) {
  FILE* file = fopen_data_file(file_name, "r");
  if (!file) {
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, file_name, strerror(errno));
    return;
  }
  char line[255];  // pieces of at most 254 bytes
  while (fgets(line, sizeof(line), file)) {
    char* comment = strchr(line, '#');
    if (comment) *comment = '\0';
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
      line[--n] = '\0';
      if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    }
    // A null handler makes the word known to completion, while run_console_command still sends the
    // line as chat.
    if (n > 0) add_console_command(line, nullptr);
  }
  fclose(file);
}

// Where the completed part of the line begins for a kind.
int part_start(const char* line, int cursor, int kind) {
  const int length = static_cast<int>(strlen(line));
  switch (kind) {
    case COMPLETE_WORD: {
      // In "/bob he" with the cursor at 7 the blank is at 4, so the part starts at 5.
      const int blank = word_start_before(line, cursor);
      return blank >= 0 ? blank + 1 : 0;
    }
    // The part follows two leading characters; for a lone "@" the minimum gives 1, the terminator,
    // so the start never passes the end of the line.
    case COMPLETE_CHANNEL: return std::min(2, length);
    default: return std::min(1, length);
  }
}

int kind_of_line(const char* line, int cursor) {
  // This test comes before the leading character: once a blank precedes the cursor, as in "/bob
  // he", an ordinary word is being completed, not the name after the slash.
  if (cursor > 0 && word_start_before(line, cursor) >= 0) return COMPLETE_WORD;
  if (is_slash_char(line[0])) return COMPLETE_PM_NAME;
  if (is_at_char(line[0])) return COMPLETE_CHANNEL;
  if (is_command_char(line[0])) return COMPLETE_COMMAND;
  return COMPLETE_WORD;
}

void start_completion(const char* line, int cursor) {
  completion.kind = kind_of_line(line, cursor);
  const int start = part_start(line, cursor, completion.kind);
  int n = 0;
  for (int i = start; i < cursor && line[i] && line[i] != ' ' && n < COMPLETION_PREFIX_SIZE - 1; ++i)
    completion.prefix[n++] = line[i];
  completion.prefix[n] = '\0';
  completion.last_match = -1;
  completion.active = true;
}

// Every candidate of the kind that begins with the prefix, in list order.
std::vector<const char*> matches_of(int kind, const char* prefix) {
  // Built afresh on each key press; the pointers lead into the name, channel or command lists and
  // are not copies.
  std::vector<const char*> found;
  switch (kind) {
    case COMPLETE_WORD:
    case COMPLETE_PM_NAME:
      for (const auto& name : completion_names)
        if (begins_nocase(name.data(), prefix)) found.push_back(name.data());
      break;
    case COMPLETE_CHANNEL:
      for (const chat_channel_name* c = first_channel_name(); c; c = next_channel_name())
        if (c->name && begins_nocase(c->name, prefix)) found.push_back(c->name);
      break;
    case COMPLETE_COMMAND:
      for (const console_command& c : commands)
        if (!invasion_command_hidden(c.name) && begins_nocase(c.name, prefix)) found.push_back(c.name);
      break;
    default: break;
  }
  return found;
}

}  // namespace

// ---- the table ----

void register_console_commands(const char* command_list_file) {
  commands.clear();
  commands.reserve(10);
  // While this is false, add_console_command only appends, so the table is sorted once at the end
  // and not after each entry.
  commands_registered = false;
  // The words must come before the built-ins: adding a known name replaces its handler, so a word
  // read later would overwrite a built-in's handler with null.
  if (command_list_file) read_command_words(command_list_file);
  register_builtin_console_commands();
  sort_commands();
  commands_registered = true;
  end_history_browsing();
}

void add_console_command(const char* name, console_handler handler) {
  if (!name || !*name) return;
  // Names are compared without case, and a repeated name keeps its first spelling and takes the
  // new handler.
  for (console_command& c : commands) {
    if (strcasecmp(c.name, name) == 0) {
      c.handler = handler;
      return;
    }
  }
  console_command entry{};
  strcpy_capped(entry.name, name, sizeof(entry.name));
  entry.handler = handler;
  commands.push_back(entry);
  if (commands_registered) sort_commands();
}

// Returns 1 when an alias or a handler took the line, 0 when it was sent as chat or held nothing
// to run. The text must be writable, and a line without the leading command character goes through
// the same look-up.
int run_console_command(char* text, int length) {
  if (!text || length <= 0) return 0;
  char* command = text;
  int remaining = length;
  if (is_command_char(text[0])) {
    // A translated command character becomes '#', so the line passed to send_chat_line below
    // carries the standard one.
    text[0] = '#';
    ++command;
    --remaining;
  }
  while (remaining > 0 && isspace(static_cast<unsigned char>(*command))) {
    ++command;
    --remaining;
  }
  if (remaining <= 0 || *command == '\0' || (remaining == 1 && command[0] == '@')) return 0;

  if (isdigit(static_cast<unsigned char>(command[0])) && expand_alias_line(command, remaining) >= 0) return 1;

  for (const console_command& c : commands) {
    const int name_length = static_cast<int>(strlen(c.name));
    if (name_length == 0 || name_length > remaining || strncasecmp(command, c.name, name_length) != 0) continue;
    // The name must end at a blank or at the end of the line. For "#help me" the entry "help"
    // matches and its handler gets " me" with length 3; "#helper" does not match it.
    const unsigned char after = name_length < remaining ? static_cast<unsigned char>(command[name_length]) : '\0';
    if (after != '\0' && !isspace(after)) continue;
    // The first entry that matches decides.
    if (c.handler && c.handler(command + name_length, remaining - name_length)) return 1;
    break;
  }
  // Reached when no entry matched, or the matching one had no handler or returned 0. The whole
  // line goes out, including the '#' that command has stepped past.
  send_chat_line(text, length);
  return 0;
}

void command_cleanup() {
  commands.clear();
  commands.shrink_to_fit();
  commands_registered = false;
  completion_names.clear();
  completion_names.shrink_to_fit();
  completion_name_index.clear();
  free_command_help();
}

int console_command_count() { return static_cast<int>(commands.size()); }

const console_command* console_command_at(int index) {
  return index >= 0 && index < static_cast<int>(commands.size()) ? &commands[index] : nullptr;
}

// ---- completion ----

void add_completion_name(const char* name) {
  if (!name || !*name) return;
  std::array<char, COMPLETION_NAME_SIZE> entry{};
  strcpy_capped(entry.data(), name, entry.size());
  std::string key(entry.data());
  for (char& c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // The key is the lower-cased name, so "BOB" after "Bob" is dropped and completion keeps offering
  // "Bob".
  if (!completion_name_index.insert(std::move(key)).second) return;
  if (completion_names.empty()) completion_names.reserve(20);
  completion_names.push_back(entry);
}

const char* find_completion(const char* line, int cursor, int* kind) {
  if (kind) *kind = COMPLETE_NOTHING;
  if (!line || !*line) {
    end_completion();
    return nullptr;
  }
  cursor = std::clamp(cursor, 0, static_cast<int>(strlen(line)));
  if (!completion.active) {
    start_completion(line, cursor);
  } else {
    const char* part = line + part_start(line, cursor, completion.kind);
    // The run goes on while the line still begins with the typed prefix. With the names "Bob" and
    // "Bonnie", "/bo" becomes "/Bob"; the next press still searches for "bo" and gives "Bonnie",
    // then "Bob" again. Taking the prefix from the completed line would find only "Bob".
    if (*part && !begins_nocase(part, completion.prefix)) start_completion(line, cursor);
  }

  std::vector<const char*> found = matches_of(completion.kind, completion.prefix);
  if (kind) *kind = completion.kind;
  if (found.empty()) return nullptr;
  // The next match after the last one given; past the last, around to the first.
  int next = completion.last_match + 1;
  if (next >= static_cast<int>(found.size())) next = 0;
  completion.last_match = next;
  return found[next];
}

void tab_complete() {
  const char* line = input_text_line.text;
  if (!line) return;
  const int cursor = get_input_cursor();
  int kind = COMPLETE_NOTHING;
  const char* candidate = find_completion(line, cursor, &kind);
  if (!candidate) return;

  const int start = part_start(line, cursor, kind);
  if (cursor > start && cursor <= input_text_line.length) {
    // Cuts out the typed part before the candidate goes in; the extra byte moves the terminator
    // along. For "/bo" with the cursor at 3 and start 1, one byte moves, the length becomes 1, and
    // text after the cursor would be kept.
    memmove(input_text_line.text + start, input_text_line.text + cursor,
            static_cast<size_t>(input_text_line.length - cursor + 1));
    input_text_line.length = static_cast<uint16_t>(input_text_line.length - (cursor - start));
  }
  set_input_cursor(start);
  insert_into_input_line(candidate);
}

void end_completion() {
  completion.active = false;
  completion.prefix[0] = '\0';
  completion.last_match = -1;
}

// Gives the index of the last blank before end, not of the word itself, or -1 when there is none;
// callers add 1.
int word_start_before(const char* text, int end) {
  if (!text) return -1;
  for (int i = end - 1; i >= 0; --i)
    if (text[i] == ' ') return i;
  return -1;
}

// ---- history ----

void history_push(const char* text, int length) {
  if (!text || length < 0) return;
  history.emplace_back(text, static_cast<size_t>(length));
  // The next history_older then starts from the line just added.
  end_history_browsing();
}

// With three entries, successive calls give index 2, 1, 0 and then stay at 0. Only the first call
// saves the input line, since later ones would save a recalled entry.
const char* history_older() {
  if (history.empty()) return nullptr;
  if (history_position < 0) {
    history_position = static_cast<int>(history.size()) - 1;
    strcpy_capped(history_saved_input, input_text_line.text ? input_text_line.text : "", sizeof(history_saved_input));
  } else if (history_position > 0) {
    --history_position;
  }
  return history[history_position].c_str();
}

const char* history_newer() {
  if (history_position < 0) return nullptr;
  // From the newest entry the step leads back to the saved input and ends browsing; further calls
  // return null.
  if (history_position < static_cast<int>(history.size()) - 1) return history[++history_position].c_str();
  history_position = -1;
  return history_saved_input;
}

void end_history_browsing() { history_position = -1; }

void history_destroy() {
  history.clear();
  history.shrink_to_fit();
  history_position = -1;
}

// ---- helpers of the handlers ----

int invasion_command_hidden(const char* name) {
  // Commands count as hidden only while invasion_commands_enabled is off; matches_of uses this to
  // leave them out of completion.
  if (!name || invasion_commands_enabled) return 0;
  static const char* const invasion_words[] = {"invasion_win", "iwin", "stop_invasion_seq", "istop"};
  for (const char* word : invasion_words)
    if (strcasecmp(name, word) == 0) return 1;
  return 0;
}

// Skips the rest of the current word and then the blanks: both "help me" and a handler's " me"
// lead to "me". Without an argument the result points at the terminator.
char* skip_to_argument(char* text) {
  if (!text) return text;
  while (*text && *text != ' ') ++text;
  while (*text == ' ') ++text;
  return text;
}
