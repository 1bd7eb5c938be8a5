#include "render/lights.h"

texture_handle ground_tile_table[GROUND_TILE_COUNT] = {};
light* light_table[MAX_LIGHTS] = {};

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
void configure_gl_light_slots() {}
void switch_off_point_lights() {}
void interpolate_light_for_game_second() {}
void cleanup_lights() {}

// The daylight tables come with the lights issue.
void apply_light_for_game_minute() {}
