#include "core/hash_table.h"

#include <cstdlib>

hash_table* alloc_hash_table(int bucket_count, hash_function hash, hash_equal_function equal,
                             hash_free_function free_value) {
  auto* table = static_cast<hash_table*>(calloc(1, sizeof(hash_table)));
  if (!table) return nullptr;
  table->buckets = static_cast<hash_entry**>(calloc(bucket_count > 0 ? bucket_count : 1, sizeof(hash_entry*)));
  if (!table->buckets) {
    free(table);
    return nullptr;
  }
  table->bucket_count = bucket_count;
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
      if (table->free_value) table->free_value(entry->value);
      free(entry);
      entry = next;
    }
  }
  free(table->buckets);
  free(table);
  return 1;
}
