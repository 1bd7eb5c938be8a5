/*
 * Maps 64-bit keys to values through a fixed number of buckets, each a linked chain. The hash
 * function picks the bucket and the equal function decides the match, so the two must agree: keys
 * that compare equal need the same hash. String keys are addresses cast to integers, and their
 * text must stay alive and unchanged while stored. The table holds one iteration cursor, so only
 * one walk can be in progress at a time.
 */
#include "core/hash_table.h"

#include <cstdlib>
#include <cstring>

#include "engine/logging.h"

hash_table* alloc_hash_table(int bucket_count, hash_function hash, hash_equal_function equal,
                             hash_free_function free_value) {
  // A table without buckets would divide by zero on the first key.
  if (bucket_count < 1) {
    LOG_ERROR("Hash table needs at least one bucket, not %d", bucket_count);
    return nullptr;
  }
  auto* table = static_cast<hash_table*>(calloc(1, sizeof(hash_table)));
  if (!table) return nullptr;
  table->buckets = static_cast<hash_entry**>(calloc(static_cast<size_t>(bucket_count), sizeof(hash_entry*)));
  if (!table->buckets) {
    free(table);
    return nullptr;
  }
  table->bucket_count = bucket_count;
  // With no current entry, -1 makes hash_table_iter_next start at bucket 0 even without a begin
  // call.
  table->iter_bucket = -1;
  table->hash = hash;
  table->equal = equal;
  table->free_value = free_value;
  return table;
}

int destroy_hash_table(hash_table* table) {
  if (!table) return 0;
  for (int i = 0; i < table->bucket_count; ++i) {
    hash_entry* entry = table->buckets[i];
    while (entry) {
      hash_entry* next = entry->next;
      // Only the value is released; memory behind a string key remains the caller's.
      if (table->free_value) table->free_value(entry->value);
      free(entry);
      entry = next;
    }
  }
  free(table->buckets);
  free(table);
  return 1;
}

static hash_entry** bucket_of(hash_table* table, uint64_t key) {
  return &table->buckets[table->hash(key) % static_cast<uint64_t>(table->bucket_count)];
}

hash_entry* hash_table_find(hash_table* table, uint64_t key) {
  if (!table || !table->hash || !table->equal) return nullptr;
  for (hash_entry* entry = *bucket_of(table, key); entry; entry = entry->next)
    if (table->equal(key, entry->key)) return entry;
  return nullptr;
}

int hash_table_insert(hash_table* table, uint64_t key, void* value) {
  if (!table || !table->hash) return 0;
  auto* entry = static_cast<hash_entry*>(malloc(sizeof(hash_entry)));
  if (!entry) return 0;
  // Duplicates are not checked, and the new entry goes in front. After inserting key 5 with A and
  // then B, a find gives B, and a remove takes out both and returns 2.
  hash_entry** bucket = bucket_of(table, key);
  *entry = {key, value, *bucket};
  *bucket = entry;
  table->entry_count++;
  return 1;
}

int hash_table_remove(hash_table* table, uint64_t key) {
  if (!table || !table->hash || !table->equal) return 0;
  int removed = 0;
  // link addresses the pointer that leads to the current entry, so the head of a chain is unlinked
  // like any other. After a removal it stays put, as it already leads to the next entry.
  hash_entry** link = bucket_of(table, key);
  while (*link) {
    hash_entry* entry = *link;
    if (!table->equal(key, entry->key)) {
      link = &entry->next;
      continue;
    }
    *link = entry->next;
    if (table->free_value) table->free_value(entry->value);
    free(entry);
    table->entry_count--;
    removed++;
  }
  return removed;
}

void hash_table_iter_begin(hash_table* table) {
  if (!table) return;
  // The first head together with bucket -1 marks an entry not yet handed out. Entries returned
  // during the walk must stay in the table until the following call, which reads their next
  // pointer.
  table->iter_entry = table->buckets[0];
  table->iter_bucket = -1;
}

hash_entry* hash_table_iter_next(hash_table* table) {
  if (!table || table->iter_bucket >= table->bucket_count) return nullptr;
  if (table->iter_bucket == -1 && table->iter_entry && table->iter_entry == table->buckets[0]) {
    table->iter_bucket = 0;
    return table->iter_entry;
  }
  if (table->iter_entry && table->iter_entry->next) {
    table->iter_entry = table->iter_entry->next;
    return table->iter_entry;
  }
  for (int i = table->iter_bucket + 1; i < table->bucket_count; ++i) {
    if (table->buckets[i]) {
      table->iter_bucket = i;
      table->iter_entry = table->buckets[i];
      return table->iter_entry;
    }
  }
  // Parks the cursor past the end, so further calls keep returning null until a new begin.
  table->iter_bucket = table->bucket_count;
  table->iter_entry = nullptr;
  return nullptr;
}

uint64_t hash_key_identity(uint64_t key) { return key; }

int hash_keys_equal(uint64_t a, uint64_t b) { return a == b; }

uint64_t hash_string_key(uint64_t key) {
  // For "a" (97) this gives 5381 * 33 + 97 - 1 = 177669. A byte above 127 is added as a negative
  // number, wrapping modulo 2^64.
  uint64_t h = 5381;
  // Bytes count as signed chars: stored name orders depend on these exact values.
  for (const char* p = reinterpret_cast<const char*>(key); *p; ++p)
    h = h * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(*p)));
  return h - 1;
}

int string_keys_equal(uint64_t a, uint64_t b) {
  return strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
}

uint32_t hash_name_bytes(const void* bytes, size_t length) {
  uint32_t h = 0x811C9DC5u;
  const auto* p = static_cast<const unsigned char*>(bytes);
  // The length sets the end, so zero bytes are hashed too, and bytes count as unsigned here. A
  // length of 0 returns the starting value.
  for (size_t i = 0; i < length; ++i) h = (h * 1607u) ^ p[i];
  return h;
}
