// Emotes: what "emotes.xml" defines per emote (its number, command word, pose, hands,
// time-out and, per actor category, pose and carried state, the animation steps), the tables
// that find an emote by number and by word, and the per-actor emote queue with the playing
// of an emote's steps. The tables are filled once at start-up and only read afterwards; an
// actor's emote queue and playing state are touched only with the actor registry lock held.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/hash_table.h"

struct actor_record;

constexpr int MAX_EMOTE_FRAMES = 8;
constexpr int EMOTE_CATEGORIES = 13;
constexpr int EMOTE_POSES = 4;
// How long an emote may wait in an actor's queue when its definition gives no time.
constexpr int EMOTE_DEFAULT_TIMEOUT_MS = 2000;
// The hands an emote needs free (emote_def barehanded bits).
constexpr uint8_t EMOTE_LEFT_HAND_FREE = 2;   // the shield hand
constexpr uint8_t EMOTE_RIGHT_HAND_FREE = 4;  // the weapon hand
// The category of every actor type that is no playable race and sex.
constexpr int EMOTE_MONSTER_CATEGORY = 12;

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

// The emote category of an actor type: race x 2 + sex (female 0, male 1) for the twelve
// playable types, EMOTE_MONSTER_CATEGORY for every other.
int emote_actor_category(int actor_type);

// Reads "emotes.xml" at start-up, after the actor definitions: 1 when the file and every
// element in it read well; 0 otherwise, each problem logged (the client goes on with what
// was read).
int load_emote_definitions();
// Reads one emotes file (a data file name) into the tables as they are; 1 or 0 as above.
int read_emotes_file(const char* path);
// Shutdown: every actor definition's emote frame table, then the word table, then the
// emotes with their steps.
void free_emotes();

// queue_actor_emote (actors.h) puts an emote, or a stop for id 0, at the end of an actor's
// emote queue; the functions below need the registry lock held.

// The command step's look at the emote queue: drops stops (stopping what plays) and timed-out
// emotes from its head, then starts the head emote when the actor's hands and pose allow and
// the emote has steps for them. An emote that cannot start yet stays until it times out.
// attached is the actor's rider or mount, or null.
void start_next_queued_emote(actor_record* actor, actor_record* attached);
// Plays one step: its actions at once, its cycle in place of the running one. Nothing for a
// null step or an actor without model.
void start_emote_step(actor_record* actor, emote_anim_list* step);
// Every frame: when the running step has lasted its length, the next step starts.
void advance_emote(actor_record* actor);
// Ends the running step (its actions and sound); with clear_cycle also the emote's cycle.
void stop_emote(actor_record* actor, int clear_cycle);
