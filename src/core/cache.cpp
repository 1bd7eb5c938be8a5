#include "core/cache.h"

#include <cstdlib>

named_cache* cache_system = nullptr;

void cache_setup_top(int capacity) {
  cache_system = cache_new_named("", capacity, nullptr);
  cache_set_expiry(cache_system, 60000);
}

named_cache* cache_new_named(const char*, int capacity, cache_free_callback free_item) {
  auto* cache = static_cast<named_cache*>(calloc(1, sizeof(named_cache)));
  if (!cache) return nullptr;
  cache->entries = static_cast<named_cache_entry**>(calloc(capacity > 0 ? capacity : 1, sizeof(named_cache_entry*)));
  if (!cache->entries) {
    free(cache);
    return nullptr;
  }
  cache->capacity = capacity;
  cache->free_item = free_item;
  return cache;
}

void cache_set_expiry(named_cache* cache, int ms) {
  if (cache) cache->expiry = ms;
}

void cache_set_shrink_callback(named_cache* cache, cache_shrink_callback shrink_item) {
  if (cache) cache->shrink_item = shrink_item;
}

void cache_delete(named_cache* cache) {
  if (!cache) return;
  for (int i = cache->count - 1; i >= 0; --i) {
    if (cache->free_item && cache->entries[i]->data) cache->free_item(cache->entries[i]->data);
    free(cache->entries[i]);
  }
  free(cache->entries);
  free(cache);
}

void cache_sweep_all() {}
