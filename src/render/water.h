// Water.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int water_shader_quality;
extern int use_150_water_shader;

// Limits of `water_shader_quality` for the options window.
int min_water_shader_level();
int water_shader_level_limit();

extern float water_texture_offsets[2];  // advanced by the fast timer
