// The encyclopedia's loader over files of any content, from memory: the input holds the index
// file, then after each "%%%%" line the next category file, handed out in the order the index
// names its categories (a category past the last file cannot be read). The pages are laid out,
// the index is built from their links and searched, and everything is freed again.
#include <libxml/parser.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "fuzz_client_support.h"
#include "windows/encyclopedia.h"

namespace {

// Per input: the files, and the next category file to hand out.
std::vector<std::string> pieces;
size_t next_piece = 0;

xmlDoc* from_memory(const char* path) {
  const std::string name(path);
  size_t which = 0;
  if (name != "index.xml") {
    if (++next_piece >= pieces.size()) return nullptr;
    which = next_piece;
  }
  const std::string& text = pieces[which];
  return xmlReadMemory(text.data(), static_cast<int>(text.size()), path, nullptr, XML_PARSE_NONET);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), init_text_buffer(), log_chat = 0, true);
  (void)ready;
  strcpy_capped(language, "en", sizeof(language));
  pieces.clear();
  next_piece = 0;
  std::string rest(reinterpret_cast<const char*>(data), size);
  const std::string separator = fuzz_client::FILE_SEPARATOR;
  for (size_t at; (at = rest.find(separator)) != std::string::npos; rest.erase(0, at + separator.size()))
    pieces.push_back(rest.substr(0, at));
  pieces.push_back(rest);

  load_encyclopedia_index_from("index.xml", from_memory);
  if (enc_pages.size() >= ENC_MAX_PAGES) __builtin_trap();
  for (const enc_page& page : enc_pages)
    if (page.height < 0) __builtin_trap();
  build_encyclopedia_index();
  for (const enc_index_entry& entry : enc_index)
    if (entry.root < 0 || entry.root > enc_last_page()) __builtin_trap();
  for (const char* text : {"a", "e", "the", "(", ""})
    if (search_encyclopedia_titles(text).size() > ENC_MAX_SEARCH_RESULTS) __builtin_trap();
  FreeXML();
  // The console line of a failed load goes again, so that every run frees what it took and
  // the fuzzer has no leak to look for.
  clear_text_buffer();
  return 0;
}
