// The HUD texture "textures/gamebuttons2.dds", 256 x 256, drawn pixel by pixel: dark slate
// all over, seamless in both directions (the strips repeat it, the bottom one turned), with a
// lighter bevel down columns 192..194 where the right strip begins, and the logo in columns
// 64..127, rows 128..191: a gold ring on the slate, which the bottom strip's repeats also pass
// through as thin gold marks. The misc window's pictures lie left of the right strip's columns:
// the analogue clock's face in columns 0..63, rows 128..191 (beside the logo); below the rows
// the strips use, the clock's hand (columns 21..31, rows 193..223), the compass needle
// (columns 4..14, rows 201..247) and the compass face (columns 32..95, rows 193..255), each
// transparent around its shape.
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
  auto clear = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) rgba[(static_cast<size_t>(y) * size + static_cast<size_t>(x)) * 4 + 3] = 0;
  };
  // The clock face: a cream dial with a bronze rim and twelve hour marks.
  for (int y = 128; y < 192; ++y)
    for (int x = 0; x < 64; ++x) {
      const double dx = x - 31.5, dy = y - 159.5, d = std::hypot(dx, dy);
      const double a = std::atan2(dx, -dy) * 6.0 / 3.14159265;
      const bool mark = d > 24 && d < 28 && std::fabs(a - std::round(a)) < 0.12;
      if (d < 28 && !mark) put(x, y, 236, 226, 196);
      if (mark) put(x, y, 60, 40, 20);
      if (d >= 28 && d < 31) put(x, y, 170, 120, 50);
    }
  // The clock's hand: dark, from its pivot (column 25, row 217) up to row 194.
  clear(21, 193, 32, 224);
  for (int y = 194; y < 222; ++y)
    for (int x = 21; x < 31; ++x) {
      const double half = y < 217 ? 0.5 + (y - 194) * 1.5 / 23 : 2.0;
      if (std::fabs(x + 0.5 - 25.5) <= half) put(x, y, 40, 30, 20);
    }
  // The compass needle: red to the north (top), white to the south.
  clear(4, 201, 15, 248);
  for (int y = 201; y < 247; ++y)
    for (int x = 4; x < 14; ++x) {
      const double half = 4.5 * (1.0 - std::fabs(y + 0.5 - 224.0) / 23.0);
      if (std::fabs(x + 0.5 - 9.0) > half) continue;
      if (y < 224)
        put(x, y, 210, 30, 25);
      else
        put(x, y, 235, 235, 235);
    }
  // The compass face: a dark dial with a gold rim and the four points marked.
  clear(32, 193, 96, 256);
  for (int y = 193; y < 256; ++y)
    for (int x = 32; x < 95; ++x) {
      const double dx = x - 63.5, dy = y - 224.5, d = std::hypot(dx, dy);
      if (d >= 31) continue;
      const bool rim = d >= 28;
      const bool point = d > 22 && (std::fabs(dx) < 1.5 || std::fabs(dy) < 1.5);
      if (rim || point)
        put(x, y, 222, 178, 60);
      else
        put(x, y, 40, 44, 58);
    }
  write_dds(data_dir + "/textures/gamebuttons2.dds", size, size, rgba);
}

}  // namespace demo
