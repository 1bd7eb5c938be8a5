// Water.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int water_shader_quality;
extern int use_150_water_shader;

// Limits of `water_shader_quality` for the options window.
int min_water_shader_level();
int water_shader_level_limit();

// The water texture's drift. Main thread only: the fast timer asks for each step with the
// particle event rather than writing them under the drawing.
extern float water_texture_offsets[2];
// One step of the drift, with each particle update.
void advance_water_texture_offsets();

// The best water shader the driver built: 0 when the basic ones failed, 1 without the noise
// variants, 2 with them.
int max_water_shader_level();
// With the new water shader: makes and fills the water mesh's vertex array.
void setup_water_vertex_array();
// Logs which water shader is in use.
void log_water_shader_choice();

// The water of the 3D view, as the game window draws it. The water drawing comes with the
// water code; until then no water is seen, and nothing is drawn for it.
// The water in view: 0 none, 1 plain, 2 reflecting.
int classify_visible_water();
void draw_plain_water_tiles();
void draw_water_surface();
