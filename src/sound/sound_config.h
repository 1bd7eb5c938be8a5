// The sound configuration: sound types with their variants and stage samples, the sound areas
// of maps (background, crowd and walking sounds), the background, crowd and walking defaults,
// the sounds of special effects, particle systems, item images, tile types and spell effects,
// all read from "sound/sound_config.xml"; and the user's text warnings from
// "sound_warnings.txt". Fixed tables, emptied by clear_sound_data and refilled as a whole by
// read_sound_config_file. Written on the main thread only, under sound_list_mutex; the
// lookups may run on any thread that holds the lock or on the main thread.
#pragma once

// A sound type: an index into sound_types, -1 for none.
using sound_type_index = int;

constexpr int MAX_SOUNDS = 200;
constexpr int MAX_SOUND_VARIANTS = 10;
constexpr int MAX_SOUND_FILES = 6000;
constexpr int MAX_SOUND_MAPS = 150;
constexpr int MAX_SOUND_BOUNDARIES = 20;
constexpr int MAX_WALK_BOUNDARIES = 40;
constexpr int MAX_MAP_BOUNDARY_DEFAULTS = 4;
constexpr int MAX_BACKGROUND_DEFAULTS = 8;
constexpr int MAX_SOUND_EFFECTS = 60;
constexpr int MAX_SOUND_PARTICLES = 20;
constexpr int MAX_ITEM_SOUNDS = 5;
constexpr int MAX_ITEM_SOUND_IMAGE_IDS = 30;
constexpr int MAX_TILE_TYPE_SOUNDS = 20;
constexpr int MAX_SOUND_TILE_TYPES = 30;
constexpr int MAX_TILE_ACTOR_TYPES = 5;
constexpr int MAX_SERVER_SOUNDS = 10;
constexpr int MAX_SPELL_SOUNDS = 10;
constexpr int MAX_SOUND_WARNINGS = 50;

// The type word of a sound type; it selects the volume option that scales the sound.
enum sound_category : int {
  SOUND_CATEGORY_ENVIRONMENTAL = 1,
  SOUND_CATEGORY_MAP = 2,
  SOUND_CATEGORY_ACTOR = 3,
  SOUND_CATEGORY_WALKING = 4,
  SOUND_CATEGORY_CROWD = 5,
  SOUND_CATEGORY_GAMEWIN = 6,
  SOUND_CATEGORY_WARNINGS = 7,
  SOUND_CATEGORY_CLIENT = 8,
};

// One sample file, entered once however many stages name it.
struct sound_sample {
  char file_name[80];  // relative to the data folder
  int buffer;          // sample buffer holding the decoded file, -1 while not loaded
};

// One recording of a sound type: up to three stages played one after the other.
struct sound_variant {
  int intro;   // sound_samples index, -1 none
  int main;    // always set in a kept variant
  int outro;
  float gain;  // above 0, default 1.0
};

struct sound_type {
  char name[40];
  sound_variant variants[MAX_SOUND_VARIANTS];
  int variant_count;
  int stereo;              // 0/1; stored only
  float distance;          // cells; heard within it when positional
  int positional;          // 0/1
  int loops;               // times the main stage plays; 0 loops until stopped
  int fadeout_time;        // stored only
  int echo_delay;          // stored only
  int echo_volume;         // stored only
  int time_of_day_flags;   // bit n: allowed in the n-th half hour of the game day
  int priority;            // smaller is more important
  int category;            // sound_category
};

struct sound_boundary_point {
  int x, y;      // cells, -1 when not given
  double angle;  // edge angle seen from this corner, -1.0 until computed
};

// An area of a map: the map's default (no points), a rectangle (points 1 and 2 are two
// corners) or a quadrilateral (points 1 to 4 in order around it).
struct sound_boundary {
  int sound;               // background sound, or the walking sound of a walk boundary
  int crowd;               // crowd sound (boundaries only)
  int time_of_day_flags;
  int is_default;
  sound_boundary_point points[4];
  int wrap_corner;         // 0-3, or -1
  int min_x, min_y, max_x, max_y;  // the box, -1 until computed
};

struct map_sound_def {
  int id;                  // the map's index in the map list, -1 when not given
  char file_name[256];     // the map's file name as the map loader knows it
  char name[60];           // for messages
  sound_boundary boundaries[MAX_SOUND_BOUNDARIES];
  int boundary_count;
  sound_boundary walk_boundaries[MAX_WALK_BOUNDARIES];
  int walk_boundary_count;
  int defaults[MAX_MAP_BOUNDARY_DEFAULTS];  // boundaries marked default, in reading order
  int default_count;
};

struct background_default {
  int sound;
  int time_of_day_flags;
  int map_type;  // compared with the map's dungeon flag: 0 outdoor, 1 dungeon
};

struct effect_sound {
  int id;  // special-effect id from the server
  int sound;
};

struct particle_sound {
  char file[30];  // the particle file's base name, without folder and extension
  int sound;
};

struct item_sound {
  int image_ids[MAX_ITEM_SOUND_IMAGE_IDS];
  int image_id_count;
  int sound;
};

struct tile_actor_sound {
  char actor_types[1024];  // names of actor types
  int sound;
};

struct tile_type_sound {
  int tile_types[MAX_SOUND_TILE_TYPES];
  int tile_type_count;
  tile_actor_sound actor_types[MAX_TILE_ACTOR_TYPES];
  int actor_type_count;
  int default_sound;
};

struct sound_warning {
  int sound;
  char text[256];
};

// The tables, each with its count of loaded entries.
extern sound_type sound_types[MAX_SOUNDS];
extern int sound_type_count;
extern sound_sample sound_samples[MAX_SOUND_FILES];
extern int sound_sample_count;
extern map_sound_def map_sound_defs[MAX_SOUND_MAPS];
extern int map_sound_def_count;
extern int current_map_sound_def;  // index of the current map's definition, -1 for none
extern background_default background_defaults[MAX_BACKGROUND_DEFAULTS];
extern int background_default_count;
extern int crowd_default_sound;
extern int walking_default_sound;
extern effect_sound effect_sounds[MAX_SOUND_EFFECTS];
extern int effect_sound_count;
extern particle_sound particle_sounds[MAX_SOUND_PARTICLES];
extern int particle_sound_count;
extern item_sound item_sounds[MAX_ITEM_SOUNDS];
extern int item_sound_count;
extern tile_type_sound tile_type_sounds[MAX_TILE_TYPE_SOUNDS];
extern int tile_type_sound_count;
extern int server_sounds[MAX_SERVER_SOUNDS];
extern int spell_sounds[MAX_SPELL_SOUNDS];
extern sound_warning sound_warnings[MAX_SOUND_WARNINGS];
extern int sound_warning_count;

// Reads the configuration at path (a data file): 1 when it was read, 0 when sound is
// disabled, the file is missing or cannot be used (logged). Every bad value is logged and the
// rest of the file still read. Ends by filling the server sounds and reading the user's
// "sound_warnings.txt".
int read_sound_config_file(const char* path);
// 1 once a configuration was read, until sound is disabled.
int sound_config_loaded();
void mark_sound_config_unloaded();
// Empties every sound table, the sound objects, the streams and the sample buffers. The
// playlist stays.
void clear_sound_data();

sound_type_index find_sound_type_by_name(const char* name);
// The sound of a particle definition "./particles/<name>.part", or -1.
sound_type_index find_particle_sound(const char* path);
sound_type_index find_item_sound(int image_id);
// The sound type named "<a> on <b>", or -1.
sound_type_index find_item_on_item_sound(int image_a, int image_b);
sound_type_index find_effect_sound(int effect_id);
// The walking sound of the first walk boundary of the current map that contains the cell.
sound_type_index find_map_walking_sound(int x, int y);
sound_type_index find_tile_walking_sound(int tile_type, const char* actor_type_name);
// Chooses the current map's definition by the map's file name or its index in the map list.
void select_map_sound_def(const char* map_file_name);
// 1 when the cell lies inside the boundary.
int point_in_boundary(int x, int y, const sound_boundary* boundary);

// Plays the sound of the first warning whose text occurs in the line (any case); returns the
// sound type played, or -1. Called for every line written to the chat or server log.
sound_type_index check_sound_warnings(const char* text, int length);
// Reads the warnings file from the configuration folder; a missing file loads nothing.
void load_sound_warnings_list(const char* file_name);
