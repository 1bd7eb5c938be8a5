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

// The water of the 3D view, as the game window draws it. The water drawing comes with the
// water code; until then no water is seen, and nothing is drawn for it.
// The water in view: 0 none, 1 plain, 2 reflecting.
int classify_visible_water();
void draw_plain_water_tiles();
void draw_water_surface();
