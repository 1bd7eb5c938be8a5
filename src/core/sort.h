// Sorting, searching and merging arrays of items keyed by NUL-terminated texts, in ascending
// byte order, through caller-given accessors so any item layout will do; and
// sorted_string_table, (key, value) pairs gathered unsorted and merged in batches.
// Not locked: each array or table belongs to one thread.
#pragma once

#include <cstddef>

using sort_key_function = const char* (*)(const void* array, size_t index);
using sort_swap_function = void (*)(void* array, size_t i, size_t j);
using sort_copy_function = void (*)(const void* source, size_t source_index, void* target, size_t target_index);

// Sorts items 0 to count-1 into ascending byte order of their keys (equal keys end adjacent,
// in no set order).
void sort_strings_multikey(void* array, sort_key_function key, sort_swap_function swap, unsigned count);
// The index of an item of the sorted array whose key is text, or -1 (also for count < 1).
int search_sorted_strings(const void* array, sort_key_function key, int count, const char* text);
// Merges the sorted run source[0, run1) with the sorted run source[run1, run1+run2) into
// target from index 0 on; on equal keys run 1 comes first.
void merge_sorted_strings(const void* source, void* target, sort_key_function key, sort_copy_function copy,
                          size_t run1, size_t run2);

struct sorted_string_pair {
  const char* key;  // not owned
  void* value;      // not owned
};

struct sorted_string_table {
  int pending_count;  // pairs added since the last commit, stored after the sorted ones
  int capacity;       // pairs each array holds
  int sorted_count;   // pairs at the start of entries, in ascending byte order of their keys
  sorted_string_pair* entries;
  sorted_string_pair* scratch;  // merge target, exchanged with entries at each commit
};

// A new empty table for capacity pairs, or null (logged) for a capacity below 1 or without memory.
sorted_string_table* sorted_table_new(int capacity);
// Stores the pair as pending: 1, or 0 (logged) when the table is full.
int sorted_table_add(sorted_string_table* table, const char* key, void* value);
// Sorts the pending pairs into the sorted ones; returns how many pending pairs were merged.
int sorted_table_commit(sorted_string_table* table);
// The address of the value of a sorted pair with that key, or null; pending pairs are not seen.
void** sorted_table_find(sorted_string_table* table, const char* key);
// Calls function with every stored value, sorted and pending, in array order.
void sorted_table_for_each(sorted_string_table* table, void (*function)(void* value));
// Releases the arrays and the table itself. Null is allowed.
void sorted_table_free(sorted_string_table* table);
