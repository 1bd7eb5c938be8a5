// The map window's own pictures:
// - "maps/legend.dds": the legend drawn under the inset, twice as high as wide, on
//   parchment: the crosses of the map view in their colours with what they stand for (you,
//   your walk's target, your marks, the server's marks), labelled with DejaVu Sans.
// - "textures/paper1.dds": plain parchment, shown where no continent picture is known.
#include <SDL_ttf.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

// Paints two pictures in memory as RGBA buffers, four bytes a pixel and row after row, and hands
// each to write_dds. Both begin with the same parchment, which overwrites every pixel, so it has
// to come before the crosses and words that are blended onto it.
constexpr int LEGEND_WIDTH = 128;
constexpr int LEGEND_HEIGHT = 256;
constexpr int PAPER_SIZE = 256;
constexpr const char* SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void parchment(std::vector<uint8_t>& rgba, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The waves add up to at most 10 either way, so the channels stay between 150 and 232 and
      // the casts to a byte cannot wrap.
      const int ripple = static_cast<int>(6 * std::sin(x * 0.21) * std::sin(y * 0.17) + 4 * std::sin((x + y) * 0.05));
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(222 + ripple);
      p[1] = static_cast<uint8_t>(204 + ripple);
      p[2] = static_cast<uint8_t>(160 + ripple);
      p[3] = 255;
    }
}

// Mixes a colour into one pixel and drops points outside the picture, so callers need not clip.
// Alpha 255 replaces and 0 leaves the pixel as it was: 60 at alpha 128 over 222 gives 140. The
// pixel's own alpha byte is left alone.
void put(std::vector<uint8_t>& rgba, int width, int height, int x, int y, const uint8_t colour[3], int alpha) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((colour[c] * alpha + p[c] * (255 - alpha)) / 255);
}

void cross(std::vector<uint8_t>& rgba, int cx, int cy, const uint8_t colour[3]) {
  for (int d = -6; d <= 6; ++d)
    for (int t = 0; t < 2; ++t) {
      put(rgba, LEGEND_WIDTH, LEGEND_HEIGHT, cx + d + t, cy + d, colour, 255);
      put(rgba, LEGEND_WIDTH, LEGEND_HEIGHT, cx + d + t, cy - d, colour, 255);
    }
}

void text(std::vector<uint8_t>& rgba, TTF_Font* font, int x, int y, const char* words) {
  const SDL_Color ink = {60, 40, 20, 255};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, words, ink);
  if (!rendered) throw std::runtime_error(std::string("cannot render the legend: ") + TTF_GetError());
  // A fixed 32-bit format puts the glyph coverage in the top byte of each pixel, where the shift
  // below reads it.
  SDL_Surface* image = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!image) throw std::runtime_error("cannot convert the legend text");
  const uint8_t colour[3] = {ink.r, ink.g, ink.b};
  for (int row = 0; row < image->h; ++row)
    for (int column = 0; column < image->w; ++column) {
      uint32_t pixel;
      // Rows are stepped by pitch because a surface may pad them.
      std::memcpy(&pixel, static_cast<const uint8_t*>(image->pixels) + row * image->pitch + column * 4, 4);
      put(rgba, LEGEND_WIDTH, LEGEND_HEIGHT, x + column, y + row, colour, static_cast<int>(pixel >> 24));
    }
  SDL_FreeSurface(image);
}

void write_legend(const std::string& data_dir) {
  std::vector<uint8_t> rgba(static_cast<size_t>(LEGEND_WIDTH) * LEGEND_HEIGHT * 4);
  parchment(rgba, LEGEND_WIDTH, LEGEND_HEIGHT);
  if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
  TTF_Font* font = TTF_OpenFont(SANS, 11);
  if (!font) throw std::runtime_error(std::string("cannot open ") + SANS + ": " + TTF_GetError());
  struct entry {
    uint8_t colour[3];
    const char* words;
  };
  const entry entries[] = {
      {{0, 0, 255}, "You"},
      {{255, 0, 0}, "Walk target"},
      {{0, 255, 0}, "Your marks"},
      {{84, 153, 255}, "Server marks"},
  };
  text(rgba, font, 10, 8, "Legend");
  // The middle of each cross; its words start 7 pixels higher to line up. The four rows fall at
  // 40, 68, 96 and 124.
  int y = 40;
  for (const entry& e : entries) {
    cross(rgba, 16, y, e.colour);
    text(rgba, font, 30, y - 7, e.words);
    y += 28;
  }
  // The font has to be closed while SDL_ttf is still running.
  TTF_CloseFont(font);
  TTF_Quit();
  write_dds(data_dir + "/maps/legend.dds", LEGEND_WIDTH, LEGEND_HEIGHT, rgba);
}

void write_paper(const std::string& data_dir) {
  std::vector<uint8_t> rgba(static_cast<size_t>(PAPER_SIZE) * PAPER_SIZE * 4);
  parchment(rgba, PAPER_SIZE, PAPER_SIZE);
  write_dds(data_dir + "/textures/paper1.dds", PAPER_SIZE, PAPER_SIZE, rgba);
}

}  // namespace

// If the legend throws, the paper is not written.
void write_map_window_pictures(const std::string& data_dir) {
  write_legend(data_dir);
  write_paper(data_dir);
}

}  // namespace demo
