// The sky.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int skybox_show_sky;
extern int skybox_show_clouds;
extern int skybox_show_sun;
extern int skybox_show_moons;
extern int skybox_show_stars;
extern int skybox_update_delay;

void setup_sky_resources();
void free_skybox();

// The moons' place in their cycle, degrees; set from the game date.
extern double moon_cycle_angle;
// Recomputes the sun, moons and stars in the outdoor sky.
void update_sky_body_positions();
