#include "render/sky.h"

#include <GL/gl.h>

int skybox_show_sky = 1;
int skybox_show_clouds = 1;
int skybox_show_sun = 1;
int skybox_show_moons = 1;
int skybox_show_stars = 1;
int skybox_update_delay = 10;

float sky_fog_colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
float sky_fog_density = 0.01f;
float current_light_ambient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
float current_light_diffuse[4] = {0.65f, 0.65f, 0.65f, 1.0f};

void setup_sky_resources() {}
void free_skybox() {}

double moon_cycle_angle = 0.0;

int sky_mode = SKY_NONE;

void set_sky_mode(int mode) { sky_mode = mode; }

// The definition files are read by the sky definitions code; until then every outdoor map
// shares the colours above.
void load_skybox_definitions(const char*) {
  refresh_sky_colours();
  update_sky_body_positions();
}

// The colours by time of day and the sky bodies come with the sky definitions and the sky
// drawing; until then the colours above hold and there is nothing to move.
void refresh_sky_colours() {}
void update_sky_body_positions() {}

void enable_scene_fog() {
  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, sky_fog_density);
  glFogfv(GL_FOG_COLOR, sky_fog_colour);
  glEnable(GL_FOG);
}

void draw_sky_layer() {}
