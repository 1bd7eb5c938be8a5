// Invasion command lists and value lists of any content: the input is split at a "%%%%" line
// into a command list file and a value list. The list file is read (every "#invasion" line
// parsed), its first command appended, replaced and deleted again through the file; the value
// list is read as "maps.list" and as "monsters.list", the limits raised from them, and the
// values filtered by the first lines of the list file and looked up.
#include <cstdint>
#include <sstream>
#include <string>

#include "chat/text_buffer.h"
#include "fuzz_client_support.h"
#include "windows/invasion_lists.h"

namespace iw = invasion_window;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string list_path = fuzz_client::setup() + "invasion_list.txt";
  static const bool ready = (init_text_buffer(), log_chat = 0, true);
  (void)ready;
  iw::largest_map_number = iw::INITIAL_LARGEST_MAP;
  iw::longest_name_length = iw::INITIAL_LONGEST_NAME;
  std::string list_text, values_text;
  fuzz_client::split_files(data, size, &list_text, &values_text);

  iw::Value_List maps(iw::MAX_MAP_VALUE_LENGTH, true), monsters;
  std::istringstream maps_in(values_text), monsters_in(values_text);
  maps.read_value_list(maps_in, "maps.list");
  monsters.read_value_list(monsters_in, "monsters.list");
  iw::raise_limits(maps, monsters);
  // However long a list's lines, the name field never grows past what a value may hold.
  if (iw::longest_name_length > iw::MAX_MONSTER_VALUE_LENGTH) __builtin_trap();

  iw::Command_List list;
  std::istringstream list_in(list_text);
  if (list.read_command_list(list_in, list_path)) {
    for (const auto& command : list.commands)
      if (!command->valid || command->command_text.find('\n') != std::string::npos) __builtin_trap();
    if (!list.commands.empty()) {
      auto copy = iw::parse_command_line(list.commands.front()->command_text);
      if (!copy->valid || copy->command_text != list.commands.front()->command_text) __builtin_trap();
      list.append_command(copy);
      auto other = iw::parse_command_line(list.commands.back()->command_text);
      list.replace_command(0, other);
      list.delete_command(list.commands.size() - 1);
    }
  }

  // A few lines as filters are enough: each filters every value, and a long list would spend
  // the run there.
  constexpr int FILTER_LINES = 16;
  std::istringstream lines(list_text);
  std::string line;
  for (int n = 0; n < FILTER_LINES && std::getline(lines, line); ++n) {
    maps.filter_values(line);
    monsters.filter_values(line);
    if (maps.matches.size() != maps.match_values.size()) __builtin_trap();
    (void)monsters.find_value(line);
  }
  return 0;
}
