// The minimap's compass "textures/compass.dds": a thin bronze ring round the edge of the
// view with a tick every 45 degrees and a red arrow head at the top (north, the map's far y
// edge, as the picture is drawn unturned), transparent everywhere else so that the map shows
// through.
#include <cmath>
#include <cstdint>
#include <vector>

#include "demo_data.h"

namespace demo {

void write_compass(const std::string& data_dir) {
  constexpr int SIZE = 128;
  constexpr float RING_OUTER = 63.0f, RING_INNER = 60.5f;
  constexpr float TICK_INNER = 54.0f;
  std::vector<uint8_t> rgba(static_cast<size_t>(SIZE) * SIZE * 4, 0);
  const float c = SIZE / 2.0f;
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      const float dx = x + 0.5f - c, dy = y + 0.5f - c;
      const float r = std::hypot(dx, dy);
      // Angle from the top, clockwise.
      const float a = std::atan2(dx, -dy) * 180.0f / static_cast<float>(M_PI);
      const float to_tick = std::fabs(std::remainder(a, 45.0f));
      uint8_t* p = &rgba[(static_cast<size_t>(y) * SIZE + x) * 4];
      const bool north = std::fabs(a) < 9.0f - (RING_INNER - r) * 0.9f && r > TICK_INNER - 4 && r < RING_INNER;
      if (north) {
        p[0] = 200, p[1] = 30, p[2] = 20, p[3] = 255;
      } else if (r >= RING_INNER && r <= RING_OUTER) {
        p[0] = 170, p[1] = 120, p[2] = 60, p[3] = 230;
      } else if (r >= TICK_INNER && r < RING_INNER && to_tick * r * static_cast<float>(M_PI) / 180.0f < 1.0f) {
        p[0] = 170, p[1] = 120, p[2] = 60, p[3] = 200;
      }
    }
  write_dds(data_dir + "/textures/compass.dds", SIZE, SIZE, rgba);
}

}  // namespace demo
