// Lights and the light of the day: the table of up to 1000 point lights that maps and
// particle systems place, and the sun's light through the game day. Main thread only.
#pragma once

#include <cstdint>

constexpr int MAX_LIGHTS = 1000;
// Linear attenuation of the point lights; the culling radius of a light follows from it.
constexpr float POINT_LIGHT_ATTENUATION = 1.41f;

// One point light.
struct map_light {
  float position[3];  // world units
  float colour[3];    // already multiplied by the intensity it was added with
  uint16_t cluster;   // map cluster under the light
};

// A slot index is a light's identity everywhere (culling items, particle systems, water).
extern map_light* map_lights[MAX_LIGHTS];

// Set while the map is outdoors and the sun is above the horizon; self-lit objects glow only
// while it is clear.
extern int sun_is_up;
// GL_POSITION of the sun's light outdoors: the direction towards the sun (w 0).
extern float sun_position[4];

void clear_light_table();
// Stores a light in the lowest free slot and adds its culling item (to the map loader's list
// for a static light while a map loads, else into the tree); returns the slot, or MAX_LIGHTS
// when every slot is taken.
int add_light(int dynamic, float x, float y, float z, float r, float g, float b, float intensity);
void fill_daylight_colour_tables();
void precompute_sun_positions();
void set_default_gl_material();
void configure_gl_light_slots();
void switch_off_point_lights();
void interpolate_light_for_game_second();
// Frees every taken slot.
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

// The light of the current game minute (NEW_MINUTE and the map change).
void apply_light_for_game_minute();
