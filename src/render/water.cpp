#include "render/water.h"

int water_shader_quality = 1;
int use_150_water_shader = 0;

int min_water_shader_level() { return 0; }
// The highest level the GL driver supports is known once the extensions are; until then 2.
int water_shader_level_limit() { return 2; }

float water_texture_offsets[2] = {};

int classify_visible_water() { return 0; }
void draw_plain_water_tiles() {}
void draw_water_surface() {}
