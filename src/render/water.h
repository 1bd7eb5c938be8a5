// The water surface: its options and the levels the driver allows, which kind of water the
// view shows, and the drawing of the water tiles through the water programs (the newer ones
// from the mesh's vertex array, the older fragment programs over fixed-function vertices), with
// fixed-function texturing when no program applies, and the plain fogged water. Main thread only.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "shader/shaders.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int water_shader_quality;
extern int use_150_water_shader;

// Limits of `water_shader_quality` for the options window.
int min_water_shader_level();
int water_shader_level_limit();

// The water texture's drift (`water_movement`). Main thread only: the fast timer asks for
// each step with the particle event rather than writing them under the drawing.
extern float water_texture_offsets[2];
// One step of the drift, with each particle update.
void advance_water_texture_offsets();

// With the new water shader: makes the water mesh's vertex array once and points attribute 0
// at the mesh's buffer.
void setup_water_vertex_array();
// Logs which water shader is in use.
void log_water_shader_choice();

// The water in the current view: 0 none, 1 plain only, 2 some reflecting.
int classify_visible_water();
// Fogged water without reflection or program: near water keeps what lies under it, distant
// water takes the fog colour.
void draw_plain_water_tiles();
// The water tiles of the current view, plain then reflecting.
void draw_water_surface();
void set_water_light_uniforms(GLhandleARB program);
void set_water_fog_uniforms(GLhandleARB program);

// Texture units of the water draw.
constexpr int WATER_BASE_UNIT = 0;
constexpr int WATER_REFLECTION_UNIT = 1;
constexpr int WATER_SHADOW_UNIT = 2;
constexpr int WATER_NOISE_UNIT = 3;
constexpr int WATER_FILTER_UNIT = 4;
