#include "actors/emotes.h"

// Per run: filled by the reading of "emotes.xml", which comes with the emotes issue; until
// then no word triggers an emote.
hash_table* emote_table = nullptr;
hash_table* emote_commands = nullptr;

const emote_command* find_emote_command(const char* word) {
  if (!word || !emote_commands) return nullptr;
  hash_entry* entry = hash_table_find(emote_commands, text_key(word));
  return entry ? static_cast<const emote_command*>(entry->value) : nullptr;
}
