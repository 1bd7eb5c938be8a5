/*
 * Sorts, searches and merges arrays through accessor functions, and builds on these a table of key
 * and value pairs filled in batches. Additions go unsorted behind the sorted part of the entries
 * array; a commit sorts that tail, merges both runs into the scratch array and exchanges the two
 * arrays. Lookups search the sorted part alone, so a pair must be committed before it can be
 * found. Keys are kept as pointers, so their texts must stay alive and unchanged while the table
 * is in use.
 */
#include "core/sort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine/logging.h"

// strcmp compares bytes as unsigned char, which is the byte order promised.
static bool key_less(const char* a, const char* b) { return strcmp(a, b) < 0; }

void sort_strings_multikey(void* array, sort_key_function key, sort_swap_function swap, unsigned count) {
  if (count < 2) return;
  // The items can only be moved by swaps, so sort their indices and then walk each cycle of
  // the resulting permutation once.
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key_less(key(array, a), key(array, b)); });
  std::vector<bool> placed(count, false);
  for (size_t start = 0; start < count; ++start) {
    if (placed[start]) continue;
    size_t at = start;
    placed[at] = true;
    // order[at] is the index of the item that belongs at position at. Keys c, a, b give order 1,
    // 2, 0: swapping 0 with 1 gives a, c, b, swapping 1 with 2 gives a, b, c, and order[2] is 0,
    // which closes the cycle.
    while (order[at] != start) {
      swap(array, at, order[at]);
      at = order[at];
      placed[at] = true;
    }
  }
}

int search_sorted_strings(const void* array, sort_key_function key, int count, const char* text) {
  if (count < 1) return -1;
  // The first index whose key is not less than the text.
  int low = 0, high = count;
  // For keys a, c, e and text c, the range 0-3 shrinks to 0-1 and then 1-1, so low is 1. A text
  // above every key ends with low equal to count, which must not be read.
  while (low < high) {
    int middle = low + (high - low) / 2;
    if (key_less(key(array, middle), text))
      low = middle + 1;
    else
      high = middle;
  }
  if (low == count || strcmp(key(array, low), text) != 0) return -1;
  return low;
}

void merge_sorted_strings(const void* source, void* target, sort_key_function key, sort_copy_function copy,
                          size_t run1, size_t run2) {
  size_t a = 0, b = run1, end = run1 + run2, out = 0;
  while (a < run1 && b < end) {
    // Only a strictly smaller key from the second run goes first, which keeps equal keys in run
    // order.
    if (key_less(key(source, b), key(source, a)))
      copy(source, b++, target, out++);
    else
      copy(source, a++, target, out++);
  }
  while (a < run1) copy(source, a++, target, out++);
  while (b < end) copy(source, b++, target, out++);
}

static const char* pair_key(const void* array, size_t index) {
  return static_cast<const sorted_string_pair*>(array)[index].key;
}

static void pair_swap(void* array, size_t i, size_t j) {
  auto* pairs = static_cast<sorted_string_pair*>(array);
  std::swap(pairs[i], pairs[j]);
}

static void pair_copy(const void* source, size_t source_index, void* target, size_t target_index) {
  static_cast<sorted_string_pair*>(target)[target_index] = static_cast<const sorted_string_pair*>(source)[source_index];
}

sorted_string_table* sorted_table_new(int capacity) {
  if (capacity < 1) {
    LOG_ERROR("Sorted table needs room for at least one pair, not %d", capacity);
    return nullptr;
  }
  auto* table = static_cast<sorted_string_table*>(calloc(1, sizeof(sorted_string_table)));
  if (table) {
    table->entries = static_cast<sorted_string_pair*>(calloc(capacity, sizeof(sorted_string_pair)));
    table->scratch = static_cast<sorted_string_pair*>(calloc(capacity, sizeof(sorted_string_pair)));
  }
  if (!table || !table->entries || !table->scratch) {
    LOG_ERROR("Failed to allocate memory for a sorted table");
    // calloc left the pointers null, so the free function copes with a table that is only partly
    // built.
    sorted_table_free(table);
    return nullptr;
  }
  table->capacity = capacity;
  return table;
}

int sorted_table_add(sorted_string_table* table, const char* key, void* value) {
  if (!table || !key) return 0;
  int used = table->sorted_count + table->pending_count;
  if (used >= table->capacity) {
    LOG_ERROR("Sorted table is full (%d pairs); \"%s\" not added", table->capacity, key);
    return 0;
  }
  table->entries[used] = {key, value};
  table->pending_count++;
  return 1;
}

int sorted_table_commit(sorted_string_table* table) {
  if (!table || table->pending_count == 0) return 0;
  int merged = table->pending_count;
  sort_strings_multikey(table->entries + table->sorted_count, pair_key, pair_swap, merged);
  merge_sorted_strings(table->entries, table->scratch, pair_key, pair_copy, table->sorted_count, merged);
  // After the exchange the old array becomes scratch, so an address returned by sorted_table_find
  // is good only until the next commit that merges pairs.
  std::swap(table->entries, table->scratch);
  table->sorted_count += merged;
  table->pending_count = 0;
  return merged;
}

void** sorted_table_find(sorted_string_table* table, const char* key) {
  if (!table || !key) return nullptr;
  // The search lands on the first of several equal keys, and the merge puts older pairs first, so
  // a pair from an earlier commit hides a later one with the same key.
  int index = search_sorted_strings(table->entries, pair_key, table->sorted_count, key);
  return index < 0 ? nullptr : &table->entries[index].value;
}

void sorted_table_for_each(sorted_string_table* table, void (*function)(void* value)) {
  if (!table || !function) return;
  for (int i = 0; i < table->sorted_count + table->pending_count; ++i) function(table->entries[i].value);
}

void sorted_table_free(sorted_string_table* table) {
  if (!table) return;
  free(table->entries);
  free(table->scratch);
  free(table);
}
