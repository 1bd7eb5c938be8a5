// The ground tile textures "3dobjects/tile<n>.bmp" that the maps name: grass, dark grass,
// dirt, cobble stone, sand, meadow, paving and water, each a 64 x 64 picture of its base
// colour with seeded noise and a pattern that repeats without seams across tiles; and the
// ground detail "textures/ground_detail.dds" that the client lays over outdoor ground (its
// cloud shadows): soft light and slightly darker patches that repeat without seams.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr int SIZE = 64;

using rgb = ground_rgb;

rgb clamp(rgb c) {
  auto one = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  return {one(c.r), one(c.g), one(c.b)};
}

rgb shade(rgb c, int amount) { return clamp({c.r + amount, c.g + amount, c.b + amount}); }

// The picture of one tile: base colour, noise, then the tile's own pattern.
rgb tile_pixel(int tile, int x, int y, std::mt19937& random) {
  std::uniform_int_distribution<int> noise(-12, 12);
  std::uniform_int_distribution<int> percent(0, 99);
  const rgb base = ground_tile_colour(tile);
  rgb c = shade(base, noise(random));
  switch (tile) {
    case TILE_GRASS:
    case TILE_DARK_GRASS:
      // Darker blades in short vertical strokes.
      if ((x * 7 + y * 3) % 11 == 0) c = shade(c, -22);
      break;
    case TILE_DIRT:
      if (percent(random) < 4) c = shade(c, 30);  // pebbles
      break;
    case TILE_STONE:
      // Cobbles of 16 pixels with dark joints, every other row shifted by half a cobble.
      if (y % 16 == 0 || (x + (y / 16 % 2) * 8) % 16 == 0) c = shade(base, -40);
      break;
    case TILE_MEADOW:
      if (percent(random) < 3) c = (x + y) % 2 ? rgb{235, 220, 70} : rgb{240, 240, 240};
      break;
    case TILE_PAVING:
      if (x % 32 == 0 || y % 32 == 0) c = shade(base, -35);
      break;
    case TILE_WATER:
    case TILE_REFLECTING_WATER:
      if ((x + 2 * y) % 16 < 2) c = shade(c, 25);  // ripples
      break;
    default:
      break;
  }
  return c;
}

void write_tile(const std::string& data_dir, int tile) {
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, SIZE, SIZE, 24, SDL_PIXELFORMAT_RGB24);
  if (!picture) throw std::runtime_error("cannot make a tile surface");
  std::mt19937 random(static_cast<uint32_t>(1000 + tile));
  auto* pixels = static_cast<Uint8*>(picture->pixels);
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      const rgb c = tile_pixel(tile, x, y, random);
      Uint8* p = pixels + y * picture->pitch + x * 3;
      p[0] = static_cast<Uint8>(c.r);
      p[1] = static_cast<Uint8>(c.g);
      p[2] = static_cast<Uint8>(c.b);
    }
  const std::string path = data_dir + "/3dobjects/tile" + std::to_string(tile) + ".bmp";
  std::filesystem::create_directories(data_dir + "/3dobjects");
  const int result = SDL_SaveBMP(picture, path.c_str());
  SDL_FreeSurface(picture);
  if (result != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

ground_rgb ground_tile_colour(int tile) {
  switch (tile) {
    case TILE_GRASS: return {72, 138, 50};
    case TILE_DARK_GRASS: return {48, 104, 40};
    case TILE_DIRT: return {126, 88, 52};
    case TILE_STONE: return {132, 132, 138};
    case TILE_SAND: return {214, 192, 128};
    case TILE_MEADOW: return {88, 150, 60};
    case TILE_PAVING: return {168, 156, 138};
    case TILE_WATER:
    case TILE_REFLECTING_WATER: return {40, 84, 150};
    default: return {0, 0, 0};
  }
}

void write_ground_tiles(const std::string& data_dir) {
  for (int tile : {TILE_REFLECTING_WATER, TILE_GRASS, TILE_DARK_GRASS, TILE_DIRT, TILE_STONE, TILE_SAND, TILE_MEADOW,
                   TILE_PAVING, TILE_WATER})
    write_tile(data_dir, tile);
  // The ground's colour is multiplied by this grey: at most a twelfth darker, so that the
  // ground keeps its colour and the shade only moves over it.
  constexpr int DETAIL_SIZE = 128;
  std::vector<uint8_t> rgba(static_cast<size_t>(DETAIL_SIZE) * DETAIL_SIZE * 4);
  for (int y = 0; y < DETAIL_SIZE; ++y)
    for (int x = 0; x < DETAIL_SIZE; ++x) {
      const double u = static_cast<double>(x) / DETAIL_SIZE, v = static_cast<double>(y) / DETAIL_SIZE;
      const double shade = 0.65 * value_noise(u, v, 4, 31, true) + 0.35 * value_noise(u, v, 8, 32, true);
      const auto grey = static_cast<uint8_t>(255 - 21 * shade);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * DETAIL_SIZE + x) * 4];
      p[0] = p[1] = p[2] = grey;
      p[3] = 255;
    }
  write_dds(data_dir + "/textures/ground_detail.dds", DETAIL_SIZE, DETAIL_SIZE, rgba);
}

}  // namespace demo
