// Chained hash tables with caller-given hash, equality and value-free functions, and the two
// name hashes that order names in the texture cache and the virtual file system.
// Not locked: each table belongs to one thread or to its owner's lock.
#pragma once

#include <cstddef>
#include <cstdint>

struct hash_entry {
  uint64_t key;  // an integer, or a pointer stored as one (text_key)
  void* value;
  hash_entry* next;
};

using hash_function = uint64_t (*)(uint64_t key);
using hash_equal_function = int (*)(uint64_t a, uint64_t b);
using hash_free_function = void (*)(void* value);

struct hash_table {
  int bucket_count;
  int entry_count;
  hash_entry** buckets;  // bucket_count chains, newest entry first
  hash_entry* iter_entry;  // iteration: current entry
  int iter_bucket;         // iteration: current bucket, -1 before the first
  hash_function hash;
  hash_equal_function equal;
  hash_free_function free_value;  // may be null: values are then the caller's
};

// A new empty table, or null when bucket_count is below 1 or memory runs out.
hash_table* alloc_hash_table(int bucket_count, hash_function hash, hash_equal_function equal,
                             hash_free_function free_value);
// Frees every entry (and its value when the table has a free function); 1, or 0 for null.
int destroy_hash_table(hash_table* table);

// The newest entry whose key equals key, or null (also when the table or a function is missing).
hash_entry* hash_table_find(hash_table* table, uint64_t key);
// Adds an entry in front of its chain without looking for an equal key. 1, or 0 when the
// table or its hash is missing or memory runs out.
int hash_table_insert(hash_table* table, uint64_t key, void* value);
// Removes every entry equal to key, freeing the values when the table has a free function;
// returns how many went.
int hash_table_remove(hash_table* table, uint64_t key);

// Walks every entry in bucket order, newest first within a bucket. The table must not change
// during a walk.
void hash_table_iter_begin(hash_table* table);
hash_entry* hash_table_iter_next(hash_table* table);

// The pair for integer keys.
uint64_t hash_key_identity(uint64_t key);
int hash_keys_equal(uint64_t a, uint64_t b);

// The pair for text keys: the key holds a pointer to a NUL-terminated text (see text_key).
uint64_t hash_string_key(uint64_t key);
int string_keys_equal(uint64_t a, uint64_t b);
inline uint64_t text_key(const char* text) { return reinterpret_cast<uintptr_t>(text); }

// 32-bit hash of a byte string; names are ordered by it, so its values must never change.
uint32_t hash_name_bytes(const void* bytes, size_t length);
