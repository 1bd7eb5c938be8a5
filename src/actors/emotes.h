// The emote records: what "emotes.xml" defines per emote (its number, pose, hands, time-out
// and animation steps) and the table that finds an emote by number. The actor creation code
// reads an emote's pose from it; the command step and the emote queue play the steps.
// The table is filled once at start-up and only read afterwards; main thread only.
#pragma once

#include <cstdint>

#include "core/hash_table.h"

constexpr int MAX_EMOTE_FRAMES = 8;
constexpr int EMOTE_CATEGORIES = 13;
constexpr int EMOTE_POSES = 4;

// An emote's pose kind: an emote of the first four kinds can stand in for that pose's
// animation (sit_pose, walk_pose, run_pose, stand_pose of the actor record).
enum emote_pose : uint8_t {
  EMOTE_SITTING = 0,
  EMOTE_WALKING = 1,
  EMOTE_RUNNING = 2,
  EMOTE_STANDING = 3,
  EMOTE_NO_POSE = 4,
};

// One step of an emote: up to eight emote frame numbers played together.
struct emote_anim_list {
  int32_t count;  // 1..8
  int32_t frames[MAX_EMOTE_FRAMES];
  emote_anim_list* next;
};

struct emote_def {
  int32_t id;
  uint8_t barehanded;  // 2: the shield hand must be empty; 4: the weapon hand
  uint8_t pose;        // emote_pose
  int32_t timeout;     // ms the emote may wait in an actor's queue
  // By category (race x 2 + sex, 12 for monsters), pose and whether the actor is carried.
  emote_anim_list* anims[EMOTE_CATEGORIES][EMOTE_POSES][2];
  char name[20];
  char desc[80];
};

// Emote number -> emote_def; null until the first emote is read.
extern hash_table* emote_table;

// The emote of that number, or null.
emote_def* find_emote(int id);

// One entry of emote_commands: a 32-byte block with the word (at most 20 characters) and
// the emote it triggers. The entry's key is the address of its own word.
struct emote_command {
  char command[24];
  emote_def* emote;
};
static_assert(sizeof(emote_command) == 32);

// Chat word -> emote_command (text keys); null until the first word was read.
extern hash_table* emote_commands;

// The trigger word's entry, or null (no table, no such word).
const emote_command* find_emote_command(const char* word);
