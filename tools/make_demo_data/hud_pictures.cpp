// The HUD texture "textures/gamebuttons2.dds", 256 x 256, drawn pixel by pixel: dark slate
// all over, seamless in both directions (the strips repeat it, the bottom one turned), with a
// lighter bevel down columns 192..194 where the right strip begins, and the logo in columns
// 64..127, rows 128..191: a gold ring on the slate, which the bottom strip's repeats also pass
// through as thin gold marks.
#include <cmath>
#include <cstdint>
#include <vector>

#include "demo_data.h"

namespace demo {

void write_hud_picture(const std::string& data_dir) {
  const int size = 256;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  auto put = [&](int x, int y, int r, int g, int b) {
    uint8_t* p = &rgba[(static_cast<size_t>(y) * size + static_cast<size_t>(x)) * 4];
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
    p[3] = 255;
  };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // A slow ripple that repeats every 32 rows, so the strip has no seam where it repeats.
      const int grain = static_cast<int>(6 * std::sin((x * 3.14159265 / 8) + 2 * std::sin(y * 3.14159265 / 16)));
      int shade = 52 + grain;
      if (x == 192 || x == 193) shade = 110;  // the bevel the right strip starts with
      if (x == 194) shade = 30;
      put(x, y, shade, shade + 6, shade + 14);
    }
  for (int y = 128; y < 192; ++y)
    for (int x = 64; x < 128; ++x) {
      const double d = std::hypot(x - 95.5, y - 159.5);
      if (d > 18 && d < 26) put(x, y, 222, 178, 60);
    }
  write_dds(data_dir + "/textures/gamebuttons2.dds", size, size, rgba);
}

}  // namespace demo
