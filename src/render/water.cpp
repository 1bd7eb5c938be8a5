#include "render/water.h"

#include "engine/logging.h"
#include "gfx/extensions.h"

int water_shader_quality = 1;
int use_150_water_shader = 0;

int min_water_shader_level() { return 0; }
// The highest level the GL driver supports is known once the extensions are; until then 2.
int water_shader_level_limit() { return gl_extensions_ready ? max_water_shader_level() : 2; }

// The water shaders come with the shader code; until it reports what built, every level
// counts as available so that a saved choice is kept.
int max_water_shader_level() { return 2; }

// The water mesh comes with the water code; there is no vertex array to fill before it.
void setup_water_vertex_array() {}

void log_water_shader_choice() {
  LOG_INFO("%s", use_150_water_shader ? "Using the new water shader" : "Using the old water shader");
}

float water_texture_offsets[2] = {};

void advance_water_texture_offsets() {
  water_texture_offsets[0] += 0.0004f;
  water_texture_offsets[1] += 0.0002f;
}

int classify_visible_water() { return 0; }
void draw_plain_water_tiles() {}
void draw_water_surface() {}
