// The outdoor sky's colours of one moment: from the expanded colour tables of the sky
// definitions, for the light's minute and second, the colour of every vertex of the sky dome
// and the four cloud layers, the fog, the sun disc, the sun light, the stars, the moons and
// one colour for the whole sky. Bad weather darkens and tints everything and brings in the
// rainy channels, the sun and the two moons brighten what faces them, and a lightning flash
// lights the sky above its strike. Keeps no state between calls. Main thread only.
#pragma once

struct sky_dome;
struct cloud_dome_layers;

// Everything a build reads besides the colour tables, so that a moment can be built on its
// own (tests) as well as from the running client.
struct outdoor_sky_inputs {
  int minute;                   // light_minute, 0-359
  int second;                   // light_second, 0-59
  int gradient_index;           // sky_gradient_index, 0-119: gives the daylight factor
  float weather_density;        // W, 0 (clear) to 1
  float weather_colour[4];      // the weather haze's colour
  float sun_position[3];        // the main light's direction, not normalised
  float moon_directions[2][3];  // unit vectors
  bool sun_shown;
  bool moons_shown;
  bool flash_active;                   // a lightning flash lights the sky
  float (*glow_at)(float x, float y);  // the flash's glow at a ground point, 0-1
  float ground_x, ground_y;            // the camera's ground position
};

// The moment of the running client: the light's time, the weather, the sun and moons, the
// flash and the camera.
outdoor_sky_inputs current_outdoor_sky_inputs();
// Fills the values of the sky definitions' refresh and the colours of the domes (the cloud
// dome's own colours are the main cloud layer's; the other three layers' are in `layers`).
void build_outdoor_sky_colours(const outdoor_sky_inputs& in, sky_dome* sky, sky_dome* clouds,
                               cloud_dome_layers* layers);
// The same for the current moment into the sky's own domes.
void build_outdoor_sky_colours();
// The daylight factor of a sky gradient row: 1 by day, 0 at night, a ramp at dawn and dusk.
float daylight_factor(int gradient_index);
