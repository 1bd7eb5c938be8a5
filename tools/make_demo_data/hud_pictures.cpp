// The HUD texture "textures/gamebuttons2.dds", 256 x 256, drawn pixel by pixel:
// - columns 144..255: the strips' panel, dark slate with a lighter bevel along the columns
//   192..255 that the right strip shows and seamless up and down (the strips repeat it);
// - columns 64..127, rows 128..191: the logo square, a gold ring on deep blue.
// The rest is left transparent.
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
    for (int x = 144; x < size; ++x) {
      // A slow ripple that repeats every 32 rows, so the strip has no seam where it repeats.
      const int grain = static_cast<int>(6 * std::sin((x * 0.7) + 2 * std::sin(y * 3.14159265 / 16)));
      int shade = 52 + grain;
      if (x == 192 || x == 193) shade = 110;  // the bevel the right strip starts with
      if (x == 194) shade = 30;
      put(x, y, shade, shade + 6, shade + 14);
    }
  for (int y = 128; y < 192; ++y)
    for (int x = 64; x < 128; ++x) {
      const double d = std::hypot(x - 95.5, y - 159.5);
      if (d > 18 && d < 26)
        put(x, y, 222, 178, 60);
      else
        put(x, y, 24, 36, 92);
    }
  write_dds(data_dir + "/textures/gamebuttons2.dds", size, size, rgba);
}

}  // namespace demo
