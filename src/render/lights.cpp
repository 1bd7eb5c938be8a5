#include "render/lights.h"

#include <GL/gl.h>

#include "eye_candy/eye_candy_wrapper.h"

texture_handle ground_tile_table[GROUND_TILE_COUNT] = {};
light* light_table[MAX_LIGHTS] = {};
effect_light effect_lights[MAX_EFFECT_LIGHTS] = {};
int effect_light_count = 0;

void clear_ground_tile_table() {
  for (auto& t : ground_tile_table) t = TEXTURE_NONE;
}
void clear_light_table() {
  for (auto& l : light_table) l = nullptr;
}
void load_ground_tile_textures() {}
void fill_daylight_colour_tables() {}
void precompute_sun_positions() {}
void set_default_gl_material() {}
void configure_gl_light_slots() {
  // GL_LIGHT4 to GL_LIGHT6 belong to the effect engine from here on.
  ec_register_gl_light(GL_LIGHT4);
  ec_register_gl_light(GL_LIGHT5);
  ec_register_gl_light(GL_LIGHT6);
}
void switch_off_point_lights() {}
void interpolate_light_for_game_second() {}
void cleanup_lights() {}

void record_effect_light(const float position[3], const float colour[3], float strength) {
  if (effect_light_count < 0) effect_light_count = 0;
  if (effect_light_count >= MAX_EFFECT_LIGHTS) return;
  effect_light& l = effect_lights[effect_light_count++];
  l.x = position[0];
  l.y = position[1];
  l.z = position[2];
  l.r = colour[0];
  l.g = colour[1];
  l.b = colour[2];
  l.strength = strength;
}
