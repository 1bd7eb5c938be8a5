// Weather.
#pragma once

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int show_weather;

// The weather kind of a map-list word, any case: "rain" 1, "snow" 2, "hail" 3, "sand" 4,
// "dust" 5, "lava" 6; 0 for no word or any other.
int weather_type_from_name(const char* word);

void setup_weather_system();
void update_weather();
void update_weather_sounds();
// A map change: no pending thunders, no flash, no drops, every weather area free.
void clear_weather();

// Starts the fade of one weather area (0 the server's map-wide weather) towards the target
// intensity over the given seconds.
void set_weather_area_target(int area, int kind, int seconds, float x, float y, float radius, float target);
// The current map's weather kind from the map list; 1 (rain) when it has none.
int current_map_weather_kind();
// The total weather intensity at your position, 0 (clear) to 1.
float precipitation_strength();
// A thunder from the server: sound 0-4, striking at world (x, y).
void start_lightning(int sound, float x, float y);

// Lightning and precipitation in the 3D view; they come with the weather code.
// 1 while a lightning flash lights the scene.
int lightning_active();
void apply_lightning_light();
void draw_lightning_bolt();
void draw_precipitation();

// The weather haze the sky reads: its density (0 clear, 1 full weather) and its colour.
float current_weather_fog_density();
extern float weather_colour[4];
// How much a lightning flash lights the sky above a ground point, 0-1.
float lightning_glow_at(float x, float y);
