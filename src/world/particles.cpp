#include "world/particles.h"

void init_particles() {}
void end_particles() {}
void update_particles() {}
