// "ov.ini" and every other text that sets options. Values pass one parser, which refuses
// what it cannot read whole (unknown names, malformed or out-of-range numbers, texts longer
// than their buffer) with a logged message and leaves the option as it was; accepted values
// still go through the option's change handler. Main thread only.
#include "config/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/character_options.h"
#include "config/option_handlers.h"
#include "config/options.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "engine/logging.h"
#include "gfx/video_options.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"
#include "login/login.h"
#include "net/server_profiles.h"

int write_ini_on_exit = 1;
int use_json_user_files_v1 = 0;

namespace {

const char INI_FILE_NAME[] = "ov.ini";
const unsigned char UTF8_BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};
constexpr int CHOICE_VALUE_MAX = 255;

// A multi-select value read before its choices exist (fonts, server profiles).
struct pending_multi_select {
  int option_index;
  int choice_index;
  bool has_value;
  std::string value;
};

// Per run.
std::vector<pending_multi_select> pending_multi_selects;
int pending_resolved = 0;
int ini_reading = 0;
int ini_loaded = 0;
int json_decided = 0;
int character_options_loaded = 0;
int autoset_def_server_index = 0;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool rest_is_blank(const char* p) {
  while (is_blank(*p)) ++p;
  return *p == '\0';
}

// A whole integer: digits with an optional sign, then nothing but blanks, within int range.
bool parse_int_value(const char* text, int* out) {
  errno = 0;
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (end == text || !rest_is_blank(end) || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int>(value);
  return true;
}

bool parse_float_value(const char* text, float* out) {
  errno = 0;
  char* end = nullptr;
  float value = strtof(text, &end);
  if (end == text || !rest_is_blank(end) || errno == ERANGE || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool is_secret_option(const option_record* option) {
  return option->type == OPT_STRING_SECRET || strcmp(option->name, "password") == 0;
}

// Finds the value of an option line in place and terminates it; null when there is none.
char* cut_value(char* p, const option_record* option) {
  while (is_blank(*p) || *p == '=') ++p;
  if (*p == '\0' || *p == '\n' || *p == '\r') return nullptr;
  if (*p == '"') {
    char* value = p + 1;
    char* end = strpbrk(value, "\"\r\n");
    if (end && *end != '"') {
      char message[200];
      snprintf_capped(message, sizeof(message), "Reached newline without an ending \" in %s", option->name);
      add_coloured_text_line(7, 3, message, -1);
    }
    if (end) *end = '\0';
    return value;
  }
  char* end = p + strcspn(p, "\r\n");
  while (end > p && is_blank(end[-1])) --end;
  *end = '\0';
  return p;
}

// The value readers below hand a value they can read whole to the option's change handler.
// One they cannot (not a number, out of range, too long for its buffer) is refused with a
// logged message and leaves the option as it was; the line still counts as taken.
void apply_flag_value(option_record* option, const char* value) {
  int* flag = static_cast<int*>(option->var);
  int n;
  if (value[0] == '!') {
    n = !*flag;
  } else if (!parse_int_value(value, &n)) {
    LOG_ERROR("Invalid value '%s' for var '%s'", value, option->name);
    return;
  }
  if (*flag != (n > 0)) call_flag_handler(option);
  option->initial_value = static_cast<float>(n);
}

void apply_text_value(option_record* option, const char* value) {
  size_t length = strlen(value);
  if (length >= static_cast<size_t>(option->max_len)) {
    // The value itself stays out of the log: it may be a password.
    LOG_ERROR("Value for var '%s' is too long (%zu characters, at most %d)", option->name, length,
              option->max_len - 1);
    return;
  }
  call_text_handler(option, value);
}

void apply_int_value(option_record* option, const char* value) {
  int n;
  if (!parse_int_value(value, &n)) {
    LOG_ERROR("Invalid value '%s' for var '%s'", value, option->name);
    return;
  }
  // The limits of an option with limit functions depend on the GL driver, which its handler
  // asks itself once it is known.
  if (option->type != OPT_INT_RANGE_FN && (n < option->int_min || n > option->int_max)) {
    LOG_ERROR("Value %d for var '%s' is outside %d..%d", n, option->name, option->int_min, option->int_max);
    return;
  }
  call_int_handler(option, n);
  option->initial_value = static_cast<float>(n);
}

void apply_float_value(option_record* option, const char* value) {
  float f;
  if (!parse_float_value(value, &f)) {
    LOG_ERROR("Invalid value '%s' for var '%s'", value, option->name);
    return;
  }
  if (option->type == OPT_FLOAT && (f < option->min || f > option->max)) {
    LOG_ERROR("Value %g for var '%s' is outside %g..%g", static_cast<double>(f), option->name,
              static_cast<double>(option->min), static_cast<double>(option->max));
    return;
  }
  call_float_handler(option, f);
  option->initial_value = f;
}

void take_choice(option_record* option, int index) {
  call_int_handler(option, index);
  option->initial_value = static_cast<float>(index);
}

// The choice a pending or read value names: the index when its choice carries that value
// text (or, without a text, when it exists), else the choice found by the text; -1 if none.
int resolve_choice(const option_record* option, int index, bool has_value, const char* value) {
  bool index_exists = index >= 0 && static_cast<uint64_t>(index) < option->choice_count;
  if (!has_value) return index_exists ? index : -1;
  if (index_exists && option->choices[index].value && strcmp(option->choices[index].value, value) == 0) return index;
  return find_choice_by_value(option, value);
}

void report_missing_choice(const option_record* option, int index, bool has_value, const char* value) {
  if (has_value)
    LOG_ERROR("Failed to find value '%s' in multiselect option '%s'", value, option->name);
  else
    LOG_ERROR("Failed to find index %d in multiselect option '%s'", index, option->name);
}

void change_autoset_def_server_index(int* var, int value) {
  if (value < 0) return;
  *var = value;
  save_default_server_id(value);
}

void register_default_server_option() {
  if (find_option_index("autoset_def_server_index", INI_FILE_VAR) >= 0) return;
  register_option(OPT_MULTI, "autoset_def_server_index", "adefsrvi", &autoset_def_server_index,
                  change_autoset_def_server_index, "Default Server ID",
                  static_cast<float>(get_default_server_index()),
                  "Set the default server ID when starting the client; stored in a file of the users top level "
                  "config folder and shared across all configurations.  If not set the main server ID is used.  "
                  "Command line options will overide these values.",
                  4, static_cast<const char*>(nullptr));
  add_server_choices("autoset_def_server_index");
}

void log_open_failure(const char* name) {
  LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, name, strerror(errno));
}

bool config_path(char* out, size_t size, const char* name) {
  int n = snprintf(out, size, "%s%s", server_config_dir(), name);
  return n > 0 && static_cast<size_t>(n) < size;
}

// Editors on some systems start a text file with the UTF-8 byte-order mark; it is no part of
// the first line. True when one was skipped; otherwise the stream is back at its start.
bool skip_byte_order_mark(FILE* in) {
  unsigned char head[3];
  if (fread(head, 1, 3, in) == 3 && memcmp(head, UTF8_BYTE_ORDER_MARK, 3) == 0) return true;
  rewind(in);
  return false;
}

// The old lines of "ov.ini" (per-server copy first, else the shipped default), without their
// line ends and without a leading byte-order mark, which *bom tells. False when a file exists
// but cannot be read: rewriting then would lose it.
bool read_old_ini_lines(std::vector<std::string>* lines, bool* bom) {
  *bom = false;
  char path[PATH_BUFFER_SIZE];
  if (!config_path(path, sizeof(path), INI_FILE_NAME)) return false;
  FILE* in = fopen(path, "r");
  if (!in && errno == ENOENT) in = fopen(INI_FILE_NAME, "r");
  if (!in) {
    // Logging may change errno; the decision uses the open's own.
    bool missing = errno == ENOENT;
    log_open_failure(INI_FILE_NAME);
    return missing;
  }
  *bom = skip_byte_order_mark(in);
  std::string line;
  int c;
  while ((c = fgetc(in)) != EOF) {
    if (c == '\n') {
      lines->push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) lines->push_back(line);
  bool failed = ferror(in) != 0;
  fclose(in);
  if (failed) {
    LOG_ERROR("%s: Failed reading \"%s\"; it stays as it is", error_str, INI_FILE_NAME);
    lines->clear();
  }
  return !failed;
}

// Whole lines, NUL bytes and all: a foreign line is kept exactly as it was.
bool write_text_line(FILE* out, const std::string& line) {
  return fwrite(line.data(), 1, line.size(), out) == line.size() && fputc('\n', out) != EOF;
}

}  // namespace

int apply_option_line(const char* line, int lookup_kind) {
  int index = find_option_index(line, lookup_kind);
  if (index < 0) {
    // Only the name: the rest of an unknown line may be a mistyped password.
    LOG_WARNING("Can't find var '%.*s', type %d", static_cast<int>(strcspn(line, OPTION_NAME_ENDS)), line,
                lookup_kind);
    return -1;
  }
  option_record* option = option_table[index];
  option->set_from_text = 1;
  const size_t name_length = lookup_kind == SHORT_NAME_VAR ? option->short_name_len : option->name_len;
  const char* after_name = line + name_length;
  while (is_blank(*after_name) || *after_name == '=') ++after_name;
  if (*after_name == '\0' || *after_name == '\n' || *after_name == '\r') return -1;
  // From here the line names an option and carries a value: it is taken even when the value
  // is refused, so a mistyped "%" line never goes out to the server as chat.
  size_t length = strlen(line);
  if (length >= static_cast<size_t>(OPTION_LINE_SIZE)) {
    LOG_ERROR("Line for var '%s' is too long (%zu characters, at most %d)", option->name, length,
              OPTION_LINE_SIZE - 1);
    return 1;
  }
  char text[OPTION_LINE_SIZE];
  memcpy(text, line, length + 1);
  char* value = cut_value(text + name_length, option);
  if (!value) return -1;

  if (lookup_kind == INI_FILE_VAR) option->saved = 1;
  if (lookup_kind == IN_GAME_VAR) option->saved = 0;

  switch (option->type) {
    case OPT_MULTI:
    case OPT_MULTI_ROW:
      return set_multi_option_from_text(value, index);
    case OPT_BOOL_HIDDEN:
      option->saved = 0;
      [[fallthrough]];
    case OPT_BOOL:
      apply_flag_value(option, value);
      return 1;
    case OPT_STRING_HIDDEN:
      option->saved = 0;
      [[fallthrough]];
    case OPT_STRING:
    case OPT_STRING_SECRET:
      apply_text_value(option, value);
      return 1;
    case OPT_INT_HIDDEN:
      option->saved = 0;
      [[fallthrough]];
    case OPT_INT:
    case OPT_INT_RANGE_FN:
      apply_int_value(option, value);
      return 1;
    case OPT_FLOAT:
    case OPT_FLOAT_RANGE_FN:
      apply_float_value(option, value);
      return 1;
    default:
      return -1;
  }
}

int apply_typed_option_line(const char* line) { return apply_option_line(line, IN_GAME_VAR); }

int set_multi_option_from_text(const char* text, int option_index) {
  option_record* option = option_table[option_index];
  errno = 0;
  char* end = nullptr;
  long number = strtol(text, &end, 10);
  if (end == text || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) {
    LOG_ERROR("Invalid value '%s' for var '%s'", text, option->name);
    return -1;
  }
  int n = static_cast<int>(number);
  char value[CHOICE_VALUE_MAX + 1] = "";
  const char* p = end;
  while (is_blank(*p)) ++p;
  bool has_value = false;
  if (*p == '(') {
    size_t length = strcspn(p + 1, ")\r\n");
    if (length > CHOICE_VALUE_MAX) length = CHOICE_VALUE_MAX;
    memcpy(value, p + 1, length);
    value[length] = '\0';
    has_value = length > 0;
  }
  if (n < 0) {
    LOG_ERROR("Invalid value %d for '%s'", n, option->name);
    return -1;
  }
  int choice = resolve_choice(option, n, has_value, value);
  if (choice >= 0) {
    take_choice(option, choice);
    return 1;
  }
  if (pending_resolved) {
    report_missing_choice(option, n, has_value, value);
    return -1;
  }
  pending_multi_selects.push_back({option_index, n, has_value, value});
  return 1;
}

void resolve_pending_multi_selects() {
  for (const pending_multi_select& entry : pending_multi_selects) {
    if (entry.option_index >= option_count) continue;
    option_record* option = option_table[entry.option_index];
    int choice = resolve_choice(option, entry.choice_index, entry.has_value, entry.value.c_str());
    if (choice < 0) {
      report_missing_choice(option, entry.choice_index, entry.has_value, entry.value.c_str());
      continue;
    }
    take_choice(option, choice);
  }
  pending_multi_selects.clear();
  pending_multi_selects.shrink_to_fit();
  pending_resolved = 1;
}

int load_ini_options() {
  FILE* in = fopen_in_config_dir(INI_FILE_NAME, "r");
  if (!in) {
    log_open_failure(INI_FILE_NAME);
    return 0;
  }
  ini_reading = 1;
  ini_loaded = 0;
  skip_byte_order_mark(in);
  char line[OPTION_LINE_SIZE];
  int line_number = 0;
  // fgets writes the last byte only when it filled the buffer; the buffer's contents cannot
  // tell, since a stray NUL byte hides the line end from a search.
  constexpr size_t LAST = sizeof(line) - 1;
  for (line[LAST] = '\x01'; fgets(line, sizeof(line), in); line[LAST] = '\x01') {
    ++line_number;
    bool filled = line[LAST] == '\0' && line[LAST - 1] != '\n';
    int next = filled ? fgetc(in) : EOF;
    // A line of exactly 255 characters fills the buffer; its line end (LF or CR LF) comes next.
    if (next == '\r') next = fgetc(in);
    if (next == '\n') next = EOF;
    if (next != EOF) {
      // A cut line would apply half a value; the whole line is refused instead.
      LOG_ERROR("Line %d of \"%s\" is longer than %d characters; ignored", line_number, INI_FILE_NAME,
                OPTION_LINE_SIZE - 1);
      while (next != EOF && next != '\n') next = fgetc(in);
      continue;
    }
    // "#" followed by a blank starts no option name: a comment, kept but not applied.
    if (line[0] == '#' && !is_blank(line[1]) && line[1] != '\n' && line[1] != '\r' && line[1] != '\0')
      apply_option_line(line + 1, INI_FILE_VAR);
  }
  ini_reading = 0;
  ini_loaded = 1;
  apply_poor_man_settings(&poor_man);
  fclose(in);
  register_default_server_option();
  return 1;
}

int write_ini_option_line(FILE* file, int option_index) {
  option_record* option = option_table[option_index];
  option->saved = 1;
  switch (option->type) {
    case OPT_BOOL:
    case OPT_INT:
    case OPT_INT_RANGE_FN:
    case OPT_BOOL_HIDDEN:
    case OPT_INT_HIDDEN:
      return fprintf(file, "#%s= %d\n", option->name, *static_cast<int*>(option->var));
    case OPT_FLOAT:
    case OPT_FLOAT_RANGE_FN:
      return fprintf(file, "#%s= %g\n", option->name, static_cast<double>(*static_cast<float*>(option->var)));
    case OPT_STRING:
    case OPT_STRING_HIDDEN:
      if (is_secret_option(option)) return fprintf(file, "#%s= \"\"\n", option->name);
      return fprintf(file, "#%s= \"%s\"\n", option->name, static_cast<char*>(option->var));
    case OPT_MULTI:
    case OPT_MULTI_ROW: {
      int index = option_int_value(option);
      if (index >= 0 && static_cast<uint64_t>(index) < option->choice_count && option->choices[index].value)
        return fprintf(file, "#%s= %d(%s)\n", option->name, index, option->choices[index].value);
      return fprintf(file, "#%s= %d\n", option->name, index);
    }
    case OPT_STRING_SECRET:
      return fprintf(file, "#%s= \"\"\n", option->name);
    default:
      return 0;
  }
}

int rewrite_ini_file() {
  bool all_saved = true;
  for (int i = 0; i < option_count; ++i) all_saved = all_saved && option_table[i]->saved;
  if (all_saved) return 1;
  // An option registered twice is one line of the file.
  for (int i = 0; i < option_count; ++i) {
    if (option_table[i]->saved) continue;
    for (int j = 0; j < option_count; ++j)
      if (strcmp(option_table[j]->name, option_table[i]->name) == 0) option_table[j]->saved = 0;
  }

  std::vector<std::string> old_lines;
  bool bom = false;
  if (!read_old_ini_lines(&old_lines, &bom)) return 0;

  char path[PATH_BUFFER_SIZE];
  if (!config_path(path, sizeof(path), INI_FILE_NAME)) return 0;
  make_dir_chain(server_config_dir(), 0);

  std::vector<int> saved_before(static_cast<size_t>(option_count));
  for (int i = 0; i < option_count; ++i) saved_before[i] = option_table[i]->saved;
  std::vector<char> written(static_cast<size_t>(option_count), 0);
  auto write_lines = [&](FILE* out) {
    // The player's settings are for the owner alone, whatever mode the old file had.
    bool ok = fchmod(fileno(out), 0600) == 0;
    if (bom) ok = ok && fwrite(UTF8_BYTE_ORDER_MARK, 1, sizeof(UTF8_BYTE_ORDER_MARK), out) == 3;
    std::string previous;
    for (const std::string& line : old_lines) {
      if (!line.empty() && line[0] == '#') {
        int index = find_option_index(line.c_str() + 1, INI_FILE_VAR);
        if (index < 0) {
          ok = ok && write_text_line(out, line);
        } else {
          // Loading takes the last line of an option, so every line of it carries the same
          // value: a change written into the first alone would be undone at the next start.
          // A secret found in an old file is replaced, never carried over.
          if (saved_before[index] && !is_secret_option(option_table[index]))
            ok = ok && write_text_line(out, line);
          else
            ok = ok && write_ini_option_line(out, index) >= 0;
          written[index] = 1;
        }
        previous = line;
        continue;
      }
      if (line != previous) ok = ok && write_text_line(out, line);
      previous = line;
    }
    for (int i = 0; i < option_count; ++i) {
      int index = find_option_index(option_table[i]->name, INI_FILE_VAR);
      if (written[index] || saved_before[i]) continue;
      ok = ok && fputc('\n', out) != EOF && write_ini_option_line(out, i) >= 0;
      written[index] = 1;
    }
    return ok;
  };
  if (save_user_file_with(path, write_lines, 0600) != 0) {
    LOG_ERROR("%s \"%s\"", file_write_error_str, INI_FILE_NAME);
    for (int i = 0; i < option_count; ++i) option_table[i]->saved = saved_before[i];
    return 0;
  }
  for (int i = 0; i < option_count; ++i)
    if (written[find_option_index(option_table[i]->name, INI_FILE_VAR)]) option_table[i]->saved = 1;
  return 1;
}

int options_file_being_read() { return ini_reading; }
int options_file_loaded() { return ini_loaded; }

static void lower_case_login_name(char* out, size_t size) {
  strcpy_capped(out, username, size);
  for (char* p = out; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}

int json_user_files_in_use() {
  if (json_decided || use_json_user_files_v1) return use_json_user_files_v1;
  json_decided = 1;
  option_record* option = find_option("use_json_user_files_v1", INI_FILE_VAR);
  if (!option) return 0;
  if (option->set_from_text) return use_json_user_files_v1;
  char login[sizeof(username)];
  lower_case_login_name(login, sizeof(login));
  char dat_path[256], json_path[256];
  snprintf(dat_path, sizeof(dat_path), "%scounters_%s.dat", server_config_dir(), login);
  snprintf(json_path, sizeof(json_path), "%scounters_%s.json", server_config_dir(), login);
  struct stat dat, json;
  if (stat(dat_path, &dat) != 0 || (stat(json_path, &json) == 0 && json.st_mtime >= dat.st_mtime))
    use_json_user_files_v1 = 1;
  option->saved = 0;
  return use_json_user_files_v1;
}

void force_json_user_files() {
  if (use_json_user_files_v1 || !options_logged_in() || json_user_files_refused()) return;
  option_record* option = find_option("use_json_user_files_v1", INI_FILE_VAR);
  if (!option) return;
  LOG_INFO("Forcing JSON files");
  option->saved = 0;
  call_flag_handler(option);
}

void load_character_options_json() {
  if (!json_user_files_in_use() || !options_logged_in() || character_options_loaded) return;
  char login[sizeof(username)];
  lower_case_login_name(login, sizeof(login));
  char path[128];
  int n = snprintf(path, sizeof(path), "%scharacter_options_%s.json", server_config_dir(), login);
  if (n < 0 || n >= static_cast<int>(sizeof(path))) {
    LOG_ERROR("Path of the character options of '%s' is too long", login);
    return;
  }
  char_options_set_path(path);
  char_options_load();
  character_options_loaded = 1;
  bool user_defined_video_mode = false;
  for (int i = 0; i < option_count; ++i) {
    option_record* option = option_table[i];
    if (!char_options_has(option->name)) continue;
    int kept_saved = option->saved;
    option->per_character = 1;
    switch (option->type) {
      case OPT_BOOL: {
        int* flag = static_cast<int*>(option->var);
        int wanted = char_options_read_bool(option->name, *flag);
        if (*flag != wanted) {
          *flag = !wanted;
          call_flag_handler(option);
        }
        break;
      }
      case OPT_FLOAT:
        set_float_option_by_name(option->name, char_options_read_float(option->name, option_float_value(option)));
        break;
      case OPT_INT:
      case OPT_INT_RANGE_FN:
        set_int_option_by_name(option->name, char_options_read_int(option->name, option_int_value(option)));
        break;
      case OPT_MULTI:
      case OPT_MULTI_ROW:
        call_int_handler(option, char_options_read_int(option->name, option_int_value(option)));
        if (option->var == &video_mode && video_mode == 0) user_defined_video_mode = true;
        break;
      default:
        break;
    }
    option->saved = kept_saved;
  }
  // A user-defined mode takes its size from video_width and video_height, which the loop may
  // just have set: applying the mode makes that size take effect.
  if (user_defined_video_mode) apply_video_mode(video_mode, full_screen);
}

// 1 when the store holds this option's value as it is now.
static int store_holds_value(const option_record* option) {
  if (!char_options_has(option->name)) return 0;
  switch (option->type) {
    case OPT_BOOL:
      return char_options_read_bool(option->name, 0) == (option_int_value(option) != 0);
    case OPT_FLOAT:
      return char_options_read_float(option->name, 0.0f) == option_float_value(option);
    default:
      return char_options_read_int(option->name, 0) == option_int_value(option);
  }
}

void store_character_options_json() {
  if (!json_user_files_in_use() || !options_logged_in()) return;
  for (int i = 0; i < option_count; ++i) {
    option_record* option = option_table[i];
    if (!option->per_character) {
      if (char_options_has(option->name)) char_options_erase(option->name);
      continue;
    }
    switch (option->type) {
      case OPT_BOOL:
      case OPT_FLOAT:
      case OPT_INT:
      case OPT_MULTI:
      case OPT_MULTI_ROW:
      case OPT_INT_RANGE_FN:
        break;
      default:
        continue;
    }
    if (store_holds_value(option)) continue;
    if (option->type == OPT_BOOL)
      char_options_write_bool(option->name, option_int_value(option));
    else if (option->type == OPT_FLOAT)
      char_options_write_float(option->name, option_float_value(option));
    else
      char_options_write_int(option->name, option_int_value(option));
  }
  char_options_save();
}

void reset_ini_file_for_tests() {
  pending_multi_selects.clear();
  pending_resolved = 0;
  ini_reading = 0;
  ini_loaded = 0;
  json_decided = 0;
  character_options_loaded = 0;
  character_options_store.reset();
}
