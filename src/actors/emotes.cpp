#include "actors/emotes.h"

#include "core/hash_table.h"

hash_table* emote_table = nullptr;

emote_def* find_emote(int id) {
  if (!emote_table || id < 0) return nullptr;
  hash_entry* entry = hash_table_find(emote_table, static_cast<uint64_t>(id));
  return entry ? static_cast<emote_def*>(entry->value) : nullptr;
}
