// The falling weather: up to 10000 drops for each weather kind, kept in a 16 x 16 unit box
// around the camera. Each frame the weather's update makes the number of drops of every kind
// follow its weight and density, lets them fall and drift with the wind and puts those that
// fell below the ground back at the top; the game window draws them as short lines or as
// camera-facing textured quads, tinted by the light of the time of day and brightened by a
// lightning flash. Every chance comes from a table of 100000 numbers made at start-up, so
// a frame costs no calls to a generator. Main thread only.
#pragma once

#include <cstdint>

#include "world/weather.h"

constexpr int MAX_DROPS_PER_KIND = 10000;
constexpr int WEATHER_RANDOM_TABLE_SIZE = 100000;
constexpr float DROP_BOX_HALF_SIZE = 8.0f;  // the box is 16 x 16 units around the camera
constexpr int MAX_WIND_SPEED = 1000;

// A drop is its head and its tail, two consecutive vertices, so that a kind's array is a
// line list as it stands.
struct precipitation_drop {
  float p0[3];  // head, world units
  float p1[3];  // tail: where the head was 0.02 s ago
};

// Per map: filled by the weather's update, emptied by clear_precipitation_drops. The update
// writes them from the heads it keeps for itself, so they are for drawing and reading only.
extern precipitation_drop precipitation_drops[WEATHER_KINDS][MAX_DROPS_PER_KIND];
extern int precipitation_drop_count[WEATHER_KINDS];  // 0-10000; entry 0 stays 0

// Per run: the wind, which wanders from 0 (degrees, and speed 0-1000) around its bases.
struct wind_state {
  int direction;       // degrees, -359 to 359
  int speed;           // 0-1000
  int base_direction;  // degrees
  int base_speed;
};
extern wind_state wind;

// Per run: the number table and the index of the last number taken (the first taken is
// entry 0). The table's first numbers follow again after its end, so that the numbers of a
// run of drops are read in a row without a wrap; the index wraps at the table's size.
// The step moves up to eight drops at a time: eight take at most 8 x 6 numbers, and their
// reads, four numbers wide, reach one number past the last one taken.
constexpr int WEATHER_RANDOM_TABLE_REPEAT = 8 * 6 + 1;
extern float weather_random_table[WEATHER_RANDOM_TABLE_SIZE + WEATHER_RANDOM_TABLE_REPEAT];
extern int weather_random_index;

// Start-up: fills the number table from the weather's random source, restarts its index and
// sets the quads' fixed texture coordinates.
void setup_precipitation();
// The next number of the table, 0 <= value < 1.
float next_weather_random();
// No drops of any kind (a map change: the next frame starts a fresh box).
void clear_precipitation_drops();

// Once a frame: the wind's direction and speed take one step towards targets drawn around
// their bases.
void update_wind();
// One kind's drops for a frame of dt ms around the box centred on (x, y) over height z.
void update_precipitation_drops(int kind, int dt, float x, float y, float z);
// Draws the drops of every kind with the current model-view matrix (lines first, then the
// quads of the sprite kinds).
void draw_precipitation();
// The tint of the drops: the light of the time of day, brightened by a lightning flash.
void precipitation_light_tint(float out[3]);
