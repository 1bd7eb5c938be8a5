// The spell definitions and the quick spells' record file from arbitrary bytes: the input
// holds a "spells.xml" and a record file one after the other, separated by the line "%%%%".
// The definitions are read from memory as the start-up reads the file, the cast flags are
// worked out and every spell made into a quick spell; then the record file fills the bar.
// Whatever the bytes, the tables stay inside their limits and nothing reads past the input.
#include <libxml/parser.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "chat/text_buffer.h"
#include "fuzz_client_support.h"
#include "hud/quickspells.h"
#include "windows/spells.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_client::setup();
    init_text_buffer();
    log_chat = 0;
    return true;
  }();
  (void)ready;

  std::string xml, records;
  fuzz_client::split_files(data, size, &xml, &records);
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "spells.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  reset_spells_state();
  read_spells_document(doc, "./spells.xml");
  if (doc) xmlFreeDoc(doc);
  if (spells_count < 0 || spells_count > SPELLS_MAX || groups_count < 0 || groups_count > SPELL_GROUPS_MAX) abort();
  for (int g = 0; g < SPELL_GROUPS_MAX; ++g) {
    if (groups_list[g].count < 0 || groups_list[g].count > SPELLS_MAX) abort();
    for (int j = 0; j < groups_list[g].count; ++j)
      if (groups_list[g].spells[j] < 0 || groups_list[g].spells[j] >= spells_count) abort();
  }
  refresh_spell_cast_flags();
  for (int i = 0; i < spells_count; ++i) {
    update_spell_description(i);
    if (quickspell_entry* entry = make_quickspell_entry(spells_list[i].id)) {
      if (quickspell_message_length(entry) > static_cast<int>(sizeof(entry->spell_str))) abort();
      free(entry);
    }
  }
  const int placed =
      read_quickspell_records(reinterpret_cast<const uint8_t*>(records.data()), records.size(), "spells_fuzz.dat");
  if (placed < 0 || placed > QUICKSPELLS_MAX) abort();
  clear_quickspells();
  cleanup_text_buffers();
  init_text_buffer();
  return 0;
}
