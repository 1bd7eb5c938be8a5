#include "world/particles.h"

int particles_percentage = 100;
int special_effects = 1;
int use_point_particles = 1;

void init_particles() {}
void end_particles() {}
void update_particles() {}

// Particle definitions are not read yet, so no system can be made.
int add_map_particle_sys(const char* path, int dynamic, float x, float y, float z) {
  (void)path;
  (void)dynamic;
  (void)x;
  (void)y;
  (void)z;
  return -1;
}

// The fireflies are an effect of the effect engine, whose bounds and fireflies kinds do not
// exist yet: no object gets any.
void add_lantern_fireflies(const object3d_instance* object) { (void)object; }
// The particle systems come with the particles code.
void spawn_particle_system_at_tile(const char*, int, int, int) {}
void place_fire_particles_at_tile(int, int, int, float) {}
void remove_fire_at_tile(int, int) {}
void destroy_all_particles() {}
void add_teleporters_from_list(const uint8_t*) {}

void display_particles() {}
