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
