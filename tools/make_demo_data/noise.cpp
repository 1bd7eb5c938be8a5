// The value noise the generated textures share.
#include <cmath>
#include <cstdint>

#include "demo_data.h"

namespace demo {

namespace {

// A repeatable pseudo-random value in [0, 1) for an integer lattice point.
double lattice(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>((h ^ (h >> 16)) & 0xffffff) / 16777216.0;
}

}  // namespace

double value_noise(double x, double y, int frequency, int seed, bool tiling) {
  const double fx = x * frequency;
  const double fy = y * frequency;
  const int ix = static_cast<int>(std::floor(fx));
  const int iy = static_cast<int>(std::floor(fy));
  double tx = fx - ix;
  double ty = fy - iy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  // A tiling lattice wraps its corners into one period.
  auto at = [&](int cx, int cy) {
    if (tiling && frequency > 0) {
      cx = ((cx % frequency) + frequency) % frequency;
      cy = ((cy % frequency) + frequency) % frequency;
    }
    return lattice(cx, cy, seed);
  };
  const double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  const double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return a + (b - a) * ty;
}

double falloff(double r, double core, double edge) {
  if (r <= core) return 1.0;
  if (r >= edge) return 0.0;
  const double t = (r - core) / (edge - core);
  return 1.0 - t * t * (3 - 2 * t);
}

}  // namespace demo
