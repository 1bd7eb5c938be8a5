/*
 * Keeps records in arrays sorted by name and finds them through a one-entry shortcut, a binary
 * search on the name or a scan for the data pointer. A cache created while cache_system is set is
 * registered as an entry of that top-level cache, and size changes of its own entries are carried
 * into that entry, so cache_setup_top has to run before the caches it should cover. Lookups stamp
 * an entry with the time and a hit. The sweep reads those stamps through the top-level cache to
 * decide what is idle, then drops or shrinks it.
 */
#include "core/cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chat/text_buffer.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "hud/game_window.h"
#include "ui/windows.h"

named_cache* cache_system = nullptr;

namespace {

constexpr int top_cache_expiry_ms = 60000;
constexpr int usage_line_size = 256;

void delete_registered_cache(void* data) { cache_delete(static_cast<named_cache*>(data)); }

// The record's own cost in the top-level cache before anything is put in it.
int initial_registered_size(int capacity) { return capacity * 8 + 48; }

// Compared in 64 bits so that a stamp near the end of the u32 tick range does not wrap.
bool expired(uint32_t stamp, int expiry, uint32_t now) {
  // The limit itself is still live: an entry stamped 1000 with an expiry of 60000 is kept at 61000
  // and expired from 61001.
  return static_cast<uint64_t>(stamp) + static_cast<uint64_t>(expiry) < now;
}

// Marks a use. The sweep spares an entry with hits above zero however old its stamp is, so both
// fields have to be set together.
void stamp_hit(named_cache* cache, named_cache_entry* entry) {
  entry->last_used = loop_time_ms;
  ++entry->hits;
  cache->last_hit = entry;
}

// The entry holding data, without counting a use: the shortcut first, then a scan.
named_cache_entry* find_by_data(named_cache* cache, const void* data) {
  if (cache->last_hit && cache->last_hit->data == data) return cache->last_hit;
  // The array is ordered by name, so a data pointer can only be found by a linear scan.
  for (int i = 0; i < cache->count; ++i)
    if (cache->entries[i]->data == data) return cache->entries[i];
  return nullptr;
}

// Carries a size change of an entry of a named cache into that cache's total in the
// top-level cache.
void account_in_top(named_cache* cache, int delta) {
  // The top-level cache has no parent entry to account in. The size below is written without a
  // stamp, so bookkeeping does not count as a use of the cache's entry.
  if (!cache_system || cache == cache_system) return;
  if (named_cache_entry* own = find_by_data(cache_system, cache)) own->size += delta;
}

void change_entry_size(named_cache* cache, named_cache_entry* entry, int delta) {
  entry->size += delta;
  account_in_top(cache, delta);
  stamp_hit(cache, entry);
}

// Index of the first entry whose name is not less than name.
int lower_bound_by_name(const named_cache* cache, const char* name) {
  // Gives a position from 0 to count, where count means that every name sorts before the one asked
  // for. With "a", "c", "c" stored, "c" gives 1 and "d" gives 3.
  auto* first = cache->entries;
  auto* found = std::lower_bound(first, first + cache->count, name,
                                 [](const named_cache_entry* e, const char* n) { return strcmp(e->name, n) < 0; });
  return static_cast<int>(found - first);
}

}  // namespace

void cache_setup_top(int capacity) {
  // Built before cache_system is set, so the top-level cache is not registered in itself.
  named_cache* top = cache_new_named("", capacity, delete_registered_cache);
  // After a failed allocation top is null: this call ignores it and cache_system ends up null, so
  // later caches work unregistered and the sweep does nothing.
  cache_set_expiry(top, top_cache_expiry_ms);
  cache_system = top;
}

named_cache* cache_new_named(const char* name, int capacity, cache_free_callback free_item) {
  auto* cache = static_cast<named_cache*>(calloc(1, sizeof(named_cache)));
  if (!cache) return nullptr;
  // At least one slot is requested because calloc may return null for zero bytes, which would look
  // like a failure. A capacity of 0 then refuses every insert.
  cache->entries = static_cast<named_cache_entry**>(calloc(capacity > 0 ? capacity : 1, sizeof(named_cache_entry*)));
  if (!cache->entries) {
    free(cache);
    return nullptr;
  }
  cache->capacity = capacity > 0 ? capacity : 0;
  cache->free_item = free_item;
  cache->last_sweep = loop_time_ms;
  // A capacity of 100 starts at 100 * 8 + 48 = 848 bytes. The name pointer is kept by the
  // top-level entry, so it must outlive the cache. If registration fails the cache is still
  // returned and usable, but the sweep does not reach it.
  if (cache_system && !cache_insert_entry(cache_system, name ? name : "", cache, initial_registered_size(capacity)))
    LOG_WARNING("Cache '%s' could not be registered in the top-level cache", name ? name : "");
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
  // Entries go from the end, so a drop has nothing to shift. cache_system stays set while the
  // top-level cache is emptied, because the caches deleted by its callback still search it.
  if (cache->entries) {
    while (cache->count > 0) cache_drop_entry(cache, cache->entries[cache->count - 1]);
    free(cache->entries);
    cache->entries = nullptr;
  }
  if (cache == cache_system) {
    cache_system = nullptr;
  } else if (cache_system) {
    // The entry's data is cleared first so that dropping it does not delete this cache again.
    if (named_cache_entry* own = find_by_data(cache_system, cache)) {
      own->data = nullptr;
      cache_drop_entry(cache_system, own);
    }
  }
  free(cache);
}

named_cache_entry* cache_insert_entry(named_cache* cache, const char* name, void* data, int size) {
  // On any refusal the free callback is not run, so data remains the caller's to release.
  if (!cache || !cache->entries || !name || cache->count >= cache->capacity) return nullptr;
  auto* entry = static_cast<named_cache_entry*>(calloc(1, sizeof(named_cache_entry)));
  if (!entry) return nullptr;
  entry->data = data;
  entry->size = size;
  entry->last_used = loop_time_ms;
  // Starting at one hit keeps the next sweep from treating a new entry as idle.
  entry->hits = 1;
  entry->name = name;
  int at = lower_bound_by_name(cache, name);
  // The count check above guarantees the extra slot. With count 5 and at 2, the pointers in slots
  // 2 to 4 move to 3 to 5.
  memmove(cache->entries + at + 1, cache->entries + at, sizeof(named_cache_entry*) * (cache->count - at));
  cache->entries[at] = entry;
  ++cache->count;
  cache->last_hit = entry;
  account_in_top(cache, size);
  return entry;
}

named_cache_entry* cache_find_entry_by_name(named_cache* cache, const char* name) {
  if (!cache || !cache->entries || !name) return nullptr;
  // With duplicate names the shortcut may return whichever of them was used last, while the binary
  // search returns the first in the array.
  named_cache_entry* entry = cache->last_hit;
  if (!entry || strcmp(entry->name, name) != 0) {
    int at = lower_bound_by_name(cache, name);
    if (at >= cache->count || strcmp(cache->entries[at]->name, name) != 0) return nullptr;
    entry = cache->entries[at];
  }
  stamp_hit(cache, entry);
  return entry;
}

void* cache_lookup_data(named_cache* cache, const char* name) {
  named_cache_entry* entry = cache_find_entry_by_name(cache, name);
  return entry ? entry->data : nullptr;
}

named_cache_entry* cache_find_entry_by_data(named_cache* cache, const void* data) {
  if (!cache || !cache->entries) return nullptr;
  named_cache_entry* entry = find_by_data(cache, data);
  if (entry) stamp_hit(cache, entry);
  return entry;
}

uint32_t cache_change_size(named_cache* cache, int delta, const void* data) {
  if (!cache || !cache->entries) return 0;
  named_cache_entry* entry = find_by_data(cache, data);
  if (!entry) return 0;
  change_entry_size(cache, entry, delta);
  return loop_time_ms;
}

void cache_drop_entry(named_cache* cache, named_cache_entry* entry) {
  if (!cache || !cache->entries || !entry) return;
  // The pointer is only compared until it is found here, so a record that does not belong to this
  // cache is ignored without being read.
  int at = -1;
  for (int i = 0; i < cache->count; ++i) {
    if (cache->entries[i] == entry) {
      at = i;
      break;
    }
  }
  if (at < 0) return;
  // Has to run while the record still exists, since its size is what the parent total loses.
  account_in_top(cache, -entry->size);
  // The record leaves the array before the free callback runs: the callback of the
  // top-level cache deletes a whole cache, which looks itself up in this very array.
  void* data = entry->data;
  --cache->count;
  // The shortcut may point at the record about to be freed.
  cache->last_hit = nullptr;
  memmove(cache->entries + at, cache->entries + at + 1, sizeof(named_cache_entry*) * (cache->count - at));
  cache->entries[cache->count] = nullptr;
  free(entry);
  // Null data skips the callback, which is how cache_delete unregisters a cache without deleting
  // it twice.
  if (cache->free_item && data) cache->free_item(data);
}

void cache_sweep_all() {
  uint32_t now = loop_time_ms;
  named_cache* top = cache_system;
  if (now == 0 || !top || top->expiry == 0) return;
  // With the last sweep at 120000 and an expiry of 60000, the next one runs from 180000 on.
  if (static_cast<uint64_t>(top->last_sweep) + static_cast<uint64_t>(top->expiry) > now) return;

  // Dropping an entry forgets it, so only while the player is in the game, where anything
  // dropped can be loaded again.
  if (win_is_shown(game_root_window_id)) {
    for (int i = 0; i < top->count; ++i) {
      auto* cache = static_cast<named_cache*>(top->entries[i]->data);
      if (!cache || !cache->entries || cache->expiry == 0 || !cache->free_item) continue;
      // Goes backwards because a drop shifts the later entries down, while the indexes still to be
      // visited stay valid.
      for (int j = cache->count - 1; j >= 0; --j) {
        named_cache_entry* entry = cache->entries[j];
        if (entry->data && entry->hits == 0 && expired(entry->last_used, cache->expiry, now))
          cache_drop_entry(cache, entry);
      }
      cache->last_sweep = now;
    }
  }

  // Runs whether or not the game window is shown, since shrinking keeps the record and its name.
  for (int i = 0; i < top->count; ++i) {
    auto* cache = static_cast<named_cache*>(top->entries[i]->data);
    if (!cache || !cache->entries || cache->expiry == 0 || !cache->shrink_item) continue;
    for (int j = 0; j < cache->count; ++j) {
      named_cache_entry* entry = cache->entries[j];
      if (!entry->data) continue;
      if (entry->hits == 0 && expired(entry->last_used, cache->expiry, now)) {
        auto freed = static_cast<int>(cache->shrink_item(entry->data));
        // This also stamps the entry as used, even when nothing was freed. The next sweep
        // therefore just clears its hits, and a later one may shrink it again.
        change_entry_size(cache, entry, -freed);
      } else {
        // Clearing the count makes the entry a candidate for a later sweep, unless a lookup raises
        // it again first.
        entry->hits = 0;
      }
    }
    cache->last_sweep = now;
  }
  top->last_sweep = now;
}

unsigned int cache_size_for_display(unsigned int bytes, char* unit) {
  // Divisions round down: 100000 stays in bytes, 100001 becomes 97 K and 150000000 becomes 143 M.
  if (bytes > 100000000u) {
    *unit = 'M';
    return bytes / 1048576u;
  }
  if (bytes > 100000u) {
    *unit = 'K';
    return bytes / 1024u;
  }
  *unit = ' ';
  return bytes;
}

void cache_print_usage(named_cache* cache) {
  if (!cache || !cache->entries) return;
  for (int i = 0; i < cache->count; ++i) {
    const named_cache_entry* entry = cache->entries[i];
    char unit = ' ';
    unsigned int value = cache_size_for_display(static_cast<unsigned int>(entry->size), &unit);
    char line[usage_line_size];
    if (cache == cache_system) {
      // Only entries of the top-level cache hold a named_cache as data, so the cast and the item
      // count are limited to this branch.
      const auto* listed = static_cast<const named_cache*>(entry->data);
      snprintf_capped(line, sizeof(line), "%s %6d%c - %d: %s (%d %s)", caches_str, static_cast<int>(value), unit, i,
                      entry->name, listed ? listed->count : 0, cachei_str);
    } else {
      snprintf_capped(line, sizeof(line), "%s %6d%c - %d: %s", caches_str, static_cast<int>(value), unit, i,
                      entry->name);
    }
    add_coloured_text_line(2, 3, line, -1);
    chat_log_write(3, line, static_cast<int>(strlen(line)));
  }
}
