// The window icon: a 32x32 picture of a blue disc with a gold ring, drawn pixel by pixel.
#include <SDL.h>

#include <cmath>
#include <stdexcept>

#include "demo_data.h"

namespace demo {

void write_icon(const std::string& data_dir) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 24, SDL_PIXELFORMAT_RGB24);
  if (!icon) throw std::runtime_error("cannot make the icon surface");
  auto* pixels = static_cast<Uint8*>(icon->pixels);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      double r = std::hypot(x - 15.5, y - 15.5);
      Uint8* p = pixels + y * icon->pitch + x * 3;
      if (r < 11) {
        p[0] = 30, p[1] = 60, p[2] = static_cast<Uint8>(150 + 8 * (11 - r));
      } else if (r < 15) {
        p[0] = 220, p[1] = 180, p[2] = 40;
      } else {
        p[0] = 0, p[1] = 0, p[2] = 0;
      }
    }
  }
  std::string path = data_dir + "/icon.bmp";
  int result = SDL_SaveBMP(icon, path.c_str());
  SDL_FreeSurface(icon);
  if (result != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace demo
