// Text aliases; see the header.
#include "chat/aliases.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "chat/input_line.h"
#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/file_helpers.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "io/user_file_save.h"

namespace {

constexpr const char* ALIAS_FILE = "alias.ini";
constexpr int SERVER_CHANNEL = 3;
constexpr int MESSAGE_COLOUR = 1;
constexpr int TOO_LARGE_COLOUR = 0;
constexpr int LIST_HEADER_COLOUR = 3;
constexpr int RECURSION_COLOUR = 7;
// A listed alias line is cut here, "#nn " included.
constexpr int LIST_LINE_MAX = 133;
// The expansion's buffer grows in steps of this many bytes.
constexpr size_t EXPANSION_STEP = 128;
// More parameters than a typed line can hold.
constexpr int MAX_ALIAS_PARAMS = 512;

struct text_alias {
  bool bound;
  std::string text;  // any bytes, not terminated
};

// Per run: read at start-up, changed by the commands.
text_alias aliases[MAX_ALIASES];

// Set only while one expansion, and the line it produced, is processed; an alias met again
// inside it is refused.
bool expanding = false;
// The aliases the running expansion has passed through. They are cleared when the next expansion
// starts, not when this one ends, so they mean nothing while expanding is false.
bool expansion_marks[MAX_ALIASES];

bool valid_index(int index) { return index >= 0 && index < MAX_ALIASES; }

void console_line(int colour, const char* text) { add_coloured_text_line(colour, SERVER_CHANNEL, text, -1); }

// Keeps each alias on one line of the file: a backslash is doubled and a byte outside 32 to 127
// becomes three octal digits, a line feed for instance \012. store_alias_from_file reverses both.
std::string escaped_text(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c > 127) {
      char octal[8];
      snprintf_capped(octal, sizeof(octal), "\\%03o", c);
      out += octal;
    } else {
      out += ch;
    }
  }
  return out;
}

// Rewrites the whole file from the table in index order, one line per bound alias. A failed save
// is only logged, and the aliases in memory stay as they are.
void write_alias_ini() {
  char path[PATH_BUFFER_SIZE];
  std::string content;
  for (int i = 0; i < MAX_ALIASES; ++i)
    if (aliases[i].bound) content += std::to_string(i) + " " + escaped_text(aliases[i].text) + "\n";
  if (!config_dir_save_path(ALIAS_FILE, path) || save_user_file(path, content.data(), content.size()) != 0)
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, ALIAS_FILE, strerror(errno));
}

bool is_param_separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The parameters as words: blanks, tabs and line feeds separate them, a double-quoted part
// keeps its blanks, and the quotes themselves go.
int split_alias_params(const char* text, int length, std::vector<std::string>* out) {
  out->clear();
  int i = 0;
  while (i < length && static_cast<int>(out->size()) < MAX_ALIAS_PARAMS) {
    while (i < length && is_param_separator(text[i])) ++i;
    if (i >= length) break;
    std::string word;
    bool quoted = false;
    // Quotes only switch the mode, wherever they stand: a "b c" d gives the words a, b c and d,
    // and "" gives an empty word. A quote that is never closed takes everything up to the end.
    for (; i < length && (quoted || !is_param_separator(text[i])); ++i) {
      if (text[i] == '"')
        quoted = !quoted;
      else
        word += text[i];
    }
    out->push_back(word);
  }
  return static_cast<int>(out->size());
}

int bind_action(int index, const char* rest, int length) { return bind_alias(index, rest, length); }
int unbind_action(int index, const char*, int) { return unbind_alias(index); }
int expand_action(int index, const char* rest, int length) { return expand_alias(index, rest, length); }

// Ends an expansion that was refused: nothing is sent.
int refuse_expansion(const char* message) {
  console_line(MESSAGE_COLOUR, message);
  // Without this the next typed alias would be taken for a nested one and checked against old
  // marks.
  expanding = false;
  return 0;
}

}  // namespace

void load_alias_ini() {
  ENTER_DEBUG_MARK("init text aliases");
  // Emptied before the file is opened, so a missing file leaves no alias bound.
  for (text_alias& alias : aliases) alias = text_alias{};
  LOG_DEBUG("Loading aliases");
  FILE* file = fopen_in_config_dir(ALIAS_FILE, "r");
  if (!file) {
    LOG_DEBUG("%s: %s \"%s\": %s\n", error_str, file_str, ALIAS_FILE, strerror(errno));
    LEAVE_DEBUG_MARK("init text aliases");
    return;
  }
  std::string content;
  const int read = read_stream_whole(file, &content);
  fclose(file);
  if (read < 0) LOG_ERROR("%s: %s \"%s\"\n", error_str, file_str, ALIAS_FILE);
  // Lines are taken whole: a bound text of 128 bytes that all need escapes is over 500
  // characters long in the file.
  size_t start = 0;
  while (read > 0 && start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    const size_t cut = line.find_first_of("\r\n");
    if (cut != std::string::npos) line.resize(cut);
    // A blank line binds nothing (as a command it would address alias 0).
    if (line.empty()) continue;
    LOG_DEBUG("Line %s", line.c_str());
    // One bad line ends the load: aliases from the lines before it stay bound, those after it are
    // not read.
    if (parse_alias_command(line.data(), static_cast<int>(line.size()), store_alias_from_file) < 0) {
      LOG_ERROR("%s: %s \"%s\"\n", error_str, "Invalid line read in file ", ALIAS_FILE);
      break;
    }
    LOG_DEBUG("Loaded alias from %s", line.c_str());
  }
  LEAVE_DEBUG_MARK("init text aliases");
}

// Splits a line into index and text and returns what the action returns, or -1 when the line does
// not parse. "12 hello" calls the action with 12, "hello" and length 5. An empty line or one that
// starts with a blank has index 0; a third digit, or another character directly after the number,
// is refused.
int parse_alias_command(const char* text, int length, alias_action action) {
  if (!text || length < 0 || !action) return -1;
  int pos = 0, index = 0;
  while (pos < length && isdigit(static_cast<unsigned char>(text[pos]))) {
    if (pos == 2) return -1;
    index = index * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos < length && text[pos] != '\0' && !isspace(static_cast<unsigned char>(text[pos]))) return -1;
  // A zero byte ends the line early: the action gets an empty text, whatever length was still
  // counted.
  if (pos < length && text[pos] == '\0') return action(index, text + pos, 0);
  if (pos < length) ++pos;
  while (pos < length && isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  return action(index, text + pos, length - pos);
}

int bind_alias(int index, const char* text, int length) {
  if (!valid_index(index) || length < 0) return -1;
  char line[256];
  // Refused before the table is touched, so an earlier text under this index survives.
  if (length > ALIAS_TEXT_MAX) {
    snprintf_capped(line, sizeof(line), "Alias %d too large (%d exceeds max len of %d).", index, length, ALIAS_TEXT_MAX);
    console_line(TOO_LARGE_COLOUR, line);
    return -1;
  }
  const bool rebound = aliases[index].bound;
  aliases[index].bound = true;
  aliases[index].text.assign(text, static_cast<size_t>(length));
  write_alias_ini();
  snprintf_capped(line, sizeof(line), "Alias %d %s as '%.*s'", index, rebound ? "rebound" : "bound", length, text);
  console_line(MESSAGE_COLOUR, line);
  return 0;
}

int unbind_alias(int index) {
  if (!valid_index(index)) return 0;
  char line[64];
  // The message is made first because it reads the flag that the next line clears.
  snprintf_capped(line, sizeof(line), "Alias %d %s", index, aliases[index].bound ? "unbound" : "is not bound");
  aliases[index] = text_alias{};
  console_line(MESSAGE_COLOUR, line);
  return 0;
}

// Decodes one alias from the file. The result is built aside and stored only once the whole text
// is decoded, so a bad escape leaves the slot as it was. Unlike bind_alias it does not save, which
// would rewrite the file in the middle of loading.
int store_alias_from_file(int index, const char* text, int length) {
  if (!valid_index(index)) return -1;
  std::string decoded;
  for (int i = 0; i < length; ++i) {
    if (text[i] != '\\') {
      decoded += text[i];
      continue;
    }
    if (i + 1 < length && text[i + 1] == '\\') {
      decoded += '\\';
      ++i;
      continue;
    }
    const bool three_digits = i + 3 < length && isdigit(static_cast<unsigned char>(text[i + 1])) &&
                              isdigit(static_cast<unsigned char>(text[i + 2])) &&
                              isdigit(static_cast<unsigned char>(text[i + 3]));
    if (!three_digits) {
      LOG_ERROR("%s: %s '%c'\n", error_str, "Invalid alias escape sequence char", i + 1 < length ? text[i + 1] : ' ');
      return -1;
    }
    const char digits[4] = {text[i + 1], text[i + 2], text[i + 3], '\0'};
    // isdigit lets 8 and 9 through, but strtol would stop at them and give a wrong byte.
    if (strspn(digits, "01234567") != 3) {
      LOG_ERROR("%s: %s \\%s\n", error_str, "Invalid alias escape sequence", digits);
      return -1;
    }
    // \101 gives 65, the letter A. Three octal digits reach 511, so the mask keeps the low byte:
    // \777 gives 255.
    decoded += static_cast<char>(strtol(digits, nullptr, 8) & 0xFF);
    i += 3;
  }
  aliases[index].bound = true;
  aliases[index].text = decoded;
  return 0;
}

int expand_alias_line(const char* text, int length) { return parse_alias_command(text, length, expand_action); }

// Builds a line from the stored text and hands it to process_typed_line, which may bring another
// alias back here before it returns. "$$" gives a "$", and "$0" to "$9" insert the parameters
// counted from 0: "hi $1$$" with the parameters "bob tom" becomes "hi tom$". The result is 0
// whether the line was sent or refused.
int expand_alias(int index, const char* parameters, int length) {
  if (!valid_index(index)) return 0;
  // Only the outermost call clears the marks. When alias 1 leads to alias 2 and that back to alias
  // 1, the third call finds the mark of 1 set and stops; unchecked, such calls would nest without
  // end.
  if (!expanding) {
    for (bool& mark : expansion_marks) mark = false;
  } else if (expansion_marks[index]) {
    console_line(RECURSION_COLOUR, "Error, you have infinitely recursive aliases");
    expanding = false;
    return 0;
  }
  expanding = true;
  expansion_marks[index] = true;

  if (!aliases[index].bound) {
    char line[64];
    snprintf_capped(line, sizeof(line), "Invalid alias #%d", index);
    return refuse_expansion(line);
  }

  ENTER_DEBUG_MARK("expand text aliases");
  const std::string& alias = aliases[index].text;
  std::string out;
  out.reserve((alias.size() / EXPANSION_STEP + 1) * EXPANSION_STEP);
  LOG_DEBUG("Starting expansion, size is %d", static_cast<int>(out.capacity()));
  std::vector<std::string> params;
  bool params_split = false;
  const char* refusal = nullptr;
  for (size_t i = 0; i < alias.size() && !refusal; ++i) {
    const char c = alias[i];
    if (c != '$') {
      out += c;
      continue;
    }
    if (i + 1 == alias.size()) break;  // a '$' at the very end is dropped
    const char next = alias[++i];
    if (next == '$') {
      out += '$';
    } else if (isdigit(static_cast<unsigned char>(next))) {
      // Split at the first digit met and kept for later ones, so an alias without any ignores what
      // was typed after it.
      if (!params_split) {
        split_alias_params(parameters ? parameters : "", parameters ? length : 0, &params);
        params_split = true;
        LOG_DEBUG("Index for expansion is %d, params %.*s", index, length, parameters ? parameters : "");
        LOG_DEBUG("Argc is %d", static_cast<int>(params.size()));
      }
      const size_t wanted = static_cast<size_t>(next - '0');
      if (params.empty())
        refusal = "Text alias requires parameters, but none given";
      else if (wanted >= params.size())
        refusal = "Text alias requires more parameters than given";
      else
        out += params[wanted];
    } else {
      LOG_DEBUG("Invalid sequence");
      refusal = "Invalid sequence found";
    }
  }
  LOG_DEBUG("Finished, text is '%s', len %zu\n", out.c_str(), out.size());
  LEAVE_DEBUG_MARK("expand text aliases");
  if (refusal) return refuse_expansion(refusal);

  // The router counts the terminating zero, so an expansion of 160 characters is refused as
  // too long; an empty expansion has nothing to say.
  if (!out.empty()) {
    std::vector<char> line(out.begin(), out.end());
    line.push_back('\0');
    process_typed_line(line.data(), static_cast<int>(line.size()));
  }
  // Cleared only after the produced line is processed, since the recursion check relies on it
  // during that call.
  expanding = false;
  return 0;
}

// Returns the length, which callers need because an alias may hold zero bytes: 0 is a bound but
// empty alias, -1 an unbound or invalid one. The pointer leads into the table and holds only until
// that alias changes.
int alias_text(int index, const char** text) {
  if (!valid_index(index) || !aliases[index].bound) return -1;
  if (text) *text = aliases[index].text.data();
  return static_cast<int>(aliases[index].text.size());
}

int console_alias(char* text, int length) {
  // A blank must part the command from its arguments. The length is tested first so that text[0]
  // is not read from an empty rest.
  if (length <= 0 || (text[0] != ' ' && text[0] != '\t')) {
    console_line(MESSAGE_COLOUR, "Invalid syntax.");
    return 1;
  }
  int start = 0;
  while (start < length && (text[start] == ' ' || text[start] == '\t')) ++start;
  parse_alias_command(text + start, length - start, bind_action);
  return 1;
}

int console_unalias(char* text, int length) {
  int start = 0;
  while (start < length && (text[start] == ' ' || text[start] == '\t')) ++start;
  parse_alias_command(text + start, length - start, unbind_action);
  return 1;
}

int console_list_aliases(char*, int) {
  console_line(LIST_HEADER_COLOUR, "List of current text aliases:");
  for (int i = 0; i < MAX_ALIASES; ++i) {
    if (!aliases[i].bound) continue;
    std::string line = "#" + std::to_string(i) + " " + aliases[i].text;
    // The limit covers the whole line: with "#7 " in front, 130 bytes of the text remain.
    if (line.size() > static_cast<size_t>(LIST_LINE_MAX)) line.resize(LIST_LINE_MAX);
    add_coloured_text_line(MESSAGE_COLOUR, SERVER_CHANNEL, line.data(), static_cast<int>(line.size()));
  }
  return 1;
}
