// Writes ".ovm" map files from a description held in memory: the tile and height maps, the
// four kinds of entries and an optional cluster map, laid out one block after another behind
// the 88-byte header. Header-only, so that the generator, the tests and the benchmarks write
// their maps with the same code.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo {

constexpr int CELLS = 6;              // height-map cells per tile side
constexpr uint8_t GROUND_LEVEL = 11;  // height byte of z 0 (11 * 0.2 - 2.2)
constexpr uint8_t PLACEHOLDER = 20;   // blended byte of a 3D entry that only keeps its id

struct object3d {
  std::string name;
  float position[3];
  float rotation[3];
  uint8_t self_lit;
  uint8_t blended;
  float colour[3];
};

struct object2d {
  std::string name;
  float position[3];
  float rotation[3];
};

struct light {
  float position[3];
  float colour[3];
};

struct particle {
  std::string name;
  float position[3];
};

struct map_desc {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> tiles;     // width * height
  std::vector<uint8_t> heights;   // 36 * width * height
  std::vector<uint16_t> clusters;  // empty: the file carries none
  std::vector<object3d> objects3d;
  std::vector<object2d> objects2d;
  std::vector<light> lights;
  std::vector<particle> particles;
  uint8_t dungeon = 0;
  float ambient[3] = {0.2f, 0.2f, 0.2f};

  // All tiles `ground`, all cells at GROUND_LEVEL.
  map_desc(int w, int h, uint8_t ground = 1)
      : width(w), height(h), tiles(static_cast<size_t>(w) * h, ground),
        heights(static_cast<size_t>(w) * h * CELLS * CELLS, GROUND_LEVEL) {}
  uint8_t& tile(int x, int y) { return tiles[static_cast<size_t>(y) * width + x]; }
  uint8_t& cell(int cx, int cy) { return heights[static_cast<size_t>(cy) * width * CELLS + cx]; }
  // Sets every cell of a tile.
  void tile_cells(int x, int y, uint8_t value) {
    for (int cy = 0; cy < CELLS; ++cy)
      for (int cx = 0; cx < CELLS; ++cx) cell(x * CELLS + cx, y * CELLS + cy) = value;
  }
  // Blocks the cells under a square of half size h (world units) around (x, y).
  void block(float x, float y, float h) {
    for (int cy = static_cast<int>((y - h) * 2); cy < static_cast<int>((y + h) * 2); ++cy)
      for (int cx = static_cast<int>((x - h) * 2); cx < static_cast<int>((x + h) * 2); ++cx)
        if (cx >= 0 && cy >= 0 && cx < width * CELLS && cy < height * CELLS) cell(cx, cy) = 0;
  }
  void add_object(const char* name, float x, float y, float rz = 0) {
    objects3d.push_back({name, {x, y, 0}, {0, 0, rz}, 0, 0, {1, 1, 1}});
  }
  void add_placeholder() { objects3d.push_back({"", {0, 0, 0}, {0, 0, 0}, 0, PLACEHOLDER, {0, 0, 0}}); }
};

// Little-endian writer of the file.
struct file_bytes {
  std::vector<uint8_t> out;
  void u8(uint8_t v) { out.push_back(v); }
  void i32(int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void f32(float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    i32(static_cast<int32_t>(bits));
  }
  void floats(const float* v, int n) {
    for (int i = 0; i < n; ++i) f32(v[i]);
  }
  void name(const std::string& text) {
    if (text.size() >= 80) throw std::runtime_error("map entry name too long: " + text);
    for (size_t i = 0; i < 80; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
  void zeros(int n) { out.insert(out.end(), static_cast<size_t>(n), 0); }
};

inline std::vector<uint8_t> encode(const map_desc& m) {
  const int32_t header = 88;
  const int32_t tiles_at = header;
  const int32_t heights_at = tiles_at + static_cast<int32_t>(m.tiles.size());
  const int32_t objects3d_at = heights_at + static_cast<int32_t>(m.heights.size());
  const int32_t objects2d_at = objects3d_at + 144 * static_cast<int32_t>(m.objects3d.size());
  const int32_t lights_at = objects2d_at + 128 * static_cast<int32_t>(m.objects2d.size());
  const int32_t particles_at = lights_at + 40 * static_cast<int32_t>(m.lights.size());
  const int32_t clusters_at = particles_at + 104 * static_cast<int32_t>(m.particles.size());

  file_bytes f;
  for (char c : {'o', 'v', 'm', 'f'}) f.u8(static_cast<uint8_t>(c));
  f.i32(m.width);
  f.i32(m.height);
  f.i32(tiles_at);
  f.i32(heights_at);
  f.i32(144);
  f.i32(static_cast<int32_t>(m.objects3d.size()));
  f.i32(objects3d_at);
  f.i32(128);
  f.i32(static_cast<int32_t>(m.objects2d.size()));
  f.i32(objects2d_at);
  f.i32(40);
  f.i32(static_cast<int32_t>(m.lights.size()));
  f.i32(lights_at);
  f.u8(m.dungeon);
  f.zeros(3);
  f.floats(m.ambient, 3);
  f.i32(104);
  f.i32(static_cast<int32_t>(m.particles.size()));
  f.i32(particles_at);
  f.i32(m.clusters.empty() ? 0 : clusters_at);

  f.out.insert(f.out.end(), m.tiles.begin(), m.tiles.end());
  f.out.insert(f.out.end(), m.heights.begin(), m.heights.end());
  for (const object3d& o : m.objects3d) {
    f.name(o.name);
    f.floats(o.position, 3);
    f.floats(o.rotation, 3);
    f.u8(o.self_lit);
    f.u8(o.blended);
    f.zeros(2);
    f.floats(o.colour, 3);
    f.zeros(24);
  }
  for (const object2d& o : m.objects2d) {
    f.name(o.name);
    f.floats(o.position, 3);
    f.floats(o.rotation, 3);
    f.zeros(24);
  }
  for (const light& l : m.lights) {
    f.floats(l.position, 3);
    f.floats(l.colour, 3);
    f.zeros(16);
  }
  for (const particle& p : m.particles) {
    f.name(p.name);
    f.floats(p.position, 3);
    f.zeros(12);
  }
  for (uint16_t id : m.clusters) {
    f.u8(static_cast<uint8_t>(id));
    f.u8(static_cast<uint8_t>(id >> 8));
  }
  return f.out;
}

}  // namespace demo
