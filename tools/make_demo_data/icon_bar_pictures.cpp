// The icon bar's pictures and its icon file:
// - the pictures the icon bar's built-in icons name, drawn into the 32-pixel cells of
//   "textures/gamebuttons.dds" (an 8 x 8 grid): each a rounded tile with a short label, the
//   alternate (lit) picture a brighter tile with a yellow label. The title-bar strip (cells 40
//   and 41) and the login window's pictures in cells 10, 24 and 52 are kept: the buddy icon
//   uses the password manager's key (10) and its lit form (24) as its pictures.
// - "main_icon_window.xml": the built-in in-game set (with the sit / stand multi icon) and a
//   command icon whose right-click menu greets and joins a channel.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr const char* LABEL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int CELL = 32;
constexpr int GRID = 8;

// The command icon's cells, free in the picture.
constexpr int COMMAND_IMAGE = 16;
constexpr int COMMAND_ALT_IMAGE = 17;

// One icon: its kind in the file, its two cells, its tooltip name, its parameter and the
// label drawn on it.
struct icon_picture {
  const char* type;
  int image, alt_image;
  const char* name;
  const char* param;
  const char* label;
  int r, g, b;  // the tile's colour
};

// Action modes blue, the sit and stand keys green, the windows brown.
const icon_picture walk = {"action_mode", 0, 18, "walk", "walk", "Wk", 60, 90, 160};
const icon_picture sit = {"keypress", 7, 25, "sit", "#K_SIT", "Sit", 60, 140, 70};
const icon_picture stand = {"keypress", 8, 26, "stand", "#K_SIT", "Up", 60, 140, 70};
const icon_picture after_sit[] = {
    {"action_mode", 2, 20, "look", "look", "Lk", 60, 90, 160},
    {"action_mode", 15, 35, "use", "use", "Us", 60, 90, 160},
    {"action_mode", 47, 46, "use_witem", "use_witem", "UW", 60, 90, 160},
    {"action_mode", 4, 22, "trade", "trade", "Tr", 60, 90, 160},
    {"action_mode", 5, 23, "attack", "attack", "At", 160, 60, 50},
    {"window", 11, 29, "invent", "invent", "Inv", 130, 90, 50},
    {"window", 9, 27, "spell", "spell", "Sp", 130, 90, 50},
    {"window", 12, 32, "manu", "manu", "Mf", 130, 90, 50},
    {"window", 45, 44, "emotewin", "emotewin", "Em", 130, 90, 50},
    {"window", 19, 21, "quest", "quest", "Q", 130, 90, 50},
    {"window", 36, 37, "map", "map", "Map", 130, 90, 50},
    {"window", 3, 6, "info", "info", "i", 130, 90, 50},
    {"window", 10, 24, "buddy", "buddy", nullptr, 0, 0, 0},  // the login window's key
    {"window", 13, 33, "stats", "stats", "St", 130, 90, 50},
    {"window", 1, 28, "console", "console", "Con", 130, 90, 50},
    {"window", 39, 38, "help", "help", "?", 130, 90, 50},
    {"window", 14, 34, "opts", "opts", "Opt", 130, 90, 50},
};
const icon_picture command = {"#command", COMMAND_IMAGE, COMMAND_ALT_IMAGE, "", "#help", "Cmd", 110, 60, 140};

void put(std::vector<uint8_t>& rgba, int size, int x, int y, int r, int g, int b, int a = 255) {
  if (x < 0 || y < 0 || x >= size || y >= size) return;
  uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
  p[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
  p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
  p[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
  p[3] = static_cast<uint8_t>(std::clamp(a, 0, 255));
}

// A rounded tile filling the cell, lit from above, with a dark rim.
void tile(std::vector<uint8_t>& rgba, int size, int cell, int r, int g, int b) {
  const int x0 = cell % GRID * CELL, y0 = cell / GRID * CELL;
  const int radius = 5;
  for (int y = 0; y < CELL - 1; ++y)
    for (int x = 0; x < CELL - 1; ++x) {
      const int cx = std::clamp(x, radius, CELL - 2 - radius), cy = std::clamp(y, radius, CELL - 2 - radius);
      const double d = std::hypot(x - cx, y - cy);
      if (d > radius) continue;
      const bool rim = d > radius - 1.5 || x == 0 || y == 0 || x == CELL - 2 || y == CELL - 2;
      const double k = rim ? 0.45 : 1.2 - 0.5 * y / (CELL - 2);
      put(rgba, size, x0 + x, y0 + y, static_cast<int>(r * k), static_cast<int>(g * k), static_cast<int>(b * k));
    }
}

// The label centred in the cell, blended over the tile.
void label(std::vector<uint8_t>& rgba, int size, TTF_Font* font, int cell, const char* text, SDL_Color colour) {
  if (!font || !text) return;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, colour);
  if (!s) return;
  SDL_Surface* pixels = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!pixels) return;
  const int x0 = cell % GRID * CELL, y0 = cell / GRID * CELL;
  const int left = x0 + (CELL - 1 - pixels->w) / 2, top = y0 + (CELL - 1 - pixels->h) / 2;
  for (int y = 0; y < pixels->h; ++y)
    for (int x = 0; x < pixels->w; ++x) {
      const uint8_t* src = static_cast<const uint8_t*>(pixels->pixels) + y * pixels->pitch + x * 4;
      const int px = left + x, py = top + y;
      if (px < x0 + 2 || px > x0 + CELL - 4 || py < y0 || py > y0 + CELL - 2 || src[3] == 0) continue;
      uint8_t* dst = &rgba[(static_cast<size_t>(py) * size + px) * 4];
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((src[c] * src[3] + dst[c] * (255 - src[3])) / 255);
    }
  SDL_FreeSurface(pixels);
}

void draw(std::vector<uint8_t>& rgba, int size, TTF_Font* font, const icon_picture& icon) {
  if (!icon.label) return;  // drawn by the login window's pictures
  tile(rgba, size, icon.image, icon.r, icon.g, icon.b);
  label(rgba, size, font, icon.image, icon.label, SDL_Color{255, 255, 255, 255});
  tile(rgba, size, icon.alt_image, std::min(255, icon.r + 80), std::min(255, icon.g + 80), std::min(255, icon.b + 80));
  label(rgba, size, font, icon.alt_image, icon.label, SDL_Color{255, 240, 120, 255});
}

std::string icon_element(const icon_picture& icon, const std::string& indent, const std::string& extra = "",
                         const std::string& text = "") {
  return indent + "<icon type=\"" + icon.type + "\" image_id=\"" + std::to_string(icon.image) + "\" alt_image_id=\"" +
         std::to_string(icon.alt_image) + "\" help_name=\"" + icon.name + "\"" + extra + " param_name=\"" +
         icon.param + "\"" + (text.empty() ? "/>\n" : ">" + text + "</icon>\n");
}

}  // namespace

void draw_icon_bar_pictures(std::vector<uint8_t>& rgba, int size) {
  if (TTF_WasInit() == 0) TTF_Init();
  TTF_Font* font = TTF_OpenFont(LABEL_FONT, 11);
  draw(rgba, size, font, walk);
  draw(rgba, size, font, sit);
  draw(rgba, size, font, stand);
  for (const icon_picture& icon : after_sit) draw(rgba, size, font, icon);
  draw(rgba, size, font, command);
  if (font) TTF_CloseFont(font);
}

void write_icon_window_files(const std::string& data_dir) {
  std::string xml = "<icon_window>\n";
  xml += icon_element(walk, "  ");
  xml += "  <multi_icon control_name=\"you_sit\">\n";
  xml += icon_element(sit, "    ") + icon_element(stand, "    ");
  xml += "  </multi_icon>\n";
  for (const icon_picture& icon : after_sit) xml += icon_element(icon, "  ");
  // The menu lines stand one a line without indentation: blanks would be part of the names.
  xml += icon_element(command, "  ", " help_text=\"Greet or join a channel\"",
                      "\nGreet||hello there\nJoin||#jc &lt;Channel number&gt;\n");
  xml += "</icon_window>\n";
  write_text(data_dir, "main_icon_window.xml", xml);
}

}  // namespace demo
