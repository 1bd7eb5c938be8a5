// Pixels of frames drawn under Xvfb with Mesa's software GL, for the drawing tests of the
// window manager and the widgets: reading pixels by screen position (origin top left),
// comparing colours with a small tolerance, and saving a frame for a person to look at
// (orvane_test::draw_windows_frame draws one).
#pragma once

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gl_window.h"
#include "ui/windows.h"

namespace drawing_test {
struct rgb {
  int r, g, b;
};

inline rgb pixel(int x, int y) {
  unsigned char p[3] = {0, 0, 0};
  glReadBuffer(GL_BACK);
  glReadPixels(x, window_height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

inline ::testing::AssertionResult near(rgb got, rgb want) {
  if (std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r << ","
                                       << want.g << "," << want.b;
}

// Thin lines land on either pixel of a half-pixel boundary: look at the 3 x 3 block.
inline bool near_somewhere_around(int x, int y, rgb want) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (near(pixel(x + dx, y + dy), want)) return true;
  return false;
}

inline constexpr rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
inline constexpr rgb border{196, 145, 99};  // 0.77, 0.57, 0.39

// Writes the frame as a BMP, top row first, for a person to look at.
inline bool save_frame(const std::string& path) {
  std::vector<unsigned char> rows(static_cast<size_t>(window_width) * window_height * 3);
  glReadPixels(0, 0, window_width, window_height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, window_width, window_height, 24, SDL_PIXELFORMAT_RGB24);
  if (!surface) return false;
  for (int y = 0; y < window_height; ++y)
    memcpy(static_cast<unsigned char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
           rows.data() + static_cast<size_t>(window_height - 1 - y) * window_width * 3,
           static_cast<size_t>(window_width) * 3);
  bool saved = SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}
}  // namespace drawing_test

using namespace drawing_test;
