// Stored recipe files of any content through both readers: the bytes as a fixed-record file
// (whole records only, as the loader hands them over) and as a names file. The bytes come in a
// heap block of exactly their size, so a read past the end trips the address sanitizer; every
// recipe read is then checked against the repair rule and its name walked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_client_support.h"
#include "items/manufacture.h"

namespace {
constexpr int TABLE_SIZE = 40;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), true);
  (void)ready;
  std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
  if (size) memcpy(file.get(), data, size);
  recipe_entry table[TABLE_SIZE] = {};
  recipe_item line[RECIPE_ITEM_COUNT] = {};
  const size_t whole = size - size % RECIPE_RECORD_SIZE;
  const int filled = read_recipe_records(file.get(), whole, table, TABLE_SIZE, line);
  if (filled < 0 || filled > TABLE_SIZE) __builtin_trap();
  for (int i = 0; i < filled; ++i)
    for (const recipe_item& item : table[i].items)
      if (item.quantity != 0 && item.id == 0 && item.image_id != RECIPE_UID_ZERO_IMAGE) __builtin_trap();
  read_recipe_names(reinterpret_cast<const char*>(file.get()), size, table, TABLE_SIZE);
  for (recipe_entry& r : table) {
    if (r.name && (strlen(r.name) == 0 || strlen(r.name) > RECIPE_NAME_MAX || strchr(r.name, '\n'))) __builtin_trap();
    free(r.name);
  }
  return 0;
}
