#include "world/particles.h"

int particles_percentage = 100;
int special_effects = 1;
int use_point_particles = 1;

void init_particles() {}
void end_particles() {}
void update_particles() {}
