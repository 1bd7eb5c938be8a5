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
// The light of the current game minute (NEW_MINUTE and the map change).
void apply_light_for_game_minute();
