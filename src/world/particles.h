// The particle systems.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int particles_percentage;
extern int special_effects;
extern int use_point_particles;

void init_particles();
void end_particles();
void update_particles();
// A map change: removes every particle system.
void destroy_all_particles();

// Starts the particle system of a definition file ("./particles/...") at a point, for the
// particle entries of a map file; the new system's slot, -2 when an eye-candy effect took its
// place, -1 when nothing could be made.
int add_map_particle_sys(const char* path, int dynamic, float x, float y, float z);

struct object3d_instance;
// Lanterns and street lights get fireflies around their light; every placed 3D object is
// handed over here.
void add_lantern_fireflies(const object3d_instance* object);

#include <cstdint>

// An older particle system from the file at the centre of a height-map cell, on the ground.
void spawn_particle_system_at_tile(const char* file, int x, int y, int dynamic);
// A fire at a cell: kind 2 big, else small; removed again by cell.
void place_fire_particles_at_tile(int kind, int x, int y, float z);
void remove_fire_at_tile(int x, int y);
// GET_TELEPORTERS_LIST: count u16, then count entries {x u16, y u16, unused u8} (the
// dispatcher has checked that they are all there).
void add_teleporters_from_list(const uint8_t* payload);

// Draws the particle systems in view; it comes with the particle drawing code.
void display_particles();
