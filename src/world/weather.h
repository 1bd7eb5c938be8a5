// The weather: up to ten circular areas, each holding one weather kind whose intensity fades
// towards a target; every frame they are weighed at the camera's ground position, and the
// weights decide how much of each kind falls (precipitation.h), how dense and which colour
// the weather haze is, and how loud the rain sounds and how muffled everything else is. The
// server starts and stops the map-wide weather (area 0) and sends thunder: a lightning flash
// with a bolt from the sky, a light over the strike at night, a glow in the sky and a thunder
// sound that follows later the further away the strike was. The looks of the kinds and of
// the bolts come from "./weather.xml". Main thread only.
#pragma once

#include <cstdint>

#include "gfx/textures.h"
#include "sound/sound.h"

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int show_weather;

constexpr const char* WEATHER_DEFS_FILE = "./weather.xml";
// Kind 0 is clear weather; 1-9 are weather kinds.
constexpr int WEATHER_KINDS = 10;
constexpr int MAX_WEATHER_AREAS = 10;
constexpr int WEATHER_SERVER_AREA = 0;  // the map-wide weather of the server messages
constexpr int WEATHER_TEST_AREA = 1;    // the local snow of the game window's test key
constexpr int MAX_LIGHTNING_DEFINITIONS = 20;
constexpr int MAX_PENDING_THUNDERS = 20;
constexpr int WEATHER_KIND_RAIN = 1;
constexpr int WEATHER_KIND_SNOW = 2;
constexpr int WEATHER_KIND_HAIL = 3;
// Server sounds: the rain loop, then five thunders from this number on.
constexpr int RAIN_SERVER_SOUND = 0;
constexpr int FIRST_THUNDER_SERVER_SOUND = 4;
constexpr int THUNDER_SOUNDS = 5;
// Sound travels this many world units a millisecond.
constexpr float THUNDER_SOUND_SPEED = 0.1f;
// The gain handle of the sound system's streams.
constexpr sound_cookie STREAM_GAIN_HANDLE = static_cast<sound_cookie>(-1);

extern const float LIGHTNING_COLOUR[4];
extern const float LIGHTNING_FLASH_AMBIENT[4];

// How one kind looks and falls; entry 0 (clear) stays all zero.
struct weather_definition {
  int sprites;           // 0 drawn as lines, 1 as camera-facing textured quads
  float density;         // its weight in the haze and in the drop count
  float colour[4];       // 0-1
  float size;            // line width, or the half-size of a quad
  float speed;           // falling speed, world units a second
  float wind_effect;     // how much the wind carries the drops
  texture_handle texture;  // TEXTURE_NONE without
};

struct weather_area {
  float x, y;       // centre, world units
  float radius;     // world units
  int kind;         // 0 = the area is free
  float intensity;  // 0-1
  float rate;       // intensity change a ms
  int remaining;    // ms of the fade left
};

struct lightning_definition {
  texture_handle texture;  // TEXTURE_NONE without
  float x1, y1, x2, y2;    // the bolt's rectangle in the texture
};

struct lightning_flash_state {
  int active;
  uint32_t end_time;  // loop_time_ms
  int definition;     // index into lightning_definitions
  float position[4];  // (strike x, strike y, 100, 1): the flash light's position
  float sky_point[3];  // the point of the sky above the strike, world coordinates
};

struct pending_thunder {
  int sound;  // 0-4
  float x, y;  // the strike, world units
  uint32_t time;  // loop_time_ms of the strike
};

// Per run: read once by setup_weather_system.
extern weather_definition weather_definitions[WEATHER_KINDS];
extern lightning_definition lightning_definitions[MAX_LIGHTNING_DEFINITIONS];
extern int lightning_definition_count;

// Per map: cleared by clear_weather.
extern weather_area weather_areas[MAX_WEATHER_AREAS];
extern float weather_weights[WEATHER_KINDS];  // sum to 1; entry 0 is the clear weight
extern lightning_flash_state lightning_flash;
extern pending_thunder pending_thunders[MAX_PENDING_THUNDERS];
extern int pending_thunder_count;

// Per frame, from the weights.
extern float weather_colour[4];

// Per run: the playing rain sound (0 = none) and the program clock (ms) of the last weather
// update and the last sound check.
extern sound_cookie rain_sound;
extern uint32_t last_weather_update;
extern uint32_t last_weather_sound_check;

// The weather's own random source, rand()'s range (0 to 2^31 - 1): thunder, the flash and
// the drops' number table draw from it, so a test can seed it and know every draw.
int weather_rand();
void seed_weather_random(uint32_t seed);

// The weather kind of a map-list word, any case: "rain" 1, "snow" 2, "hail" 3, "sand" 4,
// "dust" 5, "lava" 6; 0 for no word or any other.
int weather_type_from_name(const char* word);

// Start-up: clear weights, no drops, every definition zero without textures, every area free,
// the drops' number table filled and the quads' texture coordinates set; then reads
// "./weather.xml" (with its includes, confined to the data folder). 1 when the file read
// without a failure, else 0 (each failure logged).
int setup_weather_system();
// A map change: no pending thunders, no flash, clear weights, no drops, every area free.
void clear_weather();

// Starts the fade of one area (0-9) towards the target intensity over the given seconds; an
// area index or a kind outside 0-9 is refused with a logged error.
void set_weather_area_target(int area, int kind, int seconds, float x, float y, float radius, float target);
// The game window's test key: local snow around the camera on, or off again when it was on
// and weather is falling.
void toggle_test_snow();
// Once a drawn frame, before the frame: the wind, the end of a flash, the areas' fades, the
// weights at the camera, the haze and the drops.
void update_weather();
// The 10 weights of a world point.
void weather_weights_at(float weights[WEATHER_KINDS], float x, float y);
// Every pass of the main loop, acting at most every 200 ms: the rain sound follows the rain's
// weight, and thunders whose sound has travelled to the camera play.
void update_weather_sounds();
// The sound system passes every gain it sets through here (streams with STREAM_GAIN_HANDLE):
// rain muffles every sound but its own, down to half at full rain.
float gain_during_precipitation(sound_cookie handle, float gain);

// The current map's weather kind from the map list; 1 (rain) when it is not listed or has
// none.
int current_map_weather_kind();
// 1 - the clear weight at the camera: how much weather falls, 0 (clear) to 1.
float precipitation_strength();
// A thunder from the server: sound 0-4, striking at world (x, y). Nothing on a map whose
// weather is neither rain nor hail, with 20 thunders pending or without lightning
// definitions.
void start_lightning(int sound, float x, float y);

// 1 while a lightning flash lights the scene.
int lightning_active();
// While a flash is active: GL_LIGHT7 becomes the flash, a point light 100 units over the
// strike.
void apply_lightning_light();
// While a flash is active: the bolt from the sky to the strike, with the sky's projection.
void draw_lightning_bolt();

// The weather haze the sky reads: its density (0 clear) and, in weather_colour, its colour.
float current_weather_fog_density();
// How much a flash lights the sky above a ground point: 1 at the strike, 0 from 20 units on.
float lightning_glow_at(float x, float y);
