#include "render/sky.h"

int skybox_show_sky = 1;
int skybox_show_clouds = 1;
int skybox_show_sun = 1;
int skybox_show_moons = 1;
int skybox_show_stars = 1;
int skybox_update_delay = 10;

void setup_sky_resources() {}
void free_skybox() {}
