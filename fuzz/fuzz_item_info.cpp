// The three item information files from arbitrary bytes: the input holds "item_info.txt",
// "item_extra_info.txt" and "item_knowledge_info.txt" one after the other, separated by the
// line "%%%%" (a missing part is an empty file). They are put into the data folder and loaded
// as the client does at its first query; then the table is asked about every record's ids and
// a few others, the storage filter marks a list of items, and the notices are told. Any size
// and any bytes must be read without a fault; every run starts from an empty table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "fuzz_client_support.h"
#include "items/item_info.h"

namespace {

// The (unique id, image id) pairs of the lines of item_info.txt, as far as they read as two
// numbers: the queries that find records.
std::vector<item_id_pair> ids_in(const std::string& info) {
  std::vector<item_id_pair> ids;
  size_t at = 0;
  while (at < info.size() && ids.size() < 64) {
    size_t end = info.find('\n', at);
    if (end == std::string::npos) end = info.size();
    const std::string line = info.substr(at, end - at);
    ids.push_back({static_cast<int16_t>(atoi(line.c_str())), atoi(line.c_str() + std::min(line.find('|') + 1, line.size()))});
    at = end + 1;
  }
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string& made = fuzz_client::setup();
    init_text_buffer();
    log_chat = 0;
    return made;
  }();

  std::string info, rest, extra, knowledge;
  fuzz_client::split_files(data, size, &info, &rest);
  fuzz_client::split_files(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), &extra, &knowledge);
  fuzz_client::put(folder + "item_info.txt", info);
  fuzz_client::put(folder + "item_extra_info.txt", extra);
  fuzz_client::put(folder + "item_knowledge_info.txt", knowledge);

  cleanup_item_info();
  std::vector<item_id_pair> ids = ids_in(info);
  ids.push_back({-1, 0});
  ids.push_back({-1, -1});
  ids.push_back({0, -1});
  const int available = item_info_available();
  for (const item_id_pair& id : ids) {
    const int matches = count_item_info_matches(id.unique_id, id.image_id);
    const char* description = get_item_description(id.unique_id, id.image_id);
    const char* name = get_item_name(id.unique_id, id.image_id);
    const int kind = get_item_equipment_kind(id.unique_id, id.image_id);
    // What a query answers must agree with itself.
    if (!description || !name || kind < 0 || kind > ITEM_KIND_CLOAK || matches < 0) abort();
    if ((matches == 0) != (name[0] == '\0') || (matches > 0 && !available)) abort();
    if (strncmp(description, name, strlen(name)) != 0) abort();
  }
  std::vector<int> flags(ids.size(), 7);
  mark_items_not_matching(flags.data(), ids.data(), static_cast<int>(ids.size()), "a");
  mark_items_not_matching(flags.data(), ids.data(), static_cast<int>(ids.size()), "");
  make_item_info_available();

  cleanup_item_info();
  cleanup_text_buffers();
  init_text_buffer();
  return 0;
}
