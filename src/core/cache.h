// Named caches of loaded resources (textures, 3D object files) with size accounting and
// expiry after disuse, under one top-level cache of caches that the main loop sweeps.
// Every time stamp is loop_time_ms. Entry names are the caller's texts (not copied) and
// must live as long as their entries. Main thread only: no lock.
#pragma once

#include <cstddef>
#include <cstdint>

using cache_free_callback = void (*)(void* data);
// Releases what it can of an idle entry's data and returns the bytes it freed.
using cache_shrink_callback = size_t (*)(void* data);

struct named_cache_entry {
  void* data;
  int size;            // bytes
  uint32_t last_used;  // loop_time_ms
  int hits;            // since the last sweep
  const char* name;    // the caller's text, not copied
};

struct named_cache {
  named_cache_entry** entries;  // sorted by name (strcmp), capacity slots
  named_cache_entry* last_hit;  // one-entry shortcut for repeated lookups
  int count;
  int capacity;
  uint32_t last_sweep;  // loop_time_ms
  int expiry;           // ms an entry may stay unused; 0 = never swept
  cache_free_callback free_item;
  cache_shrink_callback shrink_item;
};

// The top-level cache of caches: one entry per named cache, whose size is that cache's
// total. Null before cache_setup_top and after shutdown deletes it.
extern named_cache* cache_system;

// Creates the top-level cache (capacity slots, expiry 60 s, deleting a registered cache
// when its entry is dropped).
void cache_setup_top(int capacity);
// A new empty cache, registered in the top-level cache when that exists; null when an
// allocation fails.
named_cache* cache_new_named(const char* name, int capacity, cache_free_callback free_item);
void cache_set_expiry(named_cache* cache, int ms);
void cache_set_shrink_callback(named_cache* cache, cache_shrink_callback shrink_item);
// Drops every entry (calling the free callback on each), unregisters the cache and frees
// it. Deleting the top-level cache deletes every cache still registered first and clears
// cache_system. A null cache is ignored.
void cache_delete(named_cache* cache);

// Adds an entry in name order (in front of an equal name); null when the cache is full or
// an allocation fails, with nothing changed.
named_cache_entry* cache_insert_entry(named_cache* cache, const char* name, void* data, int size);
// Finds by name, stamping the entry as used now and counting a hit; null when absent.
named_cache_entry* cache_find_entry_by_name(named_cache* cache, const char* name);
void* cache_lookup_data(named_cache* cache, const char* name);
// Finds by data pointer, stamping and counting as above.
named_cache_entry* cache_find_entry_by_data(named_cache* cache, const void* data);
// Adds delta bytes to the entry holding data; returns loop_time_ms, or 0 when the data is
// not in the cache.
uint32_t cache_change_size(named_cache* cache, int delta, const void* data);
// Removes the entry (calling the free callback on its data) and frees the record.
void cache_drop_entry(named_cache* cache, named_cache_entry* entry);

// The periodic sweep, at most once per top-level expiry: drops idle entries of caches
// with a free callback while the game window is shown, and asks the shrink callback of
// each cache to release idle entries.
void cache_sweep_all();
// The figure and unit of a size on a usage line: bytes with a blank up to 100000, then
// whole KiB ('K'), and whole MiB ('M') above 100000000.
unsigned int cache_size_for_display(unsigned int bytes, char* unit);
// One console and server-log line per entry ("mem" and "cache" commands).
void cache_print_usage(named_cache* cache);
