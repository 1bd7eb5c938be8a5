// Chained hash tables with caller-given hash and equality functions, and the two name hashes.
// Not locked: each table belongs to one thread or to its owner's lock.
#pragma once

#include <cstdint>

struct hash_entry {
  uint64_t key;  // an integer, or a pointer stored as one
  void* value;
  hash_entry* next;
};

using hash_function = uint64_t (*)(uint64_t key);
using hash_equal_function = int (*)(uint64_t a, uint64_t b);
using hash_free_function = void (*)(void* value);

struct hash_table {
  int bucket_count;
  int entry_count;
  hash_entry** buckets;
  hash_entry* iter_entry;  // iteration state
  int iter_bucket;         // -1 before the first bucket
  hash_function hash;
  hash_equal_function equal;
  hash_free_function free_value;  // may be null
};

hash_table* alloc_hash_table(int bucket_count, hash_function hash, hash_equal_function equal,
                             hash_free_function free_value);
// Frees every entry (and its value when the table has a free function); 1, or 0 for null.
int destroy_hash_table(hash_table* table);
