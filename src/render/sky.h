// The sky behind the scene: its geometry, built once at start-up (a dome of colours, a cloud
// dome, the sphere of the two moons, three display lists of stars), and its drawing every
// frame with the sky projection: the dome with its horizon skirt, the moons lit by the main
// light, the stars, two cloud layers of two textures each that drift slowly, the sun disc and
// a band of fog colour over the horizon; underworld maps get red clouds over a fixed dome.
// Also the scene's fog, the sky's vertical offset against the view distance, where the moons
// stand, and the point of the sky above a ground offset. Its colours come from the sky
// definitions (sky_definitions.h), whose values every reader of the sky takes from here too.
// Main thread only (all of it touches GL or the arrays GL draws from).
#pragma once

#include <cstdint>

#include "render/sky_definitions.h"
#include "render/sky_geometry.h"

// Per run: built by setup_sky_resources, freed by free_skybox. The colour build fills their
// colours.
extern sky_dome sky_colour_dome;
extern sky_dome cloud_dome;
extern cloud_dome_layers cloud_layers;
extern unit_sphere moon_sphere;

// The moons' place in their cycle, degrees, as the game date last set it; the sky adds a
// degree an hour of real time to it.
extern double moon_cycle_angle;
// Where the moons stand now (unit vectors), from update_sky_body_positions.
extern float moon_directions[2][3];
// Program clock (ms) of the last outdoor and the last underworld draw: the clouds drift by
// the time between two draws.
extern uint32_t last_outdoor_sky_draw;
extern uint32_t last_underworld_sky_draw;

// Start-up, with the GL context current: registers the sky's textures, builds the star lists,
// the domes, the moons' sphere and the cloud layers' arrays (anything built before is freed
// first, so it may run again).
void setup_sky_resources();
// Shutdown: frees the domes, the sphere and the layers' arrays (not the star lists or the
// textures); from then on the sky is neither drawn nor refreshed.
void free_skybox();
// 1 from setup_sky_resources until free_skybox.
bool sky_resources_ready();

// Outdoors, places the moons for the light's time and the program clock; nothing elsewhere.
void update_sky_body_positions();
void compute_sky_body_positions();

// The sky's lift against a short view distance, from the camera and the far plane; stored for
// sky_vertical_offset. 0 with a far plane of 500 or more.
void compute_sky_vertical_offset();
float sky_vertical_offset();

// Draws the sky of the current sky mode with the sky projection, centred on the camera's
// ground position, leaving the model-view matrix current. Nothing before setup_sky_resources.
void draw_sky_layer();
// What the game window draws behind its scene: the sky layer lifted by the vertical offset
// computed for this frame's camera.
void draw_lifted_sky_layer();
// Switches the scene's fog on: GL_EXP2 with sky_fog_density and sky_fog_colour.
void enable_scene_fog();
// The point of the cloud dome above a ground offset from the camera (lightning).
void sky_point_above(float dx, float dy, float out[3]);
