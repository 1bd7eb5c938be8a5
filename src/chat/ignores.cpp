// Ignore lists; see the header.
#include "chat/ignores.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "chat/command_table.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"

int use_global_ignores = 1;
int save_ignores = 1;

char last_pm_partner[LAST_PM_PARTNER_SIZE] = "";
int ignored_count = 0;

namespace {

constexpr const char* LOCAL_IGNORES_FILE = "local_ignores.txt";
constexpr const char* GLOBAL_IGNORES_FILE = "global_ignores.txt";
// The game's own account speaks for the server; ignoring it would hide what the game says.
constexpr const char* NEVER_IGNORED_NAME = "Orvane";
// The longest name taken from a line, and the longest name the commands accept.
constexpr int SCREEN_NAME_MAX = 15;
constexpr int COMMAND_NAME_MIN = 3;
constexpr int MESSAGE_COLOUR_OK = 3;
constexpr int MESSAGE_COLOUR_REFUSED = 0;
constexpr int LIST_COLOUR = 6;
constexpr int SERVER_CHANNEL = 3;
// The colour byte of a local line that reports another player's action, "(*) Name ...".
constexpr unsigned char ACTION_COLOUR_BYTE = 133;
constexpr const char* ACTION_MARKER = "(*)";

struct ignore_slot {
  char name[IGNORE_NAME_SIZE];
  unsigned char used;
  unsigned char length;  // of name
};

// Per run: filled at start-up, changed by the commands. Every chat line is looked up, so the
// walks stop at ignore_end, one past the highest slot in use, rather than at the table's end.
ignore_slot ignore_list[MAX_IGNORES];
int ignore_end = 0;

void shrink_ignore_end() {
  while (ignore_end > 0 && !ignore_list[ignore_end - 1].used) --ignore_end;
}

// The slot holding the name in any case, or null. Names of another length or first letter
// are passed over before the full comparison.
ignore_slot* find_listed(const char* name) {
  const size_t length = strlen(name);
  const int first = tolower(static_cast<unsigned char>(name[0]));
  for (int i = 0; i < ignore_end; ++i) {
    ignore_slot& slot = ignore_list[i];
    if (slot.used && slot.length == length && tolower(static_cast<unsigned char>(slot.name[0])) == first &&
        strcasecmp(slot.name, name) == 0)
      return &slot;
  }
  return nullptr;
}

void log_save_failure() { LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, LOCAL_IGNORES_FILE, strerror(errno)); }

void append_local_ignore(const char* name) {
  char path[PATH_BUFFER_SIZE];
  const std::string line = std::string(name) + "\n";
  if (!config_dir_save_path(LOCAL_IGNORES_FILE, path) || append_user_file(path, line.data(), line.size()) != 0)
    log_save_failure();
}

void rewrite_local_ignores() {
  char path[PATH_BUFFER_SIZE];
  std::string content;
  for (const ignore_slot& slot : ignore_list)
    if (slot.used) content += std::string(slot.name) + "\n";
  if (!config_dir_save_path(LOCAL_IGNORES_FILE, path) || save_user_file(path, content.data(), content.size()) != 0)
    log_save_failure();
}

// The name from start up to a stop byte, at most 15 characters, never past length.
enum name_stop : unsigned {
  STOP_BLANK = 1,
  STOP_COLON = 2,
  STOP_COLOUR = 4,
  STOP_DASH = 8,
  STOP_BRACKET = 16,
  STOP_WHITE_SPACE = 32,
};
// A name taken from a line: at most SCREEN_NAME_MAX bytes, kept on the stack since every
// chat line has one.
struct screen_name {
  char text[SCREEN_NAME_MAX + 1] = "";
  int length = 0;
  bool operator==(const char* other) const { return strcmp(text, other) == 0; }
};

screen_name take_name(const char* text, int length, int start, unsigned stops) {
  screen_name name;
  for (int i = start; i >= 0 && i < length && name.length < SCREEN_NAME_MAX; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\0' || ((stops & STOP_BLANK) && c == ' ') || ((stops & STOP_COLON) && c == ':') ||
        ((stops & STOP_COLOUR) && is_text_colour_code(c)) || ((stops & STOP_DASH) && c == '-') ||
        ((stops & STOP_BRACKET) && c == ']') || ((stops & STOP_WHITE_SPACE) && isspace(c)))
      break;
    name.text[name.length++] = static_cast<char>(c);
  }
  name.text[name.length] = '\0';
  return name;
}

// 1 when the text after the leading colour bytes begins with the localised prefix (any case).
bool begins_with_prefix(const char* text, int length, int lead, const char* prefix) {
  const size_t n = strlen(prefix);
  return n > 0 && lead + static_cast<int>(n) <= length && strncasecmp(text + lead, prefix, n) == 0;
}

// A prefixed line's sender starts this far into the text: one colour byte, the prefix and
// the gap after it.
int after_prefix(const char* prefix, int gap) { return static_cast<int>(strlen(prefix)) + gap; }

void add_console_line(int colour, const char* text) { add_coloured_text_line(colour, SERVER_CHANNEL, text, -1); }

// The name argument of "ignore" and "unignore"; "" after printing the refusal when it is
// too long or too short.
std::string command_name(const char* text, int length, const char* refused_outcome) {
  int start = 0;
  while (start < length && text[start] == ' ') ++start;
  int end = start;
  while (end < length && text[end] != '\0' && text[end] != ' ') ++end;
  const int size = end - start;
  const bool more_after = end < length && text[end] != '\0';
  const char* reason = nullptr;
  if (size > SCREEN_NAME_MAX || (size == SCREEN_NAME_MAX && more_after))
    reason = ignore_toolong_str;
  else if (size < COMMAND_NAME_MIN)
    reason = ignore_tooshort_str;
  if (reason) {
    char line[256];
    snprintf_capped(line, sizeof(line), "%s %s", reason, refused_outcome);
    add_console_line(MESSAGE_COLOUR_REFUSED, line);
    return "";
  }
  return std::string(text + start, static_cast<size_t>(size));
}

}  // namespace

void read_ignore_files() {
  for (ignore_slot& slot : ignore_list) slot.used = 0;
  ignore_end = 0;
  ignored_count = 0;
  load_ignores_list(LOCAL_IGNORES_FILE);
  if (use_global_ignores) load_ignores_list(GLOBAL_IGNORES_FILE);
}

void load_ignores_list(const char* name) {
  // The local list is the player's own and lives only in the configuration folder; the
  // global list may also come with the data.
  const bool local = strcmp(name, LOCAL_IGNORES_FILE) == 0;
  FILE* file = local ? fopen_config_dir_only(name, "rb") : fopen_in_config_dir(name, "rb");
  if (!file) return;
  std::string content;
  const int read = read_stream_whole(file, &content);
  fclose(file);
  if (read < 0) LOG_ERROR("%s() read failed for file [%s]\n", "load_ignores_list", name);
  if (read <= 0) return;
  // A name counts once its line has ended: a last line without a line end is not taken.
  std::string line;
  for (char c : content) {
    if (c != '\r' && c != '\n') {
      if (static_cast<int>(line.size()) < IGNORE_LINE_MAX) line += c;
      continue;
    }
    if (!line.empty() && ignore_add_name(line.c_str(), 0) == -2) break;
    line.clear();
  }
}

int ignore_add_name(const char* name, int save) {
  if (!name || strcasecmp(name, NEVER_IGNORED_NAME) == 0 || find_listed(name)) return -1;
  int free_index = 0;
  while (free_index < ignore_end && ignore_list[free_index].used) ++free_index;
  if (free_index == MAX_IGNORES) return -2;
  ignore_slot& slot = ignore_list[free_index];
  strcpy_capped(slot.name, name, sizeof(slot.name));
  slot.length = static_cast<unsigned char>(strlen(slot.name));
  if (save) append_local_ignore(name);
  slot.used = 1;
  ignore_end = std::max(ignore_end, free_index + 1);
  ++ignored_count;
  return 1;
}

int ignore_remove_name(const char* name) {
  ignore_slot* slot = name ? find_listed(name) : nullptr;
  if (!slot) return -1;
  slot->used = 0;
  shrink_ignore_end();
  --ignored_count;
  rewrite_local_ignores();
  return 1;
}

int ignore_is_listed(const char* name) {
  // Every chat line asks, and most players ignore nobody: the empty list is not walked.
  if (!name || ignored_count == 0) return 0;
  return find_listed(name) ? 1 : 0;
}

int name_chars_valid(const char* text) {
  // ASCII letters, digits and '_' only, whatever the locale says of other bytes.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
    const unsigned char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return 0;
  }
  return 1;
}

int ignore_screen_line(const char* text, int length, int channel) {
  if (!text || length <= 0 || channel == 8) return 0;
  int lead = 0;
  while (lead < length && is_text_colour_code(static_cast<unsigned char>(text[lead]))) ++lead;

  screen_name name;
  bool own_rule = true;
  switch (channel) {
    case 0:
      name = take_name(text, length, lead, STOP_BLANK | STOP_COLON | STOP_COLOUR);
      if (!name_chars_valid(name.text) && static_cast<unsigned char>(text[0]) == ACTION_COLOUR_BYTE &&
          name == ACTION_MARKER) {
        int start = lead + static_cast<int>(strlen(ACTION_MARKER));
        while (start < length && isspace(static_cast<unsigned char>(text[start]))) ++start;
        name = take_name(text, length, start, STOP_WHITE_SPACE);
      }
      break;
    case 1:
      name = take_name(text, length, after_prefix(pm_from_str, 2), STOP_BLANK | STOP_COLON);
      break;
    case 2:
      if (begins_with_prefix(text, length, lead, gm_from_str))
        name = take_name(text, length, after_prefix(gm_from_str, 2), STOP_BLANK | STOP_COLON);
      else if (begins_with_prefix(text, length, lead, ig_from_str))
        name = take_name(text, length, after_prefix(ig_from_str, 1), STOP_BLANK | STOP_DASH | STOP_COLON);
      else
        own_rule = false;
      break;
    case 4:
      if (begins_with_prefix(text, length, lead, mc_from_str))
        name = take_name(text, length, after_prefix(mc_from_str, 2), STOP_BLANK | STOP_COLON);
      else
        own_rule = false;
      break;
    case 5:
    case 6:
    case 7:
      name = take_name(text, length, lead < length && text[lead] == '[' ? lead + 1 : lead,
                       STOP_BLANK | STOP_COLON | STOP_BRACKET);
      break;
    default:
      own_rule = false;
      break;
  }
  if (own_rule && name.length > 0 && name_chars_valid(name.text))
    add_completion_name(name.text);
  else
    name = take_name(text, length, lead, STOP_BLANK | STOP_COLON | STOP_COLOUR);

  if (ignore_is_listed(name.text)) return 1;
  if (channel == 1) strcpy_capped(last_pm_partner, name.text, sizeof(last_pm_partner));
  return 0;
}

int console_list_ignores(char*, int) {
  if (ignored_count == 0) {
    add_console_line(LIST_COLOUR, ignore_none_str);
    return 1;
  }
  std::string text = std::string(ignore_cur_str) + ":\n";
  for (const ignore_slot& slot : ignore_list) {
    if (!slot.used) continue;
    text += slot.name;
    text += ", ";
  }
  text.resize(text.size() - 2);
  add_console_line(LIST_COLOUR, text.c_str());
  return 1;
}

int console_ignore(char* text, int length) {
  const std::string name = command_name(text, length, noadd_str);
  if (name.empty()) return 1;
  char line[256];
  switch (ignore_add_name(name.c_str(), save_ignores)) {
    case 1:
      snprintf_capped(line, sizeof(line), ignore_add_str, name.c_str());
      add_console_line(MESSAGE_COLOUR_OK, line);
      break;
    case -1:
      snprintf_capped(line, sizeof(line), ignore_already_str, name.c_str());
      add_console_line(MESSAGE_COLOUR_REFUSED, line);
      break;
    default:
      add_console_line(MESSAGE_COLOUR_REFUSED, full_str);
      break;
  }
  return 1;
}

int console_unignore(char* text, int length) {
  const std::string name = command_name(text, length, ignore_norem_str);
  if (name.empty()) return 1;
  char line[256];
  const bool removed = ignore_remove_name(name.c_str()) == 1;
  snprintf_capped(line, sizeof(line), removed ? ignore_rem_str : ignore_not_str, name.c_str());
  add_console_line(removed ? MESSAGE_COLOUR_OK : MESSAGE_COLOUR_REFUSED, line);
  return 1;
}
