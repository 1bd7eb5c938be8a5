// Writes the "ec://" particle entries of maps: an ambient effect packed into 72 printable
// characters (54 bytes, three to every four characters from space to underscore), with its
// kind, an area polygon of up to 19 vertices (angle in 256ths of a turn, radius in units)
// and its colour and size bytes. Header-only, so that the generator, the tests and the demo
// world share the demo map's codes and where they stand.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "eye_candy/map_codes.h"

namespace demo {


struct effect_code {
  uint8_t kind = 0;
  std::vector<std::pair<uint8_t, uint8_t>> vertices;  // (angle / 256 of a turn, radius)
  uint8_t hue = 0;             // / 256
  uint8_t saturation = 16;     // / 16
  uint8_t first[2] = {1, 0};   // 8.8 fixed point: the scale (fireflies, wind: the density)
  uint8_t second[2] = {1, 0};  // 8.8: fireflies' and wind's scale; fountains: elevation * 8
  uint8_t base = 0;            // fountains
};


// The entry name: "ec://" and the 72 characters.
inline std::string effect_code_name(const effect_code& c) {
  if (c.vertices.size() > EC_MAP_CODE_MAX_VERTICES) throw std::runtime_error("an effect code holds 19 vertices");
  uint8_t b[EC_MAP_CODE_BYTES] = {};
  b[0] = c.kind;
  b[1] = static_cast<uint8_t>(c.vertices.size());
  for (size_t i = 0; i < c.vertices.size(); ++i) {
    b[2 + 2 * i] = c.vertices[i].first;
    b[3 + 2 * i] = c.vertices[i].second;
  }
  b[41] = c.hue;
  b[42] = c.saturation;
  b[43] = c.first[0];
  b[44] = c.first[1];
  b[45] = c.second[0];
  b[46] = c.second[1];
  b[47] = c.base;
  std::string name = "ec://";
  for (int g = 0; g < 18; ++g) {
    const uint32_t v = b[3 * g] | static_cast<uint32_t>(b[3 * g + 1]) << 8 | static_cast<uint32_t>(b[3 * g + 2]) << 16;
    for (int i = 0; i < 4; ++i) name += static_cast<char>(' ' + ((v >> (6 * i)) & 63));
  }
  return name;
}

// A polygon of n vertices evenly round, each radius given by its angle in 256ths of a turn:
// 0 south, 64 east, 128 north, 192 west.
template <typename Radius>
std::vector<std::pair<uint8_t, uint8_t>> effect_code_ring(int n, Radius radius) {
  std::vector<std::pair<uint8_t, uint8_t>> v;
  for (int i = 0; i < n; ++i) {
    const int angle = i * 256 / n;
    v.emplace_back(static_cast<uint8_t>(angle), radius(angle));
  }
  return v;
}

// One code entry of a map: where it stands (world x, y, z) and what it is.
struct effect_code_entry {
  float position[3];
  effect_code code;
};

// Where you appear on the demo map (world x, y), and how far from there its code entries
// stand at most: within the engine's 24 units of the camera centre, every one is running.
constexpr float DEMO_START[2] = {96.25f, 96.25f};
constexpr float DEMO_CODES_REACH = 24.0f;
// The garden's viewpoint on the demo map: on the west road's north edge, where the demo
// world's "#demo codes" walks you (cell 154, 197).
constexpr float DEMO_CODES_VIEW[2] = {77.0f, 98.5f};
// Where you stand on the all-kinds test map.
constexpr float CODES_TEST_START[2] = {18.25f, 18.25f};

// A code placed by how far it stands before a viewpoint as the camera looks (north-east) and
// how far to the right.
struct garden_code {
  float ahead, right, z;
  effect_code code;
};

// The garden: every kind but the area ones in rows before the viewpoint (the first within the
// view's narrow foot, clear of you), wind over the grass around it (kind 0 broad orange
// leaves, kind 1 small pale yellow flakes) and fireflies (at night) beyond it.
inline std::vector<garden_code> code_garden() {
  auto point = [](uint8_t kind, uint8_t hue, uint8_t saturation) {
    effect_code c;
    c.kind = kind;
    c.hue = hue;
    c.saturation = saturation;
    return c;
  };
  effect_code fountain = point(EC_CODE_FOUNTAIN, 150, 4);
  fountain.second[0] = 0;
  fountain.second[1] = 16;  // elevation 0.5
  effect_code fireflies = point(EC_CODE_FIREFLIES, 40, 16);
  fireflies.vertices = effect_code_ring(8, [](int) { return 4; });
  fireflies.first[0] = 0;
  fireflies.first[1] = 51;  // density 0.2
  effect_code leaves = point(EC_CODE_WIND_0, 18, 16);
  leaves.vertices = effect_code_ring(8, [](int) { return 8; });
  leaves.first[0] = 0;
  leaves.first[1] = 64;  // density 0.25: 360 leaves at the full level
  leaves.second[0] = 16;  // scale 16: leaves a quarter of a unit across as drawn
  leaves.second[1] = 0;
  effect_code flakes = point(EC_CODE_WIND_1, 40, 8);
  flakes.vertices = effect_code_ring(8, [](int) { return 6; });
  flakes.first[0] = 0;
  flakes.first[1] = 13;  // density 0.05: 210 flakes
  flakes.second[0] = 12;
  flakes.second[1] = 0;
  return {
      {2.0f, -3.2f, 1.0f, point(EC_CODE_LAMP, 0, 16)},
      {2.0f, -1.6f, 0.5f, point(EC_CODE_CANDLE, 0, 16)},
      {2.0f, 1.6f, 0.5f, point(EC_CODE_ONGOING_0, 190, 16)},
      {2.0f, 3.2f, 0.0f, point(EC_CODE_TELEPORTER, 170, 16)},
      {3.5f, -3.2f, 0.0f, fountain},
      {3.5f, -1.6f, 0.5f, point(EC_CODE_ONGOING_1, 40, 16)},
      {3.5f, 1.6f, 0.5f, point(EC_CODE_ONGOING_2, 100, 16)},
      {3.5f, 3.2f, 1.0f, point(EC_CODE_SMOKE, 0, 16)},
      {5.0f, -2.4f, 0.5f, point(EC_CODE_ONGOING_3, 220, 16)},
      {5.0f, 0.0f, 0.0f, point(EC_CODE_CAMPFIRE, 0, 16)},
      {9.0f, 0.0f, 0.5f, fireflies},
      {1.0f, 0.0f, 0.0f, leaves},
      {5.0f, 2.0f, 0.0f, flakes},
  };
}

// The map entries of the garden before a viewpoint (world x, y).
inline std::vector<effect_code_entry> placed_garden(const float view[2]) {
  constexpr float DIAGONAL = 0.70710678f;  // north-east is (1, 1) / sqrt 2, right (1, -1) / sqrt 2
  std::vector<effect_code_entry> entries;
  for (const garden_code& g : code_garden())
    entries.push_back({{view[0] + DIAGONAL * (g.ahead + g.right), view[1] + DIAGONAL * (g.ahead - g.right), g.z},
                       g.code});
  return entries;
}

// A faint mist: a bank in a lobe of the polygon (radius `lobe` to the north-east, `side` east
// and north, 3 elsewhere).
inline effect_code mist_code(uint8_t lobe, uint8_t side) {
  effect_code mist;
  mist.kind = EC_CODE_CLOUD;
  mist.hue = 150;
  mist.vertices = effect_code_ring(8, [lobe, side](int angle) {
    const uint8_t radii[8] = {3, 3, side, lobe, side, 3, 3, 3};
    return radii[angle / 32];
  });
  mist.first[0] = 0;
  mist.first[1] = 4;  // density 1/64: hundreds of wide billboards add up
  return mist;
}

// The demo map's code entries: the garden by the west road, where it leaves the square, and
// a mist over the lake, whose entry stands on the path to it. The garden lies west of the
// start, out of the view you arrive with.
inline std::vector<effect_code_entry> demo_map_effect_codes() {
  std::vector<effect_code_entry> entries = placed_garden(DEMO_CODES_VIEW);
  entries.push_back({{112.5f, 113.0f, 0.0f}, mist_code(10, 6)});
  return entries;
}

// The all-kinds test map's entries: the garden before you, and a small mist bank beyond it.
inline std::vector<effect_code_entry> codes_test_map_entries() {
  std::vector<effect_code_entry> entries = placed_garden(CODES_TEST_START);
  entries.push_back({{CODES_TEST_START[0] + 6.0f, CODES_TEST_START[1] + 6.0f, 0.0f}, mist_code(4, 3)});
  return entries;
}

}  // namespace demo
