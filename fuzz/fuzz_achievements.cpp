// "achievements.xml" of any content, from memory, with a bitmap: the input holds the file, the
// line "%%%%", and the bytes of a SEND_ACHIEVEMENTS payload. The system is built from the
// file, every achievement's text is wrapped and its icon looked up, and a window is opened for
// the bitmap (or the console told why not); then everything is freed again.
#include <libxml/parser.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "fuzz_client_support.h"
#include "ui/windows.h"
#include "windows/achievements.h"

namespace {

// Per input: the file.
std::string file;

xmlDoc* from_memory(const char* path) {
  if (std::string(path) != "languages/en/achievements.xml") return nullptr;
  return xmlReadMemory(file.data(), static_cast<int>(file.size()), path, nullptr, XML_PARSE_NONET);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), init_text_buffer(), log_chat = 0, true);
  (void)ready;
  strcpy_capped(language, "en", sizeof(language));
  std::string payload;
  fuzz_client::split_files(data, size, &file, &payload);
  achievements_xml_reader = from_memory;
  achievements_sound = [](const char*) {};

  Achievements::Achievements_System* system = Achievements::Achievements_System::get_instance();
  if (system->per_row() < 1 || system->max_rows() < 1 || system->icon_size() < 1 ||
      system->icon_size() > Achievements::SHEET_PIXELS)
    __builtin_trap();
  for (int id = 0; id < Achievements::MAX_ACHIEVEMENTS; ++id) {
    const Achievements::Achievement* a = system->achievement(id);
    if (!a) continue;
    if (a->id() != id) __builtin_trap();
    texture_handle sheet;
    float u, v, cell;
    if (system->icon_cell(a->image_id(), &sheet, &u, &v, &cell) && (u < 0 || u >= 1 || v < 0 || v >= 1))
      __builtin_trap();
    system->prepare_achievement_text(id, false);
  }
  std::vector<uint32_t> words(payload.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<uint32_t>(static_cast<uint8_t>(payload[4 * i])) |
               static_cast<uint32_t>(static_cast<uint8_t>(payload[4 * i + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(payload[4 * i + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(payload[4 * i + 3])) << 24;
  store_achievements_bitmap(words.data(), static_cast<int>(words.size()));
  achievements_requested("Fuzz the Tester", 15);
  if (system->windows().size() > Achievements::MAX_WINDOWS) __builtin_trap();

  destroy_achievements_system();
  win_free_all();
  clear_text_buffer();
  return 0;
}
