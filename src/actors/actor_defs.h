// Actor definitions from "actor_defs/actor_defs.xml" and the emotes: what an actor of each of
// the 256 types looks like (its cal3d core model, meshes and skins), how it moves (its
// animation frames, idle groups and step time) and how one type carries another. The tables
// are filled once at start-up on the main thread and only read afterwards, so no lock guards
// them.
#pragma once

#include <cstdint>

class CalCoreModel;
class CalHardwareModel;
struct hash_table;
struct _xmlNode;  // libxml2's xmlNode

constexpr int MAX_ACTOR_DEFS = 256;
constexpr int NUM_ACTOR_FRAMES = 67;
constexpr int NUM_WEAPON_FRAMES = 50;
constexpr int MAX_IDLE_GROUPS = 16;
constexpr int MAX_IDLE_GROUP_ANIMS = 16;

// Slots of the standard frame table that the animation code picks by itself.
enum actor_frame : int {
  FRAME_WALK = 0,
  FRAME_RUN = 1,
  FRAME_DIE1 = 2,
  FRAME_IDLE = 8,
};

// Capacities of the part tables, indexed by the part id the server sends.
constexpr int MAX_HEAD_PARTS = 10;
constexpr int MAX_SHIELD_PARTS = 40;
constexpr int MAX_CAPE_PARTS = 50;
constexpr int MAX_HELMET_PARTS = 100;
constexpr int MAX_NECK_PARTS = 20;
constexpr int MAX_WEAPON_PARTS = 100;
constexpr int MAX_SHIRT_PARTS = 100;
constexpr int MAX_SKIN_PARTS = 10;
constexpr int MAX_HAIR_PARTS = 20;
constexpr int MAX_EYES_PARTS = 20;
constexpr int MAX_BOOTS_PARTS = 40;
constexpr int MAX_LEGS_PARTS = 60;

// Glow modes of worn items; index into glow_colours.
enum glow_mode : int { GLOW_NONE = 0, GLOW_FIRE = 1, GLOW_ICE = 2, GLOW_THERMAL = 3, GLOW_MAGIC = 4 };
constexpr int GLOW_MODE_COUNT = 5;

// One animation choice: definitions, weapons, attachments, emotes and the running animation
// of every actor.
struct anim_slot {
  int32_t anim_index;    // cal3d core animation id in the definition's core model; -1 none
  int32_t kind;          // 0 a cycle (blended loop), 1 an action (played once)
  float duration;        // seconds, the core animation's length
  float duration_scale;  // playback speed: 1.0, or duration / wanted seconds
  int32_t sound;         // sound type played with it; -1 none
  float sound_scale;     // that sound's gain, 1.0 by default
};

struct idle_group {
  char name[32];
  int32_t count;
  anim_slot anims[MAX_IDLE_GROUP_ANIMS];
};

// Body-part tables, one entry per part id; names are data file names. An entry the data
// never filled has empty names, mesh_index -1 and `defined` 0; the look-ups below give null
// for it, so that a part id the data set does not know means "none".
struct part_entry {  // head, cape, helmet, neck
  char mesh[128];
  char skin[128];
  char skinmask[128];
  int32_t glow;        // glow_mode
  int32_t mesh_index;  // cal3d core mesh id, -1 none
  uint8_t defined;     // the data gave this entry
};

struct shield_part_entry {
  char mesh[128];
  char skin[128];
  char skinmask[128];
  int32_t glow;          // glow_mode
  int32_t mesh_index;    // cal3d core mesh id, -1 none
  int32_t missile_type;  // -1 none
  uint8_t defined;
};

struct leg_part_entry {  // legs, boots
  char skin[128];
  char mesh[128];
  char mask[128];  // "legsmask" or "bootsmask"
  int32_t glow;
  int32_t mesh_index;
  uint8_t defined;
};

struct shirt_part_entry {
  char mesh[128];
  char arms[128];
  char torso[128];
  char armsmask[128];
  char torsomask[128];
  int32_t mesh_index;
  uint8_t defined;
};

struct skin_part_entry {
  char hands[128];
  char head[128];
  char arms[128];
  char torso[128];
  char legs[128];
  char feet[128];
  int32_t unused;  // -1
  uint8_t defined;
};

struct part_texture_entry {  // hair, eyes
  char texture[128];
  int32_t unused;  // -1
  uint8_t defined;
};

struct weapon_part_entry {
  char mesh[128];
  char skin[128];
  char skinmask[128];
  int32_t glow;
  int32_t mesh_index;
  int32_t turn_horse;  // -1 when not given
  int32_t unarmed;     // 0 or 1
  anim_slot frames[NUM_WEAPON_FRAMES];
  uint8_t defined;
};

struct actor_definition {
  int32_t actor_type;  // the type id; 0 while the slot is empty
  char actor_name[66];
  char skin_name[128];
  char mesh_name[256];
  float actor_scale;  // drawing scale of the whole actor
  float scale;        // scale given to cal3d when an animation is loaded
  float mesh_scale;   // scale of body-part meshes
  float bone_scale;   // scale of the skeleton and of weapon and shield meshes
  CalCoreModel* core_model;          // null when the definition has no skeleton
  CalHardwareModel* hardware_model;  // null without hardware skinning
  uint32_t vertex_buffer;
  uint32_t index_buffer;
  uint32_t index_type;
  uint32_t index_size;
  idle_group idle_groups[MAX_IDLE_GROUPS];
  int32_t idle_group_count;
  anim_slot frames[NUM_ACTOR_FRAMES];
  hash_table* emote_frames;  // anim_slot by emote frame number; null until the first
  int32_t skeleton_type;     // bone-role table index, -1 when the skeleton failed
  int32_t battlecry_sound;
  float battlecry_sound_scale;
  part_entry* heads;
  shield_part_entry* shields;
  part_entry* capes;
  part_entry* helmets;
  part_entry* necks;
  weapon_part_entry* weapons;
  shirt_part_entry* shirts;
  skin_part_entry* skins;
  part_texture_entry* hair;
  part_texture_entry* eyes;
  leg_part_entry* boots;
  leg_part_entry* legs;
  double walk_speed;
  double run_speed;
  uint8_t ghost;
  int32_t step_duration;  // ms of one walking step, 250 by default
};

// How an actor of one type carries, or is carried by, another.
struct attachment_def {
  int32_t is_holder;    // this type holds the other
  int32_t parent_bone;  // bone id in the other type's skeleton
  int32_t local_bone;   // bone id in this type's skeleton
  float shift[3];
  anim_slot held_walk;
  anim_slot held_run;
  anim_slot held_idle;
  anim_slot held_pain;
  anim_slot held_armed_pain;
};

// By actor type; and by [this actor type][other actor type].
extern actor_definition actors_defs[MAX_ACTOR_DEFS];
extern attachment_def attachment_defs[MAX_ACTOR_DEFS][MAX_ACTOR_DEFS];

// Where the definitions are read from, relative to the data folder.
#define ACTOR_DEFS_DIR "actor_defs"
#define ACTOR_DEFS_FILE "actor_defs.xml"
// The text start-up ends with when the definitions cannot be read.
#define ACTOR_DEFS_FATAL_TEXT "Failed to read actor defs. See logs, going to exit."

// Lets go of everything a previous load left (part tables, core and hardware models, emote
// frame tables) and zero-fills both tables.
void clear_actor_definitions();
// Clears the tables, sets cal3d's loading mode and reads "actor_defs/actor_defs.xml" with the
// files it includes. 1 when the file and every definition in it read well; 0 otherwise,
// every problem logged (start-up then ends the program with ACTOR_DEFS_FATAL_TEXT).
int load_actor_definitions();
// Reads one definition file (a data file name) into the tables as they are; 1 or 0 as above.
int read_actor_defs_file(const char* path);

// Part look-ups for the ids the server sends: the entry, or null when the type has no
// definition, the table is missing, the id lies outside the table or names an entry the data
// never gave. Null means "none": no texture and no mesh.
const part_entry* actor_def_head(const actor_definition* definition, int id);
const shield_part_entry* actor_def_shield(const actor_definition* definition, int id);
const part_entry* actor_def_cape(const actor_definition* definition, int id);
const part_entry* actor_def_helmet(const actor_definition* definition, int id);
const part_entry* actor_def_neck(const actor_definition* definition, int id);
const weapon_part_entry* actor_def_weapon(const actor_definition* definition, int id);
const shirt_part_entry* actor_def_shirt(const actor_definition* definition, int id);
const skin_part_entry* actor_def_skin(const actor_definition* definition, int id);
const part_texture_entry* actor_def_hair(const actor_definition* definition, int id);
const part_texture_entry* actor_def_eyes(const actor_definition* definition, int id);
const leg_part_entry* actor_def_boots(const actor_definition* definition, int id);
const leg_part_entry* actor_def_legs(const actor_definition* definition, int id);
// The definition of an actor type, or null outside 0..255 and for a slot never defined.
const actor_definition* actor_def_for_type(int actor_type);
// The emote frame of that number (the one read last when several share it), or null.
const anim_slot* find_emote_frame(const actor_definition* definition, int frame);

// Reads a "frames" element into the definition of that type as the definition's own
// "frames" child is read (standard frames, idle groups, emote frames): 1 when every child read
// well, 0 (logged) otherwise or for a type outside 0..255.
int read_actor_frames(int actor_type, const _xmlNode* frames);
// Lets go of every definition's emote frame table.
void free_actor_emote_frames();
// Frees every definition's part tables, hardware model and core model.
void free_actor_defs();

// The height of an actor type's eyes over its feet, for a scale of 1, in world units; the
// first-person and extended cameras aim there.
float actor_type_camera_height(int actor_type);
