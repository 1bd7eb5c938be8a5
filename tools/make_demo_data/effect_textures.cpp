// The particle atlas "textures/eye_candy.dds" and the burn texture
// "textures/eye_candy_burn.dds".
//
// The atlas is 512 x 256 pixels, its cells laid out as the engine cuts them (atlas_layout.h).
// Every cell is white with its shape in alpha, fully opaque in a core around its centre and
// clear at its edges, so that filtering never bleeds a neighbour in. Shapes by cell group:
// soft glows, flares with rays, lumpy blobs, twinkle crosses, a smoke puff, crystal shards,
// halos, drops and small dots.
//
// The burn texture is two texels wide: alpha 0 at s = 0.25 (where burn 0 samples: added to
// the scene) and 1 at s = 0.75 (burn 1: blended), linear in between.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "dds_writer.h"
#include "demo_data.h"
#include "eye_candy/atlas_layout.h"

namespace demo {

namespace {

constexpr int ATLAS_WIDTH = 512;
constexpr int ATLAS_HEIGHT = 256;
constexpr double PI = 3.14159265358979;

// The alpha of a cell's shape at (x, y), both in -1..1 across the cell.
double shape_alpha(int cell, double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  const double angle = std::atan2(y, x);
  const double core = falloff(r, 0.18, 0.3);  // every shape keeps an opaque core
  double a = 0.0;
  if (cell <= 2) {  // soft glows of three widths
    a = std::pow(falloff(r, 0.0, 0.95), 1.0 + cell);
  } else if (cell <= 5) {  // flares: rays along the axes (and diagonals for the last)
    const int rays = cell == 5 ? 8 : 4;
    const double ray = std::pow(std::fabs(std::cos(angle * rays / 2)), 40.0 - 10 * (cell - 3));
    a = std::max(falloff(r, 0.0, 0.6), ray * falloff(r, 0.0, 0.95));
  } else if (cell <= 9) {  // lumpy blobs
    const double edge = 0.55 + 0.35 * value_noise(0.5 + angle / (2 * PI), 0.5, 5, cell);
    a = falloff(r, 0.0, edge);
  } else if (cell <= 12) {  // twinkles: a thin cross of varying length
    const double length = 0.6 + 0.15 * (cell - 10);
    const double arm = std::max(falloff(std::fabs(y), 0.0, 0.06) * falloff(std::fabs(x), 0.0, length),
                                falloff(std::fabs(x), 0.0, 0.06) * falloff(std::fabs(y), 0.0, length));
    a = std::max(arm, falloff(r, 0.0, 0.35));
  } else if (cell == 13) {  // a smoke puff
    const double n =
        0.6 * value_noise(x * 0.5 + 0.5, y * 0.5 + 0.5, 6, 13) + 0.4 * value_noise(x * 0.5 + 0.5, y * 0.5 + 0.5, 12, 31);
    a = falloff(r, 0.0, 0.95) * (0.45 + 0.55 * n);
  } else if (cell <= 18) {  // crystal shards: turned diamonds
    const double turn = (cell - 14) * PI / 5;
    const double u = x * std::cos(turn) + y * std::sin(turn);
    const double v = -x * std::sin(turn) + y * std::cos(turn);
    a = falloff(std::fabs(u) / 0.35 + std::fabs(v) / 0.9, 0.0, 1.0);
  } else if (cell <= 21) {  // halos: a ring around the core
    const double ring_radius = 0.5 + 0.12 * (cell - 19);
    a = falloff(std::fabs(r - ring_radius), 0.0, 0.12);
  } else if (cell <= 25) {  // drops, narrowing towards the top
    const double width = 0.35 + 0.25 * (y + 1) / 2;
    a = falloff(std::sqrt((x / width) * (x / width) + y * y), 0.0, 0.95 - 0.05 * (cell - 22));
  } else {  // small dots
    a = falloff(r, 0.0, 0.5 + 0.1 * (cell - 26));
  }
  return std::clamp(std::max(a, core), 0.0, 1.0);
}

std::vector<uint8_t> draw_atlas() {
  std::vector<uint8_t> rgba(static_cast<size_t>(ATLAS_WIDTH) * ATLAS_HEIGHT * 4, 0);
  for (int cell = 0; cell < ec::WHOLE_ATLAS_CELL; ++cell) {
    const ec::atlas_rect c = ec::atlas_cell_rect(cell);
    // Pixels whose centre lies inside the cell, in atlas pixels.
    const double sx = ATLAS_WIDTH / ec::ATLAS_SPACE_WIDTH;
    const double sy = ATLAS_HEIGHT / ec::ATLAS_SPACE_HEIGHT;
    const int px0 = static_cast<int>(std::ceil(c.x0 * sx - 0.5));
    const int px1 = static_cast<int>(std::floor(c.x1 * sx - 0.5));
    const int py0 = static_cast<int>(std::ceil(c.y0 * sy - 0.5));
    const int py1 = static_cast<int>(std::floor(c.y1 * sy - 0.5));
    for (int py = py0; py <= py1; ++py)
      for (int px = px0; px <= px1; ++px) {
        const double x = ((px + 0.5) / sx - c.x0) / (c.x1 - c.x0) * 2 - 1;
        const double y = ((py + 0.5) / sy - c.y0) / (c.y1 - c.y0) * 2 - 1;
        uint8_t* p = &rgba[(static_cast<size_t>(py) * ATLAS_WIDTH + static_cast<size_t>(px)) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<uint8_t>(std::lround(shape_alpha(cell, x, y) * 255));
      }
  }
  return rgba;
}

}  // namespace

void write_effect_textures(const std::string& data_dir) {
  std::filesystem::create_directories(data_dir + "/textures");
  tools::write_dds_rgba(data_dir + "/textures/eye_candy.dds", ATLAS_WIDTH, ATLAS_HEIGHT, draw_atlas());
  const std::vector<uint8_t> burn = {255, 255, 255, 0, 255, 255, 255, 255};
  tools::write_dds_rgba(data_dir + "/textures/eye_candy_burn.dds", 2, 1, burn);
}

}  // namespace demo
