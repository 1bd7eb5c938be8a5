// Lights and the light of the day.
#pragma once

#include "gfx/textures.h"

struct light;
constexpr int GROUND_TILE_COUNT = 256;
constexpr int MAX_LIGHTS = 1000;

extern texture_handle ground_tile_table[GROUND_TILE_COUNT];
extern light* light_table[MAX_LIGHTS];

void clear_ground_tile_table();
void clear_light_table();
void load_ground_tile_textures();
void fill_daylight_colour_tables();
void precompute_sun_positions();
void set_default_gl_material();
void configure_gl_light_slots();
void switch_off_point_lights();
void interpolate_light_for_game_second();
void cleanup_lights();

// Lights the effect engine placed this frame, one at most for each GL light lent to it; the
// engine empties the list (effect_light_count = 0) before it places them.
constexpr int MAX_EFFECT_LIGHTS = 3;
struct effect_light {
  float x, y, z;  // world position
  float r, g, b;
  float strength;
};
extern effect_light effect_lights[MAX_EFFECT_LIGHTS];
extern int effect_light_count;
// Appends one effect light; a light beyond the table is left out.
void record_effect_light(const float position[3], const float colour[3], float strength);
