// What the invasion window works on: the invasion command with its grammar and limits, the
// command list files of "invasion_lists/" and the two value lists "maps.list" and
// "monsters.list" that suggest map numbers and monster names. Failures become console lines
// (colour 0, server channel); nothing here throws to its caller. Main thread only.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace invasion_window {

// Limits of a command. The largest map number and the longest monster name start at these
// values and only grow, raised by the value lists; every command and input field shares them.
constexpr uint32_t MAX_COORDINATE = 767;
constexpr uint32_t MAX_COUNT = 50;
constexpr uint32_t MAX_CAP = 179;
constexpr uint32_t INITIAL_LARGEST_MAP = 165;
constexpr size_t INITIAL_LONGEST_NAME = 20;
extern uint32_t largest_map_number;
extern size_t longest_name_length;

// Value lists refuse longer values: a map value must fit the map field's text and a monster
// name must stay a size the name field can hold, however long a list's lines are.
constexpr size_t MAX_MAP_VALUE_LENGTH = 19;
constexpr size_t MAX_MONSTER_VALUE_LENGTH = 63;

// The files live in this folder inside the user's base folder.
constexpr const char* LISTS_FOLDER = "invasion_lists/";
constexpr const char* MAPS_LIST_FILE = "maps.list";
constexpr const char* MONSTERS_LIST_FILE = "monsters.list";
// The user's "invasion_lists/" folder, "/" ended.
std::string lists_folder();

// Console lines of this module: colour 0 on the server channel.
void console_error(const std::string& text);

// A name is 1 to longest_name_length characters without a blank.
bool valid_monster_name(const std::string& name);

class Invasion_Command {
 public:
  Invasion_Command() = default;
  // The plain and the capped form from values, validated.
  Invasion_Command(uint32_t x, uint32_t y, uint32_t map, std::string name, uint32_t count);
  Invasion_Command(uint32_t x, uint32_t y, uint32_t map, std::string name, uint32_t count, uint32_t cap);

  // Checks the limits in the order x, y, map, name, count, cap; when all hold builds the
  // command text and sets valid. Returns valid.
  bool build_command_text();

  std::string command_word = "#invasion";
  uint32_t x = 0, y = 0;
  uint32_t map = 0;
  std::string monster_name;
  uint32_t count = 0;
  uint32_t cap = 0;  // the capped form's only
  bool capped = false;
  bool valid = false;
  std::string command_text;
};

// Reads a command from a line of white-space separated tokens; the result is invalid, with a
// console line saying why, when the line is no good command. Tokens after the last expected
// one are ignored.
std::unique_ptr<Invasion_Command> parse_command_line(const std::string& line);

class Command_List {
 public:
  // Reads the file: its first line is the list's name, every later line that begins with
  // "#invasion" a command; other lines are skipped. Returns loaded.
  bool load_command_list(const std::string& path);
  // The same from text already read (path names it in messages and for saving).
  bool read_command_list(std::istream& in, const std::string& path);
  // Rewrites the whole file: the name and the command texts, a line each. False when the
  // file could not be written (logged).
  bool save_command_list() const;
  // Each saves the file after its change. Only a valid command is taken (false otherwise,
  // and the caller keeps an invalid one); replace and delete need an index inside the list.
  bool append_command(std::unique_ptr<Invasion_Command>& command);
  bool replace_command(size_t index, std::unique_ptr<Invasion_Command>& command);
  bool delete_command(size_t index);

  std::vector<std::unique_ptr<Invasion_Command>> commands;
  std::string name;
  std::string path;
  bool loaded = false;
};

class Value_List {
 public:
  // max_value_length: values longer are errors; numeric: the value is a map number whose
  // leading digits must fit 32 bits.
  explicit Value_List(size_t max_value_length = MAX_MONSTER_VALUE_LENGTH, bool numeric = false)
      : max_value_length_(max_value_length), numeric_(numeric) {}

  // Reads "description||value" lines, skipping empty lines and lines that begin with "#".
  // Returns loaded.
  bool load_value_list(const std::string& path);
  bool read_value_list(std::istream& in, const std::string& path);
  // Keeps the entries whose lower-cased description or value holds the lower-cased text (all
  // of them for an empty text), as display strings "description :: value" and their values.
  void filter_values(const std::string& text);
  // The first entry whose value is exactly the text; an empty pair when none is.
  const std::pair<std::string, std::string>& find_value(const std::string& value) const;
  // The largest leading number of the values (0 for none).
  uint32_t largest_number() const;
  void clear();

  std::vector<std::pair<std::string, std::string>> entries;  // (description, value)
  std::vector<std::string> matches;
  std::vector<std::string> match_values;
  bool loaded = false;
  size_t longest_value = 0;

 private:
  size_t max_value_length_;
  bool numeric_;
};

// After both value lists were (re)loaded: the longest name and the largest map number grow to
// what the lists hold.
void raise_limits(const Value_List& maps, const Value_List& monsters);

// Text of decimal digits only (1 to 10 of them) whose value fits 32 bits.
bool decimal_value(const std::string& text, uint32_t* number);
// The leading decimal digits of text as a number; 0 without digits. False when they do not fit
// 32 bits.
bool leading_number(const std::string& text, uint32_t* number);

}  // namespace invasion_window
