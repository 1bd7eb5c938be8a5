// The maps of the demo data, written in the ".ovm" format from the descriptions below:
// - "maps/testmap.ovm" and "maps/testmap_clusters.ovm": 4 x 4 tiles of grass, dirt, a water
//   strip, stone, sand and one empty tile, with heights, a placeholder and one 3D object, one
//   2D object, one light and one particle system; the second carries a cluster map.
// - "maps/demo.ovm": 64 x 64 tiles to walk in: meadows, roads, a paved square with three
//   houses and a sparkling well among flowers, fences and ground decals, a lake with a sandy
//   shore, a stony corner, trees and lamps, and fires: a campfire on the square, one under a
//   chimney hood, embers and torches; street lamps and lanterns along the roads; a fountain by
//   the south-east house, smoke from the houses' chimneys and a candle on a window sill of each.
//   A flower bush to harvest stands a few steps behind where you start.
//   West and north-west of where you start, "ec://" entries make every kind of ambient effect
//   the codes name (effect_codes.h), with wind over the grass.
// - "maps/testmap_codes.ovm": every kind of "ec://" code on 12 x 12 tiles of grass.
// - "maps/nomap.ovm" (the fall-back map) and "maps/newcharactermap.ovm" (where new characters
//   are designed): small walkable grounds.
// Plus the map lists "continfo.lst" and "mapinfo.lst" and the pictures the map window shows.
//
// The ground is drawn flat at z 0, which is height byte 11 (11 * 0.2 - 2.2), so open ground
// keeps that byte; cells under houses and tree trunks are 0 (not walkable).
#include <SDL.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_data.h"
#include "effect_codes.h"
#include "ovm_writer.h"

namespace demo {

namespace {

// Object files made by the 3D object generator. A house stands on 2 x 2 tiles (about 5 units
// square around its origin), a tree's trunk on one unit around its origin.
constexpr const char* TREE = "./3dobjects/tree1.o3d";
constexpr const char* HOUSE = "./3dobjects/house1.o3d";
constexpr const char* WELL = "./3dobjects/well1.o3d";
constexpr const char* LANTERN = "./3dobjects/lantern1.o3d";
constexpr const char* STREET_LAMP = "./3dobjects/light2.o3d";
// The flower bush to harvest (named in "harvestable.lst"): a few steps behind where you start,
// just below the view you arrive with, so that it stands in front of nothing the square shows
// you there (Mira, the bags laid beside you, the guard and the wolf).
constexpr const char* FLOWER_BUSH = "./3dobjects/bush1.o3d";
constexpr float FLOWER_BUSH_X = 92.0f;
constexpr float FLOWER_BUSH_Y = 92.0f;
constexpr float HOUSE_HALF_SIZE = 2.5f;
constexpr float WELL_HALF_SIZE = 0.8f;
constexpr float TRUNK_HALF_SIZE = 0.5f;
// A chimney hood over a fire: the smoke of the fire under it is pushed round its box.
constexpr const char* CHIMNEY = "./3dobjects/structures/chimney1.o3d";
constexpr float CHIMNEY_X = 104.25f;
constexpr float CHIMNEY_Y = 104.25f;
// The hood's box is 1.4 units wide: every cell it overhangs is closed, so that no walk leads
// under it.
constexpr float CHIMNEY_HALF_SIZE = 0.75f;
// The middle of the square (x and y), and its fountain north of the south-east house, out of
// the view you arrive with: drawn there, its drops cost the frames of the spells and fires
// shown around you.
constexpr float SQUARE_MIDDLE = 96.0f;
constexpr float FOUNTAIN_X = 108.25f;
constexpr float FOUNTAIN_Y = 91.25f;

void write_map(const std::string& data_dir, const std::string& name, const map_desc& m) {
  const std::vector<uint8_t> bytes = encode(m);
  const std::filesystem::path path = std::filesystem::path(data_dir) / "maps" / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The map window's picture of a map: each tile's colour, objects as dark dots.
void write_picture(const std::string& path, const map_desc& m, int size) {
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, size, size, 24, SDL_PIXELFORMAT_RGB24);
  if (!picture) throw std::runtime_error("cannot make a map picture");
  auto* pixels = static_cast<Uint8*>(picture->pixels);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      // The picture's first row is the map's far (highest y) edge.
      const int tx = px * m.width / size;
      const int ty = (size - 1 - py) * m.height / size;
      ground_rgb c = ground_tile_colour(m.tiles[static_cast<size_t>(ty) * m.width + tx]);
      Uint8* p = pixels + py * picture->pitch + px * 3;
      p[0] = static_cast<Uint8>(c.r);
      p[1] = static_cast<Uint8>(c.g);
      p[2] = static_cast<Uint8>(c.b);
    }
  for (const object3d& o : m.objects3d) {
    if (o.blended == PLACEHOLDER) continue;
    const int px = static_cast<int>(o.position[0] / (3.0f * m.width) * size);
    const int py = size - 1 - static_cast<int>(o.position[1] / (3.0f * m.height) * size);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = px + dx;
        const int y = py + dy;
        if (x < 0 || y < 0 || x >= size || y >= size) continue;
        Uint8* p = pixels + y * picture->pitch + x * 3;
        p[0] = 30, p[1] = 50, p[2] = 25;
      }
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int result = SDL_SaveBMP(picture, path.c_str());
  SDL_FreeSurface(picture);
  if (result != 0) throw std::runtime_error("cannot write " + path);
}

map_desc test_map() {
  map_desc m(4, 4, TILE_GRASS);
  const uint8_t rows[4][4] = {{TILE_GRASS, TILE_GRASS, TILE_DIRT, TILE_DIRT},
                              {TILE_GRASS, TILE_GRASS, TILE_DIRT, TILE_DIRT},
                              {TILE_REFLECTING_WATER, TILE_REFLECTING_WATER, TILE_WATER, TILE_WATER},
                              {TILE_STONE, TILE_STONE, TILE_SAND, TILE_NONE}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) m.tile(x, y) = rows[y][x];
  // Dirt rises by one level every two cells towards the east edge: bytes 11 to 16.
  for (int cy = 0; cy < 12; ++cy)
    for (int cx = 12; cx < 24; ++cx) m.cell(cx, cy) = static_cast<uint8_t>(GROUND_LEVEL + (cx - 12) / 2);
  for (int x = 0; x < 4; ++x) m.tile_cells(x, 2, 0);  // water: not walkable
  m.tile_cells(0, 3, 12);
  m.tile_cells(1, 3, 12);
  m.tile_cells(2, 3, 13);
  m.tile_cells(3, 3, 0);  // the empty tile
  m.block(1.5f, 1.5f, TRUNK_HALF_SIZE);  // the tree's cells 2..3 x 2..3 become holes

  m.add_placeholder();
  m.add_object(TREE, 1.5f, 1.5f);
  m.objects2d.push_back({"./2dobjects/flowers1.2d", {4.5f, 4.5f, 0}, {0, 0, 0}});
  m.lights.push_back({{7.5f, 1.5f, 3.0f}, {1.0f, 0.9f, 0.7f}});
  m.particles.push_back({"./particles/fire_small.part", {1.5f, 10.5f, 0}});
  return m;
}

// The same map with a cluster map: the top three rows of tiles are area 1, the bottom row
// (stone and sand) area 2, the empty tile none.
map_desc test_map_with_clusters() {
  map_desc m = test_map();
  m.clusters.assign(m.heights.size(), 0);
  for (int cy = 0; cy < 24; ++cy)
    for (int cx = 0; cx < 24; ++cx) {
      const int tile = m.tile(cx / CELLS, cy / CELLS);
      m.clusters[static_cast<size_t>(cy) * 24 + cx] = tile == TILE_NONE ? 0 : cy < 18 ? 1 : 2;
    }
  return m;
}

// The square's well with its sparkles and flowers, ground decals, fences and plants along the
// edges, and a burst that goes off the first time it comes into view. You start at
// (96.25, 96.25); the camera looks north-east, so the well stands left of you on the screen,
// clear of the paving below you and of the guard up to the right. Added after the trees, so
// the map's earlier object ids stay as they were.
void add_square_dressing(map_desc& m) {
  const float well_x = 95.2f, well_y = 98.7f;
  m.add_object(WELL, well_x, well_y);
  m.block(well_x, well_y, WELL_HALF_SIZE);
  m.particles.push_back({"./particles/well_sparkles.part", {well_x, well_y, 0.5f}});
  m.particles.push_back({"./particles/burst.part", {104.0f, 106.0f, 0.0f}});
  auto add_2d = [&m](const char* name, float x, float y, float rz = 0) {
    m.objects2d.push_back({std::string("./2dobjects/") + name, {x, y, 0}, {0, 0, rz}});
  };
  // Flowers and grass round the well, a puddle and a stretch of fence behind it.
  add_2d("flowers1.2d", well_x - 1.2f, well_y - 0.8f);
  add_2d("flowers1.2d", well_x + 1.1f, well_y + 1.1f);
  add_2d("flowers2.2d", well_x - 1.1f, well_y + 1.2f);
  add_2d("flowers3.2d", well_x + 1.2f, well_y - 0.9f);
  add_2d("grass1.2d", well_x, well_y - 1.3f);
  add_2d("grass1.2d", well_x, well_y + 1.4f);
  add_2d("puddle1.2d", well_x - 0.8f, well_y + 2.0f, 20);
  add_2d("fence1.2d", well_x, well_y + 2.6f);
  // Ground decals on the paving.
  add_2d("leaves1.2d", 98.0f, 93.0f, 35);
  add_2d("pebbles1.2d", 101.5f, 93.0f);
  add_2d("moss1.2d", 84.0f, 106.0f);
  add_2d("leaves1.2d", 108.0f, 84.5f, 200);
  // A fence along the square's north edge, flowers along its west edge, grass along its south.
  for (int i = 0; i < 6; ++i) add_2d("fence1.2d", 88.5f + 3.0f * i, 110.5f);
  for (int i = 0; i < 8; ++i) add_2d(i % 2 ? "flowers2.2d" : "flowers1.2d", 81.6f, 88.0f + 2.0f * i);
  for (int i = 0; i < 8; ++i) add_2d("grass1.2d", 88.0f + 2.0f * i, 81.6f);
}

// A point of a house, from the house's own (x, y, z) turned as the house is.
std::array<float, 3> house_point(const float house[3], const float local[3]) {
  const double turn = house[2] * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(turn)), s = static_cast<float>(std::sin(turn));
  return {house[0] + c * local[0] - s * local[1], house[1] + s * local[0] + c * local[1], local[2]};
}

// A fountain on the square's south-east side; smoke from each
// house's chimney and a candle on its window sill nearest the square's middle (one a house:
// a candle keeps up to 200 particles, and the square's frame rate is shared with the spells
// and fires shown there). With "use_eye_candy" on they are the effect engine's fountain, smoke
// (the demo options turn "use_fancy_smoke" on) and candles.
void add_water_smoke_and_candles(map_desc& m, const float (&houses)[3][3]) {
  m.particles.push_back({"./particles/fountain1.part", {FOUNTAIN_X, FOUNTAIN_Y, 0.0f}});
  for (const auto& h : houses) {
    const std::array<float, 3> top = house_point(h, HOUSE_CHIMNEY_TOP);
    m.particles.push_back({"./particles/smoke_1.part", {top[0], top[1], top[2]}});
    std::array<float, 3> candle{};
    float nearest = INFINITY;
    for (const auto& sill : HOUSE_SILLS) {
      const std::array<float, 3> at = house_point(h, sill);
      const float d = std::hypot(at[0] - SQUARE_MIDDLE, at[1] - SQUARE_MIDDLE);
      if (d < nearest) {
        nearest = d;
        candle = at;
      }
    }
    m.particles.push_back({"./particles/candle.part", {candle[0], candle[1], candle[2]}});
  }
}

// The demo world. Tile x runs east, y north; one tile is 3 units.
// Lights along the two roads, where fireflies gather at night: a street lamp at each corner of
// the crossing, and small lanterns on alternate sides of the roads out to the map's edges. Added last, so the map's
// earlier object ids stay as they were.
void add_road_lanterns(map_desc& m) {
  constexpr float ROAD_LOW = 92.6f, ROAD_HIGH = 99.4f;  // just off the road's two edges
  constexpr float LANTERN_HALF_SIZE = 0.2f;
  const float lamps[4][2] = {{ROAD_LOW, 89.0f}, {ROAD_HIGH, 103.0f}, {89.0f, ROAD_HIGH}, {103.0f, ROAD_LOW}};
  for (const auto& l : lamps) {
    m.add_object(STREET_LAMP, l[0], l[1]);
    m.block(l[0], l[1], LANTERN_HALF_SIZE);
  }
  int n = 0;
  for (float along = 12.0f; along < 192.0f; along += 12.0f, ++n) {
    if (along > 78.0f && along < 114.0f) continue;  // the square
    const float side = n % 2 ? ROAD_LOW : ROAD_HIGH;
    const float at[2][2] = {{along, side}, {side, along}};
    for (const auto& l : at) {
      m.add_object(LANTERN, l[0], l[1]);
      m.block(l[0], l[1], LANTERN_HALF_SIZE);
    }
  }
}

// The "ec://" entries of a map: each code at its place.
void add_effect_code_entries(map_desc& m, const std::vector<effect_code_entry>& entries) {
  for (const effect_code_entry& e : entries)
    m.particles.push_back({effect_code_name(e.code), {e.position[0], e.position[1], e.position[2]}});
}

// The map of every kind of code: a plain meadow with a paved patch where you stand.
map_desc codes_test_map() {
  map_desc m(12, 12, TILE_GRASS);
  for (int y = 5; y < 7; ++y)
    for (int x = 5; x < 7; ++x) m.tile(x, y) = TILE_PAVING;
  m.lights.push_back({{18, 18, 3}, {0.9f, 0.9f, 0.9f}});
  add_effect_code_entries(m, codes_test_map_entries());
  return m;
}

map_desc demo_map() {
  constexpr int SIDE = 64;
  map_desc m(SIDE, SIDE, TILE_GRASS);
  std::mt19937 random(20240229);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);

  // Meadows: grass with patches of dark grass and flowers from two slow waves.
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x) {
      const float wave = std::sin(x * 0.31f) * std::cos(y * 0.23f) + 0.6f * std::sin((x + 2 * y) * 0.11f);
      m.tile(x, y) = wave > 0.9f ? TILE_MEADOW : wave < -0.9f ? TILE_DARK_GRASS : TILE_GRASS;
    }
  // A stony corner in the north-west, stone and dirt mixed.
  for (int y = 46; y < SIDE; ++y)
    for (int x = 0; x < 18; ++x)
      if (x + (SIDE - y) < 26) m.tile(x, y) = unit(random) < 0.6f ? TILE_STONE : TILE_DIRT;
  // A lake in the north-east with a sandy shore.
  const float lake_x = 46.5f, lake_y = 46.5f;
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x) {
      const float d = std::hypot((x - lake_x) / 1.3f, y - lake_y);
      if (d < 7.0f)
        m.tile(x, y) = TILE_REFLECTING_WATER;
      else if (d < 8.5f)
        m.tile(x, y) = TILE_SAND;
    }
  // Two dirt roads crossing at the paved square, and a path to the lake shore.
  for (int i = 0; i < SIDE; ++i) {
    m.tile(i, 31) = m.tile(i, 32) = TILE_DIRT;
    m.tile(31, i) = m.tile(32, i) = TILE_DIRT;
  }
  for (int i = 33; i < 40; ++i) m.tile(i, i) = TILE_DIRT;
  // The square: 10 x 10 tiles of paving around the crossing.
  for (int y = 27; y < 37; ++y)
    for (int x = 27; x < 37; ++x) m.tile(x, y) = TILE_PAVING;

  // Heights: open ground at z 0, water not walkable.
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x)
      if (m.tile(x, y) == TILE_REFLECTING_WATER) m.tile_cells(x, y, 0);

  // Houses on three corners of the square, facing it (ids 0-2), then a placeholder (id 3).
  const float houses[3][3] = {{28.5f * 3, 28.5f * 3, 45}, {35.5f * 3, 28.5f * 3, 315}, {28.5f * 3, 35.5f * 3, 135}};
  for (const auto& h : houses) {
    m.add_object(HOUSE, h[0], h[1], h[2]);
    m.block(h[0], h[1], HOUSE_HALF_SIZE);
  }
  m.add_placeholder();
  // Lamps beside the houses.
  for (const auto& h : houses) m.lights.push_back({{h[0] + 3.5f, h[1] + 3.5f, 2.5f}, {1.0f, 0.85f, 0.6f}});
  m.lights.push_back({{32.0f * 3, 32.0f * 3, 3.0f}, {0.9f, 0.9f, 1.0f}});

  // Fires: a campfire on the square at the centre of height-map cell (194, 186), which the
  // demo world's "#demo douse" puts out, a small fire under a chimney hood on the free corner,
  // a few embers, and a torch beside each house; at night they glow.
  m.particles.push_back({"./particles/fire_big.part", {97.25f, 93.25f, 0.0f}});
  m.particles.push_back({"./particles/fire_small.part", {CHIMNEY_X, CHIMNEY_Y, 0.0f}});
  m.particles.push_back({"./particles/fire_min.part", {92.25f, 99.75f, 0.0f}});
  for (const auto& h : houses) m.particles.push_back({"./particles/fire_torch.part", {h[0] + 3.0f, h[1] + 3.0f, 1.6f}});
  add_water_smoke_and_candles(m, houses);

  // Trees on grass, away from roads, water, the square and each other.
  std::vector<std::pair<float, float>> trees;
  for (int attempt = 0; attempt < 2000 && trees.size() < 60; ++attempt) {
    const int tx = static_cast<int>(unit(random) * SIDE);
    const int ty = static_cast<int>(unit(random) * SIDE);
    if (tx >= SIDE || ty >= SIDE) continue;
    bool open = true;
    for (int dy = -1; dy <= 1 && open; ++dy)
      for (int dx = -1; dx <= 1 && open; ++dx) {
        const int x = tx + dx;
        const int y = ty + dy;
        if (x < 0 || y < 0 || x >= SIDE || y >= SIDE) continue;
        const int t = m.tile(x, y);
        open = t == TILE_GRASS || t == TILE_DARK_GRASS || t == TILE_MEADOW;
      }
    if (!open) continue;
    const float x = tx * 3 + 0.75f + 1.5f * unit(random);
    const float y = ty * 3 + 0.75f + 1.5f * unit(random);
    bool far = true;
    for (const auto& t : trees) far = far && std::hypot(t.first - x, t.second - y) > 6.0f;
    if (!far) continue;
    trees.emplace_back(x, y);
    m.add_object(TREE, x, y, std::floor(unit(random) * 360));
    m.block(x, y, TRUNK_HALF_SIZE);
  }
  // The chimney hood after the trees, whose ids start at 4.
  m.add_object(CHIMNEY, CHIMNEY_X, CHIMNEY_Y);
  m.block(CHIMNEY_X, CHIMNEY_Y, CHIMNEY_HALF_SIZE);
  add_square_dressing(m);
  add_road_lanterns(m);
  add_effect_code_entries(m, demo_map_effect_codes());
  // Last, so that every earlier object keeps its id.
  m.add_object(FLOWER_BUSH, FLOWER_BUSH_X, FLOWER_BUSH_Y);
  m.ambient[0] = m.ambient[1] = 0.25f;
  m.ambient[2] = 0.3f;
  return m;
}

// The fall-back map: a plain meadow around a small paved square.
map_desc no_map() {
  map_desc m(16, 16, TILE_GRASS);
  for (int y = 6; y < 10; ++y)
    for (int x = 6; x < 10; ++x) m.tile(x, y) = TILE_PAVING;
  m.lights.push_back({{24, 24, 3}, {0.9f, 0.9f, 0.9f}});
  return m;
}

// Where new characters are designed: a paved circle framed by trees.
map_desc new_character_map() {
  // The preview of each race stands at its own spot (in tiles): humans and gnomes at (7, 26),
  // elves and Morreks at (7, 15), dwarfs and Skarven at (17, 25); each on a paved circle under
  // a lamp, inside a ring of trees round the middle.
  constexpr int SIDE = 36;
  map_desc m(SIDE, SIDE, TILE_GRASS);
  const float spots[][2] = {{7.2f, 26.0f}, {7.0f, 15.3f}, {16.7f, 24.8f}};
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x)
      for (const auto& spot : spots)
        if (std::hypot(x + 0.5f - spot[0], y + 0.5f - spot[1]) < 3.0f) m.tile(x, y) = TILE_PAVING;
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * 3.14159265f / 6;
    const float x = 54 + 48 * std::cos(a);
    const float y = 54 + 48 * std::sin(a);
    m.add_object(TREE, x, y, static_cast<float>(i * 30));
    m.block(x, y, TRUNK_HALF_SIZE);
  }
  for (const auto& spot : spots) m.lights.push_back({{spot[0] * 3 + 2, spot[1] * 3 + 2, 4}, {1.0f, 0.95f, 0.85f}});
  return m;
}

}  // namespace

void write_maps(const std::string& data_dir) {
  const map_desc demo = demo_map();
  write_map(data_dir, "testmap.ovm", test_map());
  write_map(data_dir, "testmap_clusters.ovm", test_map_with_clusters());
  write_map(data_dir, "demo.ovm", demo);
  write_map(data_dir, "nomap.ovm", no_map());
  write_map(data_dir, "newcharactermap.ovm", new_character_map());
  write_map(data_dir, "testmap_codes.ovm", codes_test_map());

  // The continent picture: the demo map's picture in the middle of a sheet of parchment, at
  // the rectangle "mapinfo.lst" gives it (in 1/512 of the picture, y from the bottom).
  write_picture(data_dir + "/maps/demo.bmp", demo, 256);
  SDL_Surface* continent = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 24, SDL_PIXELFORMAT_RGB24);
  SDL_Surface* inset = SDL_LoadBMP((data_dir + "/maps/demo.bmp").c_str());
  if (!continent || !inset) throw std::runtime_error("cannot make the continent picture");
  SDL_FillRect(continent, nullptr, SDL_MapRGB(continent->format, 222, 204, 160));
  SDL_Rect at{128, 128, 256, 256};
  SDL_BlitSurface(inset, nullptr, continent, &at);
  const std::string continent_path = data_dir + "/maps/vallmere.bmp";
  const int result = SDL_SaveBMP(continent, continent_path.c_str());
  SDL_FreeSurface(inset);
  SDL_FreeSurface(continent);
  if (result != 0) throw std::runtime_error("cannot write " + continent_path);

  write_text(data_dir, "continfo.lst",
             "# Continents: name and the stem of its overview picture.\n"
             "Vallmere ./maps/vallmere\n");
  write_text(data_dir, "mapinfo.lst",
             "# Maps: continent, rectangle on its picture (x1 y1 x2 y2 in 1/512, y from the bottom),\n"
             "# map file and an optional weather word.\n"
             "Vallmere 128 128 384 384 ./maps/demo.ovm rain\n");
}

}  // namespace demo
