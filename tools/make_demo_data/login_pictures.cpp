// The pictures of the pre-game screens, drawn pixel by pixel (button labels with SDL2_ttf
// from the DejaVu fonts):
// - "textures/login_back.dds": the background of the language and login screens, an evening
//   sky over dark hills;
// - "textures/console.dds": the dark background of the opening, rules and console screens;
// - "textures/login_menu.dds": the two input-field backgrounds (normal and focused) and the
//   Log in, New Character and Settings buttons (normal and lit), at the places the login
//   window reads them from;
// - the password-manager icons (normal and lit) and the remember-details icon, drawn into
//   "textures/gamebuttons.dds" by draw_login_icons.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr const char* LABEL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct picture {
  int size;
  std::vector<uint8_t> rgba;
  explicit picture(int s) : size(s), rgba(static_cast<size_t>(s) * s * 4, 0) {}
  void put(int x, int y, int r, int g, int b, int a = 255) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
    p[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
    p[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    p[3] = static_cast<uint8_t>(std::clamp(a, 0, 255));
  }
};

// A filled rectangle with rounded corners and a darker rim, lit from above.
void rounded_box(picture& p, int x0, int y0, int x1, int y1, int r, int g, int b) {
  const int radius = std::min(6, (y1 - y0) / 2);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const int cx = x < x0 + radius ? x0 + radius : x > x1 - radius ? x1 - radius : x;
      const int cy = y < y0 + radius ? y0 + radius : y > y1 - radius ? y1 - radius : y;
      const double d = std::hypot(x - cx, y - cy);
      if (d > radius) continue;
      const double shade = 1.15 - 0.45 * (y - y0) / std::max(1, y1 - y0);
      const bool rim = d > radius - 1.5 || y == y0 || y == y1 || x == x0 || x == x1;
      const double k = rim ? 0.5 : shade;
      p.put(x, y, static_cast<int>(r * k), static_cast<int>(g * k), static_cast<int>(b * k));
    }
}

// White text centred in the rectangle.
void label(picture& p, TTF_Font* font, const char* text, int x0, int y0, int x1, int y1) {
  if (!font) return;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
  if (!s) return;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return;
  const int left = (x0 + x1 + 1 - rgba->w) / 2, top = (y0 + y1 + 1 - rgba->h) / 2;
  for (int y = 0; y < rgba->h; ++y)
    for (int x = 0; x < rgba->w; ++x) {
      const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
      const int px = left + x, py = top + y;
      if (px < x0 || px > x1 || py < y0 || py > y1 || src[3] == 0) continue;
      uint8_t* dst = &p.rgba[(static_cast<size_t>(py) * p.size + px) * 4];
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((src[c] * src[3] + dst[c] * (255 - src[3])) / 255);
    }
  SDL_FreeSurface(rgba);
}

void write_login_background(const std::string& data_dir) {
  picture p(512);
  for (int y = 0; y < p.size; ++y) {
    const double t = static_cast<double>(y) / p.size;
    for (int x = 0; x < p.size; ++x) {
      // Two lines of hills, the farther one lighter.
      const double far_hill = 0.62 + 0.05 * std::sin(x * 0.021) + 0.03 * std::sin(x * 0.057 + 1.0);
      const double near_hill = 0.76 + 0.06 * std::sin(x * 0.013 + 2.0) + 0.02 * std::sin(x * 0.09);
      if (t > near_hill)
        p.put(x, y, 14, 22, 16);
      else if (t > far_hill)
        p.put(x, y, 30, 42, 44);
      else
        p.put(x, y, static_cast<int>(40 + 150 * t), static_cast<int>(50 + 90 * t), static_cast<int>(110 - 20 * t));
    }
  }
  write_dds(data_dir + "/textures/login_back.dds", p.size, p.size, p.rgba);
}

void write_console_background(const std::string& data_dir) {
  picture p(256);
  for (int y = 0; y < p.size; ++y)
    for (int x = 0; x < p.size; ++x) {
      // A faint woven pattern that tiles without seams.
      const double v = 0.5 + 0.25 * std::sin(x * 2 * M_PI / 32) * std::sin(y * 2 * M_PI / 32);
      p.put(x, y, static_cast<int>(12 + 10 * v), static_cast<int>(14 + 10 * v), static_cast<int>(22 + 14 * v));
    }
  write_dds(data_dir + "/textures/console.dds", p.size, p.size, p.rgba);
}

void write_login_menu(const std::string& data_dir) {
  picture p(256);
  // Field backgrounds: focused (0,0)-(174,28), normal (0,40)-(170,63).
  rounded_box(p, 0, 0, 173, 27, 70, 110, 150);
  rounded_box(p, 0, 40, 169, 62, 45, 60, 80);
  if (TTF_WasInit() == 0) TTF_Init();
  TTF_Font* font = TTF_OpenFont(LABEL_FONT, 14);
  struct button {
    int x0, x1;
    int y0;
    const char* text;
  } buttons[] = {{0, 86, 80, "Log in"}, {100, 237, 80, "New Character"}, {0, 86, 160, "Settings"}};
  for (const button& b : buttons) {
    rounded_box(p, b.x0, b.y0, b.x1, b.y0 + 34, 120, 82, 40);        // normal
    rounded_box(p, b.x0, b.y0 + 40, b.x1, b.y0 + 74, 200, 150, 70);  // lit
    label(p, font, b.text, b.x0, b.y0, b.x1, b.y0 + 34);
    label(p, font, b.text, b.x0, b.y0 + 40, b.x1, b.y0 + 74);
  }
  if (font) TTF_CloseFont(font);
  write_dds(data_dir + "/textures/login_menu.dds", p.size, p.size, p.rgba);
}

}  // namespace

void draw_login_icons(std::vector<uint8_t>& rgba, int size) {
  picture p(size);
  p.rgba.swap(rgba);
  // A key: a ring and a bar with two teeth, in a 31-pixel square.
  auto key_icon = [&](int x0, int y0, int r, int g, int b) {
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 31; ++x) {
        const double d = std::hypot(x - 9.0, y - 15.0);
        const bool ring = d >= 3.5 && d <= 7.5;
        const bool bar = x >= 16 && x <= 29 && y >= 14 && y <= 16;
        const bool teeth = (x >= 22 && x <= 23 && y > 16 && y <= 21) || (x >= 27 && x <= 29 && y > 16 && y <= 20);
        if (ring || bar || teeth) p.put(x0 + x, y0 + y, r, g, b);
      }
  };
  key_icon(64, 32, 200, 170, 90);  // the password manager
  key_icon(0, 96, 255, 230, 140);  // lit
  // Remember details: a tick box outline the check box sits in.
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 31; ++x)
      if ((x >= 6 && x <= 24 && (y == 6 || y == 24)) || (y >= 6 && y <= 24 && (x == 6 || x == 24)))
        p.put(128 + x, 192 + y, 200, 170, 90);
  p.rgba.swap(rgba);
}

void write_login_pictures(const std::string& data_dir) {
  write_login_background(data_dir);
  write_console_background(data_dir);
  write_login_menu(data_dir);
}

}  // namespace demo
