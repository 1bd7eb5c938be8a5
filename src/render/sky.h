// The sky.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int skybox_show_sky;
extern int skybox_show_clouds;
extern int skybox_show_sun;
extern int skybox_show_moons;
extern int skybox_show_stars;
extern int skybox_update_delay;

// The colours of the current minute (r, g, b, a): the fog (also the screen's clear colour)
// and the directional light's ambient and diffuse colours, which the lights apply each frame.
// Fixed daylight values until the sky definitions fill them.
extern float sky_fog_colour[4];
extern float sky_fog_density;
extern float current_light_ambient[4];
extern float current_light_diffuse[4];

void setup_sky_resources();
void free_skybox();

// What sky the current map has, chosen by the map change: none (a dungeon), the outdoor sky,
// or the underworld's.
constexpr int SKY_NONE = 0;
constexpr int SKY_OUTDOOR = 1;
constexpr int SKY_UNDERWORLD = 2;
extern int sky_mode;  // SKY_NONE at start
void set_sky_mode(int mode);
// The sky definitions of an outdoor map, by the map's file name; then the colours are
// refreshed.
void load_skybox_definitions(const char* map_file_name);

// The moons' place in their cycle, degrees; set from the game date.
extern double moon_cycle_angle;
// Recomputes the sky's colours for the current light minute.
void refresh_sky_colours();
// Moves the sun and moons with the light minute.
void update_sky_body_positions();
// Switches the scene's fog on: GL_EXP2 with sky_fog_density and sky_fog_colour.
void enable_scene_fog();

// The sky layer behind the scene, lifted by its vertical offset; it comes with the sky
// drawing code.
void draw_sky_layer();
