// The text files of the data and user folders from arbitrary bytes, each read by its own
// reader and, where the client writes it back, written out again. The first byte picks the
// file: "servers.lst", "ov.ini" (read, then rewritten around its old lines), "alias.ini", a
// map's marks, the server marks, the channel colours' ".dat", the word filters, the ignore
// list, the sound warnings, "commands.lst", "commands_help.txt", the continent and map lists
// (one input holds both, see fuzz_client_support.h) and the pointers' name lists. Any size
// and any bytes must be read without a fault; every run starts from an empty state.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chat/aliases.h"
#include "chat/channel_colours.h"
#include "chat/command_table.h"
#include "chat/console_commands.h"
#include "chat/filters.h"
#include "chat/ignores.h"
#include "config/ini_file.h"
#include "config/options.h"
#include "fuzz_client_support.h"
#include "io/ovpathwrapper.h"
#include "login/login.h"
#include "net/server_profiles.h"
#include "sound/sound_config.h"
#include "ui/cursors.h"
#include "ui/map_window.h"
#include "world/map_marks.h"

namespace {

// Lines the readers' tables are tried against once they hold the file.
constexpr const char* SAMPLE_LINE = "\x85Gandor: well darn it, the trade is off #jc 3 @ 4";

std::string config_path(const char* name) { return std::string(server_config_dir()) + name; }

void server_list(const uint8_t* data, size_t size) {
  // An empty or missing list is fatal at start-up, as it must be: nothing to fuzz.
  if (size == 0) return;
  fuzz_client::put(config_path("servers.lst"), data, size);
  load_server_profiles("servers.lst");
  for (int i = 0; i < server_profile_count(); ++i)
    if (!server_profile_at(i)->id[0] || !server_profile_at(i)->dir[0]) abort();
  find_server_profile("main");
  free_server_profiles();
}

void options_file(const uint8_t* data, size_t size) {
  reset_options_for_tests();
  reset_ini_file_for_tests();
  register_all_options();
  fuzz_client::put(config_path("ov.ini"), data, size);
  load_ini_options();
  // Options the file did not name are written after its own lines, which are kept.
  rewrite_ini_file();
  load_ini_options();
}

void alias_file(const uint8_t* data, size_t size) {
  fuzz_client::put(config_path("alias.ini"), data, size);
  load_alias_ini();
  for (int i = 0; i < MAX_ALIASES; ++i) {
    const char* text = nullptr;
    const int length = alias_text(i, &text);
    if (length >= 0 && !text) abort();  // (a \000 escape may put a NUL byte inside)
  }
}

void map_marks_file(const uint8_t* data, size_t size) {
  fuzz_client::put(config_path("maps/fuzz.ovm.txt"), data, size);
  static map_mark list[MAP_MARK_SLOTS];
  int count = 0;
  read_map_marks("maps/fuzz.ovm", list, &count);
  if (count < 0 || count > MAP_MARK_SLOTS) abort();
  for (int i = 0; i < count; ++i)
    if (strnlen(list[i].text, MAP_MARK_TEXT_SIZE) == MAP_MARK_TEXT_SIZE) abort();
}

void server_marks_file(const uint8_t* data, size_t size) {
  fuzz_client::put(config_path("servermarks_fuzzer.dat"), data, size);
  reset_server_marks();
  load_server_marks();
  write_server_marks_file();
  reset_server_marks();
  load_server_marks();  // what was written reads back
}

void channel_colours_file(const uint8_t* data, size_t size) {
  // The reader takes files of exactly this size only.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bytes.resize(CHANNEL_COLOUR_FILE_SIZE);
  fuzz_client::put(config_path("channel_colors_fuzzer.dat"), bytes);
  clear_channel_colours();
  load_channel_colors();
  for (uint32_t channel : {0u, 1u, 5u, 0xFFFFFFFFu}) {
    const int colour = channel_colour_of(channel);
    if (colour < -1 || colour > 27) abort();
  }
  save_channel_colors();
  clear_channel_colours();
}

void filters_file(const uint8_t* data, size_t size) {
  fuzz_client::put(config_path("local_filters.txt"), data, size);
  read_filter_files();
  char line[256];
  strcpy(line, SAMPLE_LINE);
  const int length = apply_word_filters(line, static_cast<int>(strlen(line)), sizeof(line));
  if (length < 0 || length >= static_cast<int>(sizeof(line)) || line[length] != '\0') abort();
}

void ignores_file(const uint8_t* data, size_t size) {
  fuzz_client::put(config_path("local_ignores.txt"), data, size);
  read_ignore_files();
  if (ignored_count < 0 || ignored_count > MAX_IGNORES) abort();
  ignore_screen_line(SAMPLE_LINE, static_cast<int>(strlen(SAMPLE_LINE)), 0);
  ignore_is_listed("Gandor");
}

void sound_warnings_file(const uint8_t* data, size_t size) {
  // The sounds the warnings may name, read once.
  static const bool sounds = [] {
    std::string config = "<sound_config>";
    for (const char* name : {"alert1", "alert2", "Button Click", "Login Error"})
      config += std::string("<sound name=\"") + name + "\"><variant><main_sound>sound/a.ogg</main_sound></variant></sound>";
    config += "</sound_config>";
    fuzz_client::put(fuzz_client::setup() + "sound/sound_config.xml", config);
    return read_sound_config_file("sound/sound_config.xml") == 1;
  }();
  if (!sounds) abort();
  fuzz_client::put(config_path("sound_warnings.txt"), data, size);
  sound_warning_count = 0;
  load_sound_warnings_list("sound_warnings.txt");
  if (sound_warning_count < 0 || sound_warning_count > MAX_SOUND_WARNINGS) abort();
  for (int i = 0; i < sound_warning_count; ++i)
    if (!sound_warnings[i].text[0]) abort();  // an empty text would sound for every line
  check_sound_warnings(SAMPLE_LINE, -1);
}

void command_list_file(const uint8_t* data, size_t size) {
  fuzz_client::put(fuzz_client::setup() + "commands.lst", data, size);
  command_cleanup();
  register_console_commands("commands.lst");
  for (int i = 1; i < console_command_count(); ++i)
    if (strcmp(console_command_at(i - 1)->name, console_command_at(i)->name) > 0) abort();
  command_cleanup();
}

void command_help_file(const uint8_t* data, size_t size) {
  static const bool commands = (register_console_commands("no_commands.lst"), true);
  (void)commands;
  fuzz_client::put(fuzz_client::setup() + "languages/en/commands_help.txt", data, size);
  free_command_help();
  for (const char* line : {"## time", "## no_such", "#? the", "## "}) {
    char text[64];
    strcpy(text, line);
    run_console_command(text, static_cast<int>(strlen(text)));
  }
}

// The two data files an input stands for.
void put_two_data_files(const uint8_t* data, size_t size, const char* first_name, const char* second_name) {
  std::string first, second;
  fuzz_client::split_files(data, size, &first, &second);
  fuzz_client::put(fuzz_client::setup() + first_name, first);
  fuzz_client::put(fuzz_client::setup() + second_name, second);
}

void map_lists_file(const uint8_t* data, size_t size) {
  put_two_data_files(data, size, "continfo.lst", "mapinfo.lst");
  cleanup_mapinfo();
  load_continent_map_lists();
  find_map_index_by_file("./maps/startmap.ovm");
  cleanup_mapinfo();
}

void name_lists_file(const uint8_t* data, size_t size) {
  put_two_data_files(data, size, "harvestable.lst", "entrable.lst");
  read_harvestable_names();
  read_entrable_names();
  name_in_harvestable_list("tree1");
  name_in_entrable_list("house");
}

using reader = void (*)(const uint8_t* data, size_t size);
constexpr reader READERS[] = {server_list,       options_file,       alias_file,          map_marks_file,
                              server_marks_file, channel_colours_file, filters_file,      ignores_file,
                              sound_warnings_file, command_list_file, command_help_file, map_lists_file,
                              name_lists_file};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_client::setup();
    set_login_name("Fuzzer");  // names the per-character files
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  READERS[data[0] % (sizeof(READERS) / sizeof(READERS[0]))](data + 1, size - 1);
  return 0;
}
