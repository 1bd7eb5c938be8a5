#include "actors/emotes.h"

#include "core/hash_table.h"

hash_table* emote_table = nullptr;

emote_def* find_emote(int id) {
  if (!emote_table || id < 0) return nullptr;
  hash_entry* entry = hash_table_find(emote_table, static_cast<uint64_t>(id));
  return entry ? static_cast<emote_def*>(entry->value) : nullptr;
}

// Filled when "emotes.xml" is read; until then no word triggers an emote.
hash_table* emote_commands = nullptr;

const emote_command* find_emote_command(const char* word) {
  if (!word || !emote_commands) return nullptr;
  hash_entry* entry = hash_table_find(emote_commands, text_key(word));
  return entry ? static_cast<const emote_command*>(entry->value) : nullptr;
}
