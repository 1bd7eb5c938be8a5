#include "world/particles.h"

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "sound/sound.h"
#include "world/particle_name_mapping.h"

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
  if (map_particle_source_to_effect(path, x, y, z) != MAPPED_PARTICLE_SOURCE) return -1;
  // The effect that took the source's place sounds as the source would have, once at its cell
  // however many sources of the kind stand close together.
  play_sound_object_unique(find_particle_sound(path), static_cast<int>(x * 2), static_cast<int>(y * 2));
  return MAPPED_PARTICLE_SOURCE;
}

// The fireflies are an effect of the effect engine, whose bounds and fireflies kinds do not
// exist yet: no object gets any.
void add_lantern_fireflies(const object3d_instance* object) { (void)object; }
// The particle systems come with the particles code.
void spawn_particle_system_at_tile(const char*, int, int, int) {}
void place_fire_particles_at_tile(int, int, int, float) {}
// The campfires of a tile stand at its centre; the older fire systems come with the particles
// code.
void remove_fire_at_tile(int x, int y) {
  ec_recall_effects_at(ec::EC_CAMPFIRE, static_cast<float>(x * 0.5 + 0.25), static_cast<float>(y * 0.5 + 0.25));
  // The fire's point (x * 0.5 + 0.25) lies in cell x.
  stop_sounds_at_position(x, y);
}
void destroy_all_particles() {}
void add_teleporters_from_list(const uint8_t*) {}

void display_particles() {}
