// Particle definitions: the ".part" text files under "./particles/" that describe the older
// particle systems (fires, fountains, teleporters, teleport flashes, bag sparkles, bursts),
// the cache of the loaded ones, and the entry through which the rest of the client asks for
// the particle system of a file at a place. That entry starts the file's ambient sound and,
// while eye candy is on, hands the well-known names to the effect engine instead.
//
// A definition, once loaded, lives in one of the 500 cache slots until end_particles and is
// shared by every system made from it. Main thread only; the cache is guarded by the particle
// lock (particles.h) only against nested use.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PARTICLE_FILE_VERSION = 2;
constexpr int MAX_PARTICLE_DEFS = 500;
// Particles of one system; a file asking for more gets this many.
constexpr int MAX_PARTICLES_PER_SYSTEM = 2000;
constexpr int PARTICLE_TEXTURE_COUNT = 16;
// The normalised path is the cache key: at most 79 characters.
constexpr int PARTICLE_DEF_NAME_SIZE = 80;
// The buffer the path is normalised in.
constexpr int PARTICLE_PATH_SIZE = 128;
// Only this much of a file is read: the 23 lines of the format fit many times over.
constexpr size_t PARTICLE_FILE_READ_LIMIT = 65536;

// The update rule of a system (the definition's kind field).
enum particle_kind : int {
  TELEPORTER_PARTICLE_SYS = 0,
  TELEPORT_PARTICLE_SYS = 1,
  BAG_PARTICLE_SYS = 2,
  BURST_PARTICLE_SYS = 3,
  FIRE_PARTICLE_SYS = 4,
  FOUNTAIN_PARTICLE_SYS = 5,
  PARTICLE_KIND_COUNT = 6,
};

// One loaded file, fields in file order.
struct particle_definition {
  char file_name[PARTICLE_DEF_NAME_SIZE];  // the normalised path it was loaded from
  int kind;                                // particle_kind
  unsigned blend_source, blend_destination;  // OpenGL blend factors, always valid ones
  int particle_count;                      // 0 .. MAX_PARTICLES_PER_SYSTEM
  int time_to_live;                        // update steps of spawning; -1 (any negative) never ends
  int texture;                             // 0 .. PARTICLE_TEXTURE_COUNT - 1
  float size;                              // point size or quad half-size factor
  int random_mode;                         // 0 uniform, else the spread distribution
  float position_min[3], position_max[3];  // start offset range
  float constraint;                        // squared radius of the start circle; <= 0 none
  float velocity_min[3], velocity_max[3];  // world units per step
  float colour_min[4], colour_max[4];      // r, g, b, a
  float acceleration_min[3], acceleration_max[3];
  float colour_change_min[4], colour_change_max[4];
  int light;                               // non-zero: the system carries a point light
  float light_offset[3];
  float light_colour[3];
  int trailing_value;                      // -1 when absent; not used
  // Not in the file: set once the start circle proved unreachable, so that it is logged once.
  mutable uint8_t start_circle_missed;
};

// The cache; a slot is null when empty.
extern particle_definition* particle_definition_cache[MAX_PARTICLE_DEFS];

// Reads a definition from the file's bytes into a zero-filled *def (path is the normalised
// name, for the file name field and the log lines): 1 when it can be used, also when a line
// broke and the fields after it stayed zero; 0 when it is refused (wrong version, an
// unknown kind), logged either way. Counts, texture indices and blend factors out of their
// range are clamped or replaced with a log line; a constraint above 0 pulls the start
// rectangle into the start circle. No file access, no cache: the fuzz target's entry.
int read_particle_def_data(const char* data, size_t size, const char* path, particle_definition* def);
// The start-rectangle repair of a definition with a constraint above 0; 1 when anything
// changed (the caller logs it).
int repair_start_rectangle(particle_definition* def);

// The cached or newly loaded definition of the path, or null: a missing file, a refused one,
// an over-long path, or all cache slots taken.
particle_definition* load_particle_def(const char* path);
// 0 when the two names match ('/' and '\' match any character of the other), else 1.
int compare_particle_paths(const char* a, const char* b);
// Frees every cached definition and empties the slots (start-up and end_particles).
void free_particle_defs();

// The particle system of a file ("./particles/<name>") at a point: the new system's slot, -2
// when an eye-candy effect took its place, -1 when nothing could be made.
int add_particle_sys(const char* path, int dynamic, float x, float y, float z);
// The same after starting the file's sound at the cell under the point (unless sound is
// disabled): fires and teleport flashes from the server, teleporters, bags.
int add_particle_sys_with_sound(const char* path, int dynamic, float x, float y, float z);
// The same for a map file's particle entries: the sound only when the same sound does not
// play within 5 cells already.
int add_map_particle_sys(const char* path, int dynamic, float x, float y, float z);
