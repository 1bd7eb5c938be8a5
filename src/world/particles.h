// The older particle systems: up to 500 live systems, each a cloud of up to 2000 simple
// particles made from a particle definition (particle_defs.h) at a world position. The map
// loader, the server's fires, teleport flashes and teleporters and the bags create them; a
// periodic step (the fast timer's user event) moves them, spawns replacements and removes
// finished ones; the frame draws the visible ones as point sprites or camera-facing quads.
// The same place puts the portals of the teleporter list and the fireflies around lanterns.
//
// A system's slot index is its identity in the culling tree. The systems and the definition
// cache are guarded by particle_lock, a recursive mutex: every caller is on the main thread,
// and the lock only keeps the tables whole across nested calls (adding teleporters creates
// systems under it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "world/particle_defs.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int particles_percentage;
extern int special_effects;
extern int use_point_particles;

constexpr int MAX_PARTICLE_SYSTEMS = 500;

// One particle; a free one is neither moved nor drawn and may be made again.
struct particle {
  float x, y, z;
  float r, g, b, a;
  float vx, vy, vz;  // world units per step
  uint8_t free;
};

// A system's particles, one array per field of `particle`, a particle being the same index in
// each: a step runs down the fields side by side, four particles at a time. The arrays are
// distinct stretches of one block, owned through `x`, each padded to a whole number of fours
// with particles that stay free.
struct particle_fields {
  float *x, *y, *z;
  float *r, *g, *b, *a;
  float *vx, *vy, *vz;
  uint8_t* free;  // 0 or 1 each
};


struct particle_system {
  const particle_definition* def;  // shared, owned by the definition cache
  int alive;                       // particles whose free flag is clear; never below 0
  float x, y, z;
  int time_to_live;                // steps; negative: permanent
  int light;                       // map_lights slot of its light; MAX_LIGHTS when it has none
  particle_fields particles;       // def->particle_count of them, owned
  uint16_t cluster;
};

// Particle i of a system, read from its fields or written into them.
particle get_particle(const particle_system& sys, int i);
void set_particle(particle_system& sys, int i, const particle& p);

// Per map: every change of map empties it (destroy_all_particles).
extern particle_system* particle_systems[MAX_PARTICLE_SYSTEMS];
// Per run: the 16 particle textures, TEXTURE_NONE for a picture that does not exist.
extern uint32_t particle_textures[PARTICLE_TEXTURE_COUNT];

// The lock over the systems and the definition cache; a failure is reported on standard
// error and the operation goes on.
void lock_particles(const char* file, const char* function, int line);
void unlock_particles(const char* file, const char* function, int line);
#define LOCK_PARTICLES() lock_particles(__FILE__, __func__, __LINE__)
#define UNLOCK_PARTICLES() unlock_particles(__FILE__, __func__, __LINE__)

// Start-up: registers the particle textures, creates the lock, empties the systems and the
// definition cache.
void init_particles();
// Shutdown: every system and definition goes, then the lock.
void end_particles();
// One step of every system (user event 1, posted by the fast timer): temporary systems
// always, permanent ones only while the current culling view sees them. Nothing while
// particles_percentage is 0.
void update_particles();
// A map change: removes every system.
void destroy_all_particles();

// A system of the definition at a point, starting full: its slot, or -1 for no definition or
// no free slot. Static systems go into the map loader's list while a map loads.
int create_particle_sys(const particle_definition* def, int dynamic, float x, float y, float z);

// The random source of the particles: a 31-bit value from a per-run generator. Tests and
// benchmarks seed it for repeatable clouds.
void seed_particle_random(uint32_t seed);
uint32_t particle_random();

// The box of a system for the culling tree (min x, y, z, max x, y, z), at its position:
// wide enough for where its particles go before they die, and always finite.
void particle_system_bbox(const particle_definition* def, float x, float y, float z, float out[6]);

struct object3d_instance;
// Lanterns and street lights get fireflies around their light; every placed 3D object is
// handed over here.
void add_lantern_fireflies(const object3d_instance* object);

// An older particle system from the file at the centre of a height-map cell, on the ground.
void spawn_particle_system_at_tile(const char* file, int x, int y, int dynamic);
// A fire at a cell: kind 2 big, else small; removed again by cell.
void place_fire_particles_at_tile(int kind, int x, int y, float z);
void remove_fire_at_tile(int x, int y);
// GET_TELEPORTERS_LIST's payload of `length` bytes: count u16, then count entries {x u16,
// y u16, unused u8}. Each one on the map gets a teleporter, its portal object and a blocked
// path-finder cell; entries the payload does not hold whole are not read.
void add_teleporters_from_list(const uint8_t* payload, size_t length);

// Draws the systems of the current culling view (blend pairs switched only between groups),
// as point sprites with use_point_particles, else one particle in five as a quad.
void display_particles();
