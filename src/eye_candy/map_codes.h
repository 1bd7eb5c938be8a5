// The "ec://" particle entries of map files: 72 printable characters packing 54 bytes that
// name an ambient effect (campfire, cloud, fireflies, fountain, lamp, ongoing glow, smoke,
// teleporter, wind or candle), an area polygon of up to 19 vertices and colour and size
// parameters. The map loader hands the text after the prefix to ec_add_map_code_effect
// (eye_candy_wrapper.h); the unpacking is here for the tests and the tools. Main thread only.
#pragma once

#include <cstdint>

constexpr int EC_MAP_CODE_LENGTH = 72;  // characters after "ec://"
constexpr int EC_MAP_CODE_BYTES = 54;   // what they unpack to
constexpr int EC_MAP_CODE_MAX_VERTICES = 19;

// The kinds a code names: each the creation call of its effect; 13 to 15 and 17 to 255 make
// nothing.
enum ec_map_code_kind : uint8_t {
  EC_CODE_CAMPFIRE = 0,
  EC_CODE_CLOUD = 1,
  EC_CODE_FIREFLIES = 2,
  EC_CODE_FOUNTAIN = 3,
  EC_CODE_LAMP = 4,
  EC_CODE_ONGOING_0 = 5,
  EC_CODE_ONGOING_1 = 6,
  EC_CODE_ONGOING_2 = 7,
  EC_CODE_ONGOING_3 = 8,
  EC_CODE_SMOKE = 9,
  EC_CODE_TELEPORTER = 10,
  EC_CODE_WIND_0 = 11,
  EC_CODE_WIND_1 = 12,
  EC_CODE_CANDLE = 16,
};

// A code unpacked and read. Vertex angles are radians, radii engine units.
struct ec_map_code {
  uint8_t bytes[EC_MAP_CODE_BYTES];
  int kind;          // byte 0
  int vertex_count;  // byte 1, at most 19
  float angle[EC_MAP_CODE_MAX_VERTICES];
  float radius[EC_MAP_CODE_MAX_VERTICES];
  float hue;         // byte 41 / 256
  float saturation;  // byte 42 / 16
  float p1;          // bytes 43, 44 as 8.8 fixed point
  float p2;          // bytes 45, 46 as 8.8 fixed point
  float elevation;   // fountains: byte 45 * 8 + byte 46 / 32
  int base;          // fountains: byte 47
};

// Reads exactly 72 bytes of text, whatever they hold (NULs too): each group of four
// characters c gives the 24 bits of the sum of (c - 32) << 6i, little-endian, keeping the low
// 8 bits of each byte's formula for characters outside space to underscore.
void ec_unpack_map_code(const char* text, uint8_t out[EC_MAP_CODE_BYTES]);
ec_map_code ec_read_map_code(const char* text);
