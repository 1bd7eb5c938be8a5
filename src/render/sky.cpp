#include "render/sky.h"

int skybox_show_sky = 1;
int skybox_show_clouds = 1;
int skybox_show_sun = 1;
int skybox_show_moons = 1;
int skybox_show_stars = 1;
int skybox_update_delay = 10;

void setup_sky_resources() {}
void free_skybox() {}

double moon_cycle_angle = 0.0;

// The sky bodies come with the sky-drawing issue; the angle is kept for it.
void update_sky_body_positions() {}
