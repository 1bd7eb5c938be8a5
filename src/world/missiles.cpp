#include "world/missiles.h"

void load_missile_definitions() {}

void turn_actor_aim_bones(actor_record* actor) { (void)actor; }

// Missiles and range actions come with the missiles code.
void missiles_aim_at_b(int, int) {}
void missiles_aim_at_xyz(int, const float[3]) {}
void missiles_fire_a_to_b(int, int) {}
void missiles_fire_a_to_xyz(int, const float[3]) {}
void missiles_fire_xyz_to_b(const float[3], int) {}

void advance_missiles() {}
void render_missile_traces() {}
void reset_missiles() {}
