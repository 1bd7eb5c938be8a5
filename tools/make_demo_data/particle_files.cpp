// The older particle systems' data: the 16 particle pictures "textures/particle0.dds" to
// "textures/particle15.dds" and the ".part" definitions of "particles/": the fires (the big and
// small ones, embers and torches the demo map places), teleport flashes, teleporter and bag
// sparkles the client asks for by name, the demo map's sparkling well (a fountain) and a
// burst, two names no eye-candy effect takes, and the square's fountain, the chimney smoke and
// the candles, which become eye-candy effects while it is on.
//
// Every picture is white with its shape in alpha (the particles colour themselves), 32 x 32
// pixels: soft glows of four widths, hard dots, twinkles, rays, rings, smoke puffs, sparks and
// flakes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr int PICTURE_SIZE = 32;
constexpr int PICTURE_COUNT = 16;

// A repeatable lumpy value in [0, 1) for the smoke puffs.
double lump(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>((h ^ (h >> 16)) & 0xffff) / 65536.0;
}

// The alpha of picture n at (x, y), both in -1..1.
double picture_alpha(int n, double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  const double angle = std::atan2(y, x);
  switch (n) {
    case 0: case 1: case 2: case 3:  // soft glows, narrower with n
      return std::pow(falloff(r, 0.0, 1.0), 1.0 + n);
    case 4: case 5:  // hard dots
      return falloff(r, 0.35 + 0.15 * (n - 4), 0.6 + 0.15 * (n - 4));
    case 6: case 7: {  // twinkles: a thin cross over a small glow
      const double arm = 0.08 + 0.04 * (n - 6);
      const double cross = std::max(falloff(std::fabs(y), 0.0, arm) * falloff(std::fabs(x), 0.2, 1.0),
                                    falloff(std::fabs(x), 0.0, arm) * falloff(std::fabs(y), 0.2, 1.0));
      return std::max(cross, falloff(r, 0.0, 0.4));
    }
    case 8: case 9: {  // rays: 6 or 8 of them
      const int rays = n == 8 ? 6 : 8;
      const double ray = std::pow(std::fabs(std::cos(angle * rays / 2)), 30.0) * falloff(r, 0.1, 1.0);
      return std::max(ray, falloff(r, 0.0, 0.45));
    }
    case 10: case 11:  // rings
      return falloff(std::fabs(r - 0.6), 0.05 + 0.05 * (n - 10), 0.25 + 0.05 * (n - 10));
    case 12: case 13: {  // smoke puffs: lumpy, soft
      const int cells = 4;
      const int cx = static_cast<int>((x + 1) * cells), cy = static_cast<int>((y + 1) * cells);
      return falloff(r, 0.0, 0.7 + 0.3 * lump(cx, cy, n)) * (0.6 + 0.4 * lump(cx + 7, cy + 3, n));
    }
    case 14:  // a spark: a bright short streak
      return falloff(std::fabs(y), 0.0, 0.15) * falloff(std::fabs(x), 0.3, 0.9);
    default:  // a flake: six arms
      return std::max(std::pow(std::fabs(std::cos(angle * 3)), 12.0) * falloff(r, 0.2, 0.95),
                      falloff(r, 0.0, 0.3));
  }
}

void write_pictures(const std::string& data_dir) {
  for (int n = 0; n < PICTURE_COUNT; ++n) {
    std::vector<uint8_t> rgba(static_cast<size_t>(PICTURE_SIZE) * PICTURE_SIZE * 4, 255);
    for (int py = 0; py < PICTURE_SIZE; ++py)
      for (int px = 0; px < PICTURE_SIZE; ++px) {
        const double x = (px + 0.5) / PICTURE_SIZE * 2 - 1;
        const double y = (py + 0.5) / PICTURE_SIZE * 2 - 1;
        const double a = std::clamp(picture_alpha(n, x, y), 0.0, 1.0);
        rgba[(static_cast<size_t>(py) * PICTURE_SIZE + px) * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
      }
    write_dds(data_dir + "/textures/particle" + std::to_string(n) + ".dds", PICTURE_SIZE, PICTURE_SIZE, rgba);
  }
}

// One definition: the lines of the ".part" format in order, from line 2 on.
struct part_file {
  const char* name;
  const char* lines;
};

// Blend pairs: 302,1 adds light (fires, sparkles), 302,303 lays colour over (smoke-like).
const part_file PART_FILES[] = {
    // A small fire: flames rise from a disc of radius 0.12 and fade in 2 to 4 seconds.
    {"fire_small.part",
     "4\n302,1\n300\n-1\n0\n1.0\n0\n"
     "-0.12,-0.12,0.0\n0.12,0.12,0.05\n0.0144\n"
     "-0.002,-0.002,0.012\n0.002,0.002,0.024\n"
     "0.9,0.35,0.05,0.8\n1.0,0.65,0.15,1.0\n"
     "-0.0008,-0.0008,0.0\n0.0008,0.0008,0.0006\n"
     "-0.01,-0.02,0.0,-0.04\n0.0,-0.008,0.0,-0.02\n"
     "1\n0.0,0.0,0.4\n1.0,0.55,0.25\n"},
    // The big fire: twice as wide and tall.
    {"fire_big.part",
     "4\n302,1\n700\n-1\n1\n1.5\n0\n"
     "-0.28,-0.28,0.0\n0.28,0.28,0.08\n0.0784\n"
     "-0.003,-0.003,0.02\n0.003,0.003,0.04\n"
     "0.9,0.3,0.05,0.8\n1.0,0.6,0.15,1.0\n"
     "-0.0012,-0.0012,0.0\n0.0012,0.0012,0.001\n"
     "-0.01,-0.02,0.0,-0.035\n0.0,-0.008,0.0,-0.018\n"
     "1\n0.0,0.0,0.6\n1.0,0.5,0.2\n"},
    // Embers: a low, dim glow of slow red sparks that barely rise.
    {"fire_min.part",
     "4\n302,1\n120\n-1\n2\n0.8\n0\n"
     "-0.1,-0.1,0.0\n0.1,0.1,0.02\n0.01\n"
     "-0.001,-0.001,0.003\n0.001,0.001,0.008\n"
     "0.8,0.15,0.02,0.7\n1.0,0.35,0.05,0.9\n"
     "-0.0003,-0.0003,0.0\n0.0003,0.0003,0.0002\n"
     "-0.01,-0.01,0.0,-0.03\n0.0,-0.004,0.0,-0.015\n"
     "1\n0.0,0.0,0.2\n0.7,0.25,0.1\n"},
    // A torch: a narrow flame that licks upwards from its head.
    {"fire_torch.part",
     "4\n302,1\n150\n-1\n0\n0.9\n0\n"
     "-0.04,-0.04,0.0\n0.04,0.04,0.04\n0.0016\n"
     "-0.001,-0.001,0.01\n0.001,0.001,0.02\n"
     "1.0,0.45,0.1,0.8\n1.0,0.7,0.2,1.0\n"
     "-0.0004,-0.0004,0.0\n0.0004,0.0004,0.0006\n"
     "-0.01,-0.02,0.0,-0.05\n0.0,-0.01,0.0,-0.03\n"
     "1\n0.0,0.0,0.3\n1.0,0.6,0.3\n"},
    // Teleport flashes: a column of light shooting up from where someone arrives or leaves.
    {"teleport_in.part",
     "1\n302,1\n200\n30\n6\n1.2\n1\n"
     "0.0,0.0,0.0\n0.0,0.0,0.0\n0.0\n"
     "-0.02,-0.02,0.04\n0.02,0.02,0.08\n"
     "0.5,0.6,1.0,1.0\n0.8,0.9,1.0,1.0\n"
     "-0.001,-0.001,0.0\n0.001,0.001,0.002\n"
     "0.0,0.0,0.0,-0.02\n0.0,0.0,0.0,-0.01\n"},
    {"teleport_out.part",
     "1\n302,1\n200\n30\n6\n1.2\n1\n"
     "0.0,0.0,0.0\n0.0,0.0,0.0\n0.0\n"
     "-0.02,-0.02,0.04\n0.02,0.02,0.08\n"
     "1.0,0.6,0.9,1.0\n1.0,0.8,1.0,1.0\n"
     "-0.001,-0.001,0.0\n0.001,0.001,0.002\n"
     "0.0,0.0,0.0,-0.02\n0.0,0.0,0.0,-0.01\n"},
    // A standing teleporter: pale blue motes rising in a ring for ever.
    {"teleporter.part",
     "0\n302,1\n300\n-1\n7\n1.0\n0\n"
     "-0.35,-0.35,0.0\n0.35,0.35,0.3\n0.1225\n"
     "-0.002,-0.002,0.01\n0.002,0.002,0.025\n"
     "0.4,0.6,1.0,0.7\n0.7,0.9,1.0,1.0\n"
     "-0.0005,-0.0005,0.0\n0.0005,0.0005,0.0005\n"
     "0.0,0.0,0.0,-0.004\n0.0,0.0,0.0,0.0\n"
     "1\n0.0,0.0,1.0\n0.4,0.5,1.0\n"},
    // Bag sparkles: a short golden shimmer as a bag lands or goes.
    {"bag_in.part",
     "2\n302,1\n120\n20\n6\n0.8\n0\n"
     "-0.2,-0.2,0.0\n0.2,0.2,0.1\n0.04\n"
     "-0.004,-0.004,0.01\n0.004,0.004,0.03\n"
     "1.0,0.8,0.2,1.0\n1.0,1.0,0.5,1.0\n"
     "-0.001,-0.001,0.0\n0.001,0.001,0.0\n"
     "0.0,0.0,0.0,-0.04\n0.0,0.0,0.0,-0.02\n"},
    {"bag_out.part",
     "2\n302,1\n120\n20\n6\n0.8\n0\n"
     "-0.2,-0.2,0.0\n0.2,0.2,0.1\n0.04\n"
     "-0.004,-0.004,0.01\n0.004,0.004,0.03\n"
     "0.8,0.8,0.8,1.0\n1.0,1.0,1.0,1.0\n"
     "-0.001,-0.001,0.0\n0.001,0.001,0.0\n"
     "0.0,0.0,0.0,-0.04\n0.0,0.0,0.0,-0.02\n"},
    // The well: glittering drops, white with a warm touch, thrown up from the water, falling
    // back and bouncing off the ground before they fade.
    {"well_sparkles.part",
     "5\n302,1\n400\n-1\n7\n1.1\n0\n"
     "-0.25,-0.25,0.0\n0.25,0.25,0.05\n0.0625\n"
     "-0.012,-0.012,0.04\n0.012,0.012,0.07\n"
     "0.9,0.85,0.55,0.9\n1.0,1.0,0.8,1.0\n"
     "0.0,0.0,-0.004\n0.0,0.0,-0.003\n"
     "-0.004,-0.002,0.0,-0.012\n0.0,0.0,0.0,-0.006\n"},
    // A burst: a still ring of gold that flies apart once, the first time it is seen.
    {"burst.part",
     "3\n302,1\n400\n-1\n9\n1.3\n0\n"
     "-1.0,-1.0,0.2\n1.0,1.0,0.8\n1.0\n"
     "0.0,0.0,0.0\n0.0,0.0,0.0\n"
     "1.0,0.75,0.2,1.0\n1.0,0.95,0.5,1.0\n"
     "0.0,0.0,0.0\n0.0,0.0,0.0\n"
     "0.0,0.0,0.0,-0.05\n0.0,0.0,0.0,-0.03\n"},
    // The square's fountain: pale blue drops thrown up high, falling back and bouncing.
    {"fountain1.part",
     "5\n302,1\n500\n-1\n7\n1.0\n0\n"
     "-0.1,-0.1,0.0\n0.1,0.1,0.05\n0.01\n"
     "-0.01,-0.01,0.08\n0.01,0.01,0.11\n"
     "0.6,0.75,1.0,0.8\n0.85,0.95,1.0,1.0\n"
     "0.0,0.0,-0.005\n0.0,0.0,-0.004\n"
     "-0.004,-0.002,0.0,-0.012\n0.0,0.0,0.0,-0.006\n"},
    // Chimney smoke: grey puffs that rise slowly, drift and thin out.
    {"smoke_1.part",
     "4\n302,303\n150\n-1\n12\n1.5\n0\n"
     "-0.1,-0.1,0.0\n0.1,0.1,0.1\n0.01\n"
     "-0.002,-0.002,0.008\n0.002,0.002,0.015\n"
     "0.3,0.3,0.3,0.5\n0.45,0.45,0.45,0.7\n"
     "-0.0003,-0.0003,0.0\n0.0003,0.0003,0.0002\n"
     "0.0,0.0,0.0,-0.006\n0.0,0.0,0.0,-0.003\n"},
    // A candle: a tiny steady flame.
    {"candle.part",
     "4\n302,1\n40\n-1\n0\n0.5\n0\n"
     "-0.01,-0.01,0.0\n0.01,0.01,0.02\n0.0001\n"
     "-0.0005,-0.0005,0.004\n0.0005,0.0005,0.008\n"
     "1.0,0.55,0.15,0.8\n1.0,0.75,0.3,1.0\n"
     "-0.0002,-0.0002,0.0\n0.0002,0.0002,0.0002\n"
     "-0.01,-0.02,0.0,-0.06\n0.0,-0.01,0.0,-0.04\n"},
};

}  // namespace

void write_particle_files(const std::string& data_dir) {
  std::filesystem::create_directories(data_dir + "/textures");
  write_pictures(data_dir);
  for (const part_file& file : PART_FILES)
    write_text(data_dir, std::string("particles/") + file.name, std::string("2\n") + file.lines);
}

}  // namespace demo
