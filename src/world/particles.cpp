#include "world/particles.h"

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "world/particle_name_mapping.h"
#include "world/tile_map.h"

int particles_percentage = 100;
int special_effects = 1;
int use_point_particles = 1;

void init_particles() {}
void end_particles() {}
void update_particles() {}

// Particle definitions are not read yet, so no system can be made but the effects that take
// the place of some.
int add_map_particle_sys(const char* path, int dynamic, float x, float y, float z) {
  (void)dynamic;
  if (map_particle_source_to_effect(path, x, y, z) == MAPPED_PARTICLE_SOURCE) return MAPPED_PARTICLE_SOURCE;
  return -1;
}

// The fireflies are an effect of the effect engine, whose bounds and fireflies kinds do not
// exist yet: no object gets any.
void add_lantern_fireflies(const object3d_instance* object) { (void)object; }
// At the centre of the cell, on the ground; the name mapping may put an effect in its place.
void spawn_particle_system_at_tile(const char* file, int x, int y, int dynamic) {
  add_map_particle_sys(file, dynamic, static_cast<float>(x * 0.5 + 0.25), static_cast<float>(y * 0.5 + 0.25),
                       terrain_height_at(static_cast<float>(x), static_cast<float>(y)));
}
// The particle systems come with the particles code.
void place_fire_particles_at_tile(int, int, int, float) {}
// The campfires of a tile stand at its centre; the older fire systems come with the particles
// code.
void remove_fire_at_tile(int x, int y) {
  ec_recall_effects_at(ec::EC_CAMPFIRE, static_cast<float>(x * 0.5 + 0.25), static_cast<float>(y * 0.5 + 0.25));
}
void destroy_all_particles() {}
void add_teleporters_from_list(const uint8_t*) {}

void display_particles() {}
