// The particle systems.
#pragma once

void init_particles();
void end_particles();
void update_particles();
