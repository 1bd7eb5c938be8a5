// Lights and the light of the day: the table of up to 1000 point lights that maps and
// particle systems place, the choice of the four of them that light a frame, the one
// directional light (GL_LIGHT7) that is the sun by day, the moon side by night and the
// ambient light of dungeons, and the tables that turn that light through the 360-minute game
// day. Main thread only: every call here touches GL or the culling tree.
//
// GL light slots, fixed for the whole run: GL_LIGHT0-3 the map's point lights (rebound each
// night or dungeon frame), GL_LIGHT4-6 lent to the effect engine and never touched here,
// GL_LIGHT7 the directional light.
#pragma once

#include <cstdint>

constexpr int MAX_LIGHTS = 1000;
// Linear attenuation of the point lights; the culling radius of a light follows from it, and
// the water shader lights with the same value.
constexpr float POINT_LIGHT_ATTENUATION = 1.41f;
// How many of the map's lights one frame binds (GL_LIGHT0-3).
constexpr int BOUND_POINT_LIGHTS = 4;
// Rows of the day tables.
constexpr int LIGHT_DIRECTION_ROWS = 360;
constexpr int SUN_DIRECTION_ROWS = 181;
constexpr int SKY_GRADIENT_TABLES = 4;
constexpr int SKY_GRADIENT_ROWS = 120;

// One point light.
struct map_light {
  float position[3];  // world units
  float colour[3];    // already multiplied by the intensity it was added with
  uint16_t cluster;   // map cluster under the light
};

// A slot index is a light's identity everywhere (culling items, particle systems, water).
// Per map: the map loader fills it, the map change and shutdown empty it.
extern map_light* map_lights[MAX_LIGHTS];

// Per frame: the point lights bound to GL_LIGHT0, 1, 2, 3 in slot order (indices into
// map_lights); the water shader feeds the same lights.
extern int bound_light_indices[BOUND_POINT_LIGHTS];
extern int bound_light_count;
// The visible lights of the current view minus one, at most 6; negative when none is visible.
extern int wanted_point_light_count;
// How many of GL_LIGHT0-3 are on, minus one: -1 all off. Can run up to 6 with the wanted
// count although only four slots exist.
extern int enabled_point_light_count;

// ---- time of day; per run ----

// The minute (0-359) and second (0-59) that light, sky, weather and ambient sounds follow.
// They copy the game clock unless light_time_frozen is set (the sky definitions freeze them).
extern int light_minute;
extern int light_second;
extern int light_time_frozen;
// GL_POSITION of the directional light outdoors: towards the sun by day, the moon side by
// night; w is always 0. (400, 400, 500, 0) until the first minute is applied.
extern float sun_position[4];
// Towards the sun while it is up, zero otherwise (shadows, sky).
extern float sun_direction[4];
// Set while the map is not a dungeon and light_minute lies in 30-209.
extern int sun_is_up;
// The row of sky_gradient_colours for the current minute, 0-119; 58 at start.
extern uint8_t sky_gradient_index;
// GL_LIGHT7's position as last applied, (0, 0, 1, 0) at start (the water shader reads it).
extern float sun_light_position[4];

// Filled once at start-up. Every direction is (cos a, 0, sin a, 0): the light turns in the
// x-z plane. Both are indexed by (light_minute + 330) mod 360, so row 0 is minute 30; the
// sun table has a 181st row for minute 209 to blend towards.
extern float light_direction_table[LIGHT_DIRECTION_ROWS][4];
extern float sun_direction_table[SUN_DIRECTION_ROWS][4];
// Four tables of rgba rows: 0-59 dusk (day colour to night colour), 60-119 dawn.
extern float sky_gradient_colours[SKY_GRADIENT_TABLES][SKY_GRADIENT_ROWS][4];

// ---- point lights ----

// Empties the table without freeing (start-up, before anything is in it).
void clear_light_table();
// Stores a light in the lowest free slot and adds its culling item (to the map loader's list
// for a static light while a map loads, else into the tree); returns the slot, or MAX_LIGHTS
// when every slot is taken (nothing is stored then).
int add_light(int dynamic, float x, float y, float z, float r, float g, float b, float intensity);
// Removes the light from the culling tree and frees its slot; any index that holds no light
// (MAX_LIGHTS included) does nothing.
void destroy_light(int slot);
// Frees every taken slot.
void cleanup_lights();

// ---- per frame, after the camera matrices are set ----

// GL_LIGHT7 from the sky's current ambient and diffuse colours, at sun_position.
void apply_sun_light_colours();
// GL_LIGHT7 as the map's ambient light only (dungeons).
void apply_dungeon_ambient_light();
// The wanted count from the current view's visible-light range.
void set_visible_light_count();
// Binds the nearest visible lights to GL_LIGHT0-3 (positions go through the current model-view
// matrix) and records them in bound_light_indices.
void bind_visible_point_lights();
// Switches GL_LIGHT0 to GL_LIGHT0 + min(wanted, 3) on and the rest of the four off; a negative
// wanted count switches all four off.
void enable_point_light_slots();
void switch_off_point_lights();

// ---- start-up ----

void fill_daylight_colour_tables();
// Rows first to first + count - 1 of one table: from + (to - from) * k / count, alpha 1.
void fill_colour_ramp(int first, int count, float table[][4], float from_r, float from_g, float from_b, float to_r,
                      float to_g, float to_b);
void precompute_sun_positions();
void set_default_gl_material();
// The fixed set-up of all eight slots; lends GL_LIGHT4-6 to the effect engine and switches
// lighting on.
void configure_gl_light_slots();

// ---- the game clock ----

// A new game minute (NEW_MINUTE, the map change): day or night, the sun or moon side, the
// point lights on or off, the sky gradient row.
void apply_light_for_game_minute();
// One game second: the light moves a share of the way to the next minute's.
void interpolate_light_for_game_second();

// Stores the vector as GL_LIGHT7's position and applies it (reflection pass, lightning).
void set_sun_light_position(const float position[4]);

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
