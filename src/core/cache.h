// Named caches of loaded resources (textures, 3D object files) with size accounting and
// expiry after disuse, under one top-level cache of caches that the main loop sweeps.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

using cache_free_callback = void (*)(void* data);
using cache_shrink_callback = size_t (*)(void* data);

struct named_cache_entry {
  void* data;
  int size;            // bytes
  uint32_t last_used;  // loop_time_ms
  int hits;            // since the last sweep
  const char* name;    // the caller's text, not copied
};

struct named_cache {
  named_cache_entry** entries;  // sorted by name
  named_cache_entry* last_hit;
  int count;
  int capacity;
  uint32_t last_sweep;  // loop_time_ms
  int expiry;           // ms; 0 = never swept
  cache_free_callback free_item;
  cache_shrink_callback shrink_item;
};

// The top-level cache of caches; null before cache_setup_top and after shutdown deletes it.
extern named_cache* cache_system;

void cache_setup_top(int capacity);
named_cache* cache_new_named(const char* name, int capacity, cache_free_callback free_item);
void cache_set_expiry(named_cache* cache, int ms);
void cache_set_shrink_callback(named_cache* cache, cache_shrink_callback shrink_item);
// Drops every entry (calling the free callback on each) and frees the cache.
void cache_delete(named_cache* cache);
void cache_sweep_all();
