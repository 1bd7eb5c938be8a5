// The XML definition files from arbitrary bytes, each through its own reader: the actor
// definitions, the emotes, the sound configuration and the mine types through the confined
// include loader (the input holds the file and, after the separator line, "fuzz_include.xml",
// which the file may include by that name: see fuzz_client_support.h), and the chat channel
// names, the language list and the rules. The first byte picks the file. Any document that
// libxml2 reads, and any that it refuses, must be read without a fault; every run starts from
// empty tables and leaves them empty.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/actor_defs.h"
#include "actors/emotes.h"
#include "chat/chat_channels.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "fuzz_client_support.h"
#include "login/langsel.h"
#include "login/rules.h"
#include "sound/sound_config.h"
#include "world/mines.h"

namespace {

// Writes the file under its data name and the include beside it, where a name in the file
// finds it.
void put_with_include(const std::string& name, const uint8_t* data, size_t size) {
  std::string file, include;
  fuzz_client::split_files(data, size, &file, &include);
  fuzz_client::put(fuzz_client::setup() + name, file);
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  fuzz_client::put(fuzz_client::setup() + folder + "fuzz_include.xml", include);
}

void actor_defs(const uint8_t* data, size_t size) {
  put_with_include("actor_defs/fuzz.xml", data, size);
  read_actor_defs_file("actor_defs/fuzz.xml");
  for (int type = 0; type < 256; ++type) actor_def_for_type(type);
  clear_actor_definitions();
}

void emotes(const uint8_t* data, size_t size) {
  put_with_include("emotes.xml", data, size);
  read_emotes_file("emotes.xml");
  free_emotes();
}

void sound_config(const uint8_t* data, size_t size) {
  put_with_include("sound/sound_config.xml", data, size);
  read_sound_config_file("sound/sound_config.xml");
  find_sound_type_by_name("alert1");
  mark_sound_config_unloaded();
  clear_sound_data();
}

void channel_names(const uint8_t* data, size_t size) {
  fuzz_client::put(fuzz_client::setup() + "languages/en/strings/channels.xml",
                   std::string(reinterpret_cast<const char*>(data), size));
  read_chan_names();
  for (int i = 0; i < channel_name_count(); ++i)
    if (!channel_name_at(i)) abort();
  find_channel_name(3);
  cleanup_chan_names();
}

void language_list(const uint8_t* data, size_t size) {
  fuzz_client::put(fuzz_client::setup() + "languages/langsel.xml",
                   std::string(reinterpret_cast<const char*>(data), size));
  read_language_list();
  const int chosen = langsel_chosen_entry();
  if (chosen >= langsel_entry_count()) abort();
  for (int i = 0; i < langsel_entry_count(); ++i)
    if (!langsel_entry_code(i)) abort();
  free_language_list();
}

void rules(const uint8_t* data, size_t size) {
  fuzz_client::put(fuzz_client::setup() + "languages/en/rules.xml",
                   std::string(reinterpret_cast<const char*>(data), size));
  load_rules_xml();
  if (rules_entry_count() > RULES_MAX) abort();
  for (int i = 0; i < rules_entry_count(); ++i) {
    int kind = -1;
    const char *short_text = nullptr, *long_text = nullptr;
    rules_entry(i, &kind, &short_text, &long_text);
  }
  cleanup_rules();
}

void mines(const uint8_t* data, size_t size) {
  put_with_include("mines.xml", data, size);
  load_mine_types_xml();
  if (mine_type_count > MAX_MINE_TYPES) abort();
  for (int i = 0; i < mine_type_count; ++i)
    if (strnlen(mine_types[i].file, sizeof(mine_types[i].file)) > MINE_FILE_NAME_CHARS) abort();
  mine_object_file(1);
  mine_type_count = 0;
}

using reader = void (*)(const uint8_t* data, size_t size);
constexpr reader READERS[] = {actor_defs, emotes, sound_config, channel_names, language_list, rules, mines};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_client::setup();
    strcpy_capped(language, "en", sizeof(language));
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  READERS[data[0] % (sizeof(READERS) / sizeof(READERS[0]))](data + 1, size - 1);
  return 0;
}
