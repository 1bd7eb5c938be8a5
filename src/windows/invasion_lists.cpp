/*
 * Turns lines of text into checked invasion commands, keeps lists of them in step with their
 * files, and reads the value lists that suggest maps and names. A list's command lines each go
 * through parse_command_line, which fills an Invasion_Command from tokens; build_command_text then
 * decides validity and makes the text that saving writes back. Value lists fill entries, which
 * filter_values narrows to matches. Validity depends on two shared limits at the moment of the
 * check, so raise_limits has to run before commands that need the larger limits are built.
 */
#include "windows/invasion_lists.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "chat/text_buffer.h"
#include "io/ovpathwrapper.h"

namespace invasion_window {

uint32_t largest_map_number = INITIAL_LARGEST_MAP;
size_t longest_name_length = INITIAL_LONGEST_NAME;

namespace {

// Also the beginning of CAPPED_WORD, so the one prefix test in read_command_list lets both forms
// through.
constexpr const char* PLAIN_WORD = "#invasion";
constexpr const char* CAPPED_WORD = "#invasion_cap";
constexpr const char* VALUE_SEPARATOR = "||";
constexpr int ERROR_COLOUR = 0;
constexpr int SERVER_CHANNEL = 3;

// The cast matters for bytes above 127: a negative char passed to std::isspace is undefined
// behaviour.
bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A whole token of decimal digits that fits 32 bits; a sign or any other character is no
// number, so "-1" never wraps round to a large count.
bool read_number(std::istream& in, uint32_t* out) {
  std::string token;
  return (in >> token) && decimal_value(token, out);
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// One line without its line feed and a carriage return before it.
bool next_line(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  // The files are opened in binary mode, so the carriage return of a CR LF line end arrives here
  // and would otherwise become part of a name or value.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string lists_folder() { return std::string(user_base_dir()) + LISTS_FOLDER; }

void console_error(const std::string& text) {
  add_coloured_text_line(ERROR_COLOUR, SERVER_CHANNEL, text.c_str(), static_cast<int>(text.size()));
}

bool valid_monster_name(const std::string& name) {
  // The name is a single white-space delimited token of the command text; a blank inside it would
  // shift the count when the line is read again.
  return !name.empty() && name.size() <= longest_name_length && std::none_of(name.begin(), name.end(), blank);
}

bool decimal_value(const std::string& text, uint32_t* number) {
  // 4294967295 has ten digits, so longer texts are refused even when they are only padded with
  // zeros; ten-digit values above it, such as 4294967296, fail at the range check below.
  constexpr size_t MAX_DIGITS = 10;
  if (text.empty() || text.size() > MAX_DIGITS) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  *number = static_cast<uint32_t>(value);
  return true;
}

bool leading_number(const std::string& text, uint32_t* number) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so value is at most UINT32_MAX before the next multiplication and
    // cannot overflow 64 bits however long the text is. "12abc" gives 12, "abc" gives 0 and true.
    if (value > UINT32_MAX) return false;
  }
  *number = static_cast<uint32_t>(value);
  return true;
}

// ---- Invasion_Command ----

Invasion_Command::Invasion_Command(uint32_t x_, uint32_t y_, uint32_t map_, std::string name, uint32_t count_)
    : x(x_), y(y_), map(map_), monster_name(std::move(name)), count(count_) {
  build_command_text();
}

Invasion_Command::Invasion_Command(uint32_t x_, uint32_t y_, uint32_t map_, std::string name, uint32_t count_,
                                   uint32_t cap_)
    : command_word(CAPPED_WORD), x(x_), y(y_), map(map_), monster_name(std::move(name)), count(count_), cap(cap_),
      capped(true) {
  build_command_text();
}

bool Invasion_Command::build_command_text() {
  valid = x <= MAX_COORDINATE && y <= MAX_COORDINATE && map >= 1 && map <= largest_map_number &&
          valid_monster_name(monster_name) && count >= 1 && count <= MAX_COUNT &&
          (!capped || (cap >= 1 && cap <= MAX_CAP));
  // command_text keeps what it held before, so callers must look at valid and not at the text.
  if (!valid) return false;
  std::ostringstream text;
  text << command_word << ' ' << x << ' ' << y << ' ' << map << ' ' << monster_name << ' ' << count;
  if (capped) text << ' ' << cap;
  command_text = text.str();
  return true;
}

std::unique_ptr<Invasion_Command> parse_command_line(const std::string& line) {
  auto command = std::make_unique<Invasion_Command>();
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == CAPPED_WORD) {
    command->capped = true;
  } else if (word != PLAIN_WORD) {
    console_error("Not an #invasion(_cap) command: " + line);
    return command;
  }
  command->command_word = word;
  // The && chain reads the tokens strictly in command order and stops at the first bad one:
  // "#invasion 10 20 5 rat 3" gives x 10, y 20, map 5, name rat, count 3, while a bad y leaves
  // map, name and count unread.
  const bool read = read_number(in, &command->x) && read_number(in, &command->y) && read_number(in, &command->map) &&
                    static_cast<bool>(in >> command->monster_name) && read_number(in, &command->count) &&
                    (!command->capped || read_number(in, &command->cap));
  if (!read) {
    console_error("Parsing line failed: " + line);
    return command;
  }
  if (!command->build_command_text()) console_error("Command validation failed: " + line);
  return command;
}

// ---- Command_List ----

bool Command_List::load_command_list(const std::string& file_path) {
  std::ifstream in(file_path, std::ios::binary);
  if (!in) {
    // Copied first, because the string and console work below may change errno.
    const int error = errno;
    path = file_path;
    loaded = false;
    console_error("Failed to open file [" + file_path + "]: " + strerror(error));
    return false;
  }
  return read_command_list(in, file_path);
}

bool Command_List::read_command_list(std::istream& in, const std::string& file_path) {
  commands.clear();
  path = file_path;
  loaded = false;
  name.clear();
  // The result can be ignored: an empty file leaves name empty, which the next test refuses. A
  // leading "#" there means the name line is absent or is a command.
  next_line(in, &name);
  if (name.empty() || name[0] == '#') {
    console_error("Invalid list name: " + name);
    return false;
  }
  int dropped = 0;
  std::string line;
  while (next_line(in, &line)) {
    // Skipped and invalid lines are not kept anywhere, so the next save writes the file without
    // them.
    if (!starts_with(line, PLAIN_WORD)) continue;
    std::unique_ptr<Invasion_Command> command = parse_command_line(line);
    if (command->valid)
      commands.push_back(std::move(command));
    else
      ++dropped;
  }
  loaded = true;
  if (dropped > 0) console_error("Invalid lines in [" + path + "]: " + std::to_string(dropped));
  return true;
}

bool Command_List::save_command_list() const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out << name << '\n';
    for (const auto& command : commands) out << command->command_text << '\n';
    // Brings buffered write errors into the stream state before the test below; without it a full
    // disk could go unreported.
    out.flush();
  }
  if (!out) {
    const int error = errno;
    console_error("Failed to save file [" + path + "]: " + strerror(error));
    return false;
  }
  return true;
}

bool Command_List::append_command(std::unique_ptr<Invasion_Command>& command) {
  if (!command || !command->valid) return false;
  // From here the caller's pointer is null. A false result with the pointer still set means the
  // command was refused; with a null pointer after the move, that the save failed while the list
  // in memory has changed.
  commands.push_back(std::move(command));
  return save_command_list();
}

bool Command_List::replace_command(size_t index, std::unique_ptr<Invasion_Command>& command) {
  if (index >= commands.size() || !command || !command->valid) return false;
  commands[index] = std::move(command);
  return save_command_list();
}

bool Command_List::delete_command(size_t index) {
  if (index >= commands.size()) return false;
  commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(index));
  return save_command_list();
}

// ---- Value_List ----

void Value_List::clear() {
  entries.clear();
  matches.clear();
  match_values.clear();
  longest_value = 0;
  loaded = false;
}

bool Value_List::load_value_list(const std::string& file_path) {
  clear();
  struct stat info;
  if (stat(file_path.c_str(), &info) != 0) {
    console_error("Missing values filter [" + file_path + "]");
    return false;
  }
  std::ifstream in(file_path, std::ios::binary);
  if (!in) {
    console_error("Failed to open [" + file_path + "]");
    return false;
  }
  return read_value_list(in, file_path);
}

bool Value_List::read_value_list(std::istream& in, const std::string& file_path) {
  clear();
  int errors = 0;
  std::string line;
  while (next_line(in, &line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t at = line.find(VALUE_SEPARATOR);
    // Both sides must hold text: "Isle||5" has at 4 and its value from 6, while "||5" and "Isle||"
    // count as errors.
    if (at == std::string::npos || at == 0 || at + 2 >= line.size()) {
      ++errors;
      continue;
    }
    std::string value = line.substr(at + 2);
    uint32_t number = 0;
    if (value.size() > max_value_length_ || (numeric_ && !leading_number(value, &number))) {
      ++errors;
      continue;
    }
    // Has to come before the next statement, which moves value away.
    longest_value = std::max(longest_value, value.size());
    entries.emplace_back(line.substr(0, at), std::move(value));
  }
  if (errors > 0)
    console_error("File [" + file_path + "] has errors: " + std::to_string(errors) +
                  " , good records: " + std::to_string(entries.size()));
  loaded = true;
  return true;
}

void Value_List::filter_values(const std::string& text) {
  // matches and match_values are filled in pairs, so an index into the displayed lines also picks
  // the value.
  matches.clear();
  match_values.clear();
  const std::string wanted = lower(text);
  for (const auto& [description, value] : entries) {
    if (!wanted.empty() && lower(description).find(wanted) == std::string::npos &&
        lower(value).find(wanted) == std::string::npos)
      continue;
    matches.push_back(description + " :: " + value);
    match_values.push_back(value);
  }
}

const std::pair<std::string, std::string>& Value_List::find_value(const std::string& value) const {
  // Static, so the returned reference stays valid when nothing is found; a reference to a found
  // entry lasts only until entries changes.
  static const std::pair<std::string, std::string> none;
  for (const auto& entry : entries)
    if (entry.second == value) return entry;
  return none;
}

uint32_t Value_List::largest_number() const {
  uint32_t largest = 0;
  for (const auto& entry : entries) {
    uint32_t number = 0;
    if (leading_number(entry.second, &number)) largest = std::max(largest, number);
  }
  return largest;
}

void raise_limits(const Value_List& maps, const Value_List& monsters) {
  // Taking the maximum keeps a limit from shrinking: with a longest name of 27 the limit goes from
  // 20 to 27 and stays there after a reload with shorter names.
  longest_name_length = std::max(longest_name_length, monsters.longest_value);
  largest_map_number = std::max(largest_map_number, maps.largest_number());
}

}  // namespace invasion_window
