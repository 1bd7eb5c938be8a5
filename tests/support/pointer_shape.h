// Which of the client's 13 pointers the X server shows: the pointer's picture read with the
// XFixes extension, matched against the cells of the data's "textures/cursors.bmp" (one byte a
// pixel: 0 transparent, 1 white, 2 black, 3 inverted). Test programs that use it link
// X11::X11 and X11::Xfixes.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvane_test {

// The pointer cell whose picture the shown pointer matches best, or -1 when the pointer or
// the bitmap cannot be read.
inline int shown_pointer(const std::string& display, const std::string& data_dir) {
  constexpr int CELL = 16, COUNT = 13;
  std::ifstream in(data_dir + "/textures/cursors.bmp", std::ios::binary);
  const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bmp.size() < 54) return -1;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
  };
  const uint32_t offset = u32(10), width = u32(18), height = u32(22);
  if (width != CELL * COUNT || height != CELL || offset + width * height > bmp.size()) return -1;

  Display* x = XOpenDisplay(display.c_str());
  if (!x) return -1;
  XFixesCursorImage* image = XFixesGetCursorImage(x);
  int best = -1;
  if (image && image->width >= CELL && image->width % CELL == 0) {
    const int scale = image->width / CELL;
    int best_score = -1;
    for (int n = 0; n < COUNT; ++n) {
      int score = 0;
      for (int y = 0; y < CELL && y * scale < image->height; ++y)
        for (int column = 0; column < CELL; ++column) {
          // Rows are stored bottom row first.
          const uint8_t kind = bmp[offset + (CELL - 1 - y) * width + n * CELL + column];
          const unsigned long argb = image->pixels[y * scale * image->width + column * scale];
          const unsigned alpha = (argb >> 24) & 0xFF, red = (argb >> 16) & 0xFF;
          const bool matches = kind == 0   ? alpha == 0
                               : kind == 1 ? alpha > 0 && red > 128
                               : kind == 2 ? alpha > 0 && red < 128
                                           : alpha > 0;
          score += matches ? 1 : 0;
        }
      if (score > best_score) {
        best_score = score;
        best = n;
      }
    }
  }
  if (image) XFree(image);
  XCloseDisplay(x);
  return best;
}

}  // namespace orvane_test
