// The lists of names read a line at a time; the first byte picks the list. Even: the NPC log
// list "npc_log_list.txt" of the per-server configuration folder, which the first NPC_TEXT
// reads; odd: the knowledge list "knowledge.lst" of the English texts, read at start-up.
// Every NPC name kept is enabled, not empty, shorter than its 26 bytes and free of line ends;
// every knowledge name is terminated within its 40 bytes, and the list holds at most its
// 1024 entries.
#include <cstdint>
#include <cstring>
#include <string>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "fuzz_client_support.h"
#include "io/ovpathwrapper.h"
#include "ui/windows.h"
#include "windows/dialogues.h"
#include "windows/knowledge.h"

namespace {

void read_npc_log_list(const uint8_t* data, size_t size) {
  char path[PATH_BUFFER_SIZE];
  if (!config_dir_save_path("npc_log_list.txt", path)) __builtin_trap();
  fuzz_client::put(path, data, size);
  cleanup_dialogues();
  static const char said[] = "Well met.";
  display_npc_text(said, sizeof(said) - 1);
  for (int i = 0; i < npc_log_entry_count(); ++i) {
    const npc_log_entry* e = npc_log_entry_at(i);
    const size_t n = strnlen(e->name, sizeof(e->name));
    if (!e->enabled || n == 0 || n == sizeof(e->name) || strpbrk(e->name, "\r\n")) __builtin_trap();
  }
  cleanup_dialogues();
  win_free_all();
}

void read_knowledge_list(const uint8_t* data, size_t size) {
  strcpy_capped(language, "en", sizeof(language));
  fuzz_client::put(fuzz_client::setup() + "languages/en/knowledge.lst", data, size);
  load_knowledge_list();
  if (knowledge_count < 0 || knowledge_count > KNOWLEDGE_LIST_SIZE) __builtin_trap();
  for (const knowledge_entry& k : knowledge_list)
    if (strnlen(k.name, sizeof(k.name)) == sizeof(k.name)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), init_text_buffer(), log_chat = 0, true);
  (void)ready;
  if (size < 1) return 0;
  if (data[0] % 2 == 0)
    read_npc_log_list(data + 1, size - 1);
  else
    read_knowledge_list(data + 1, size - 1);
  clear_text_buffer();
  return 0;
}
