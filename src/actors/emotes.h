// Emotes: the gestures defined in "emotes.xml" and the chat words that trigger them. The
// chat's emote filter and the emotes window read the two tables. Main thread only.
#pragma once

#include <cstdint>

#include "core/hash_table.h"

// One emote, owned by emote_table.
struct emote_def {
  int32_t id;          // the number sent in PERFORM_EMOTE
  uint8_t barehanded;  // bit 2: left hand empty; bit 4: right hand empty
  uint8_t pose;        // 0 sitting, 1 walking, 2 running, 3 standing, 4 any other
  int32_t timeout;     // ms the emote may wait in an actor's queue; 2000 by default
  char name[20];
  char desc[80];
};

// One entry of emote_commands: a 32-byte block with the word (at most 20 characters) and
// the emote it triggers. The entry's key is the address of its own word.
struct emote_command {
  char command[24];
  emote_def* emote;
};
static_assert(sizeof(emote_command) == 32);

// Emote id -> emote_def, and chat word -> emote_command (text keys); null until the first
// emote, and the first word, was read.
extern hash_table* emote_table;
extern hash_table* emote_commands;

// The trigger word's entry, or null (no table, no such word).
const emote_command* find_emote_command(const char* word);
