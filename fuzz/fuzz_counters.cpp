// Counters files of any content through the binary reader: the bytes come in a heap block of
// exactly their size, so a read past the end trips the address sanitizer. Every entry read
// must be a name of 1 to 100 characters in a category of 1 to 15 that the look-up finds (at
// its first place, for a name the file holds twice), and the file written from what was read
// must read back to the same file.
#include <cstdint>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "fuzz_client_support.h"
#include "items/counters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz_client::setup(), true);
  (void)ready;
  std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
  if (size) memcpy(file.get(), data, size);
  cleanup_counters();
  const int records = read_counter_records(file.get(), size);
  int entries = 0;
  for (int category = 1; category <= NUM_COUNTERS; ++category) {
    const Counter* table = counter_entries(category);
    for (int i = 0; i < counter_entry_count(category); ++i) {
      const size_t length = strlen(table[i].name);
      if (length == 0 || length > COUNTER_NAME_MAX || table[i].n_session != 0) __builtin_trap();
      const int found = find_counter(category, table[i].name, table[i].extra);
      if (found < 0 || found > i || strcasecmp(table[found].name, table[i].name) != 0 ||
          table[found].extra != table[i].extra)
        __builtin_trap();
      ++entries;
    }
  }
  if (entries != records) __builtin_trap();
  const std::vector<uint8_t> written = counter_file_bytes();
  cleanup_counters();
  if (read_counter_records(written.data(), written.size()) != records) __builtin_trap();
  if (counter_file_bytes() != written) __builtin_trap();
  // Sorting and a listing walk what was read.
  for (int category = 1; category <= NUM_COUNTERS; ++category) sort_counter_category(category, -3);
  list_session_counters("");
  cleanup_counters();
  return 0;
}
