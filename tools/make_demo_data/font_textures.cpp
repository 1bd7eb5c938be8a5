// The six bitmap font textures, drawn from the DejaVu fonts of fonts-dejavu-core through
// SDL2_ttf. Each is a 256 x 256 picture of 132 glyph cells, 18 pixels across and 21 down, 14
// to a row, in the client's glyph order; a glyph is white with its coverage as alpha, centred
// on column 5.5 of its cell (where the client samples 11 - 2c columns around it) and standing
// on row 15, so that capitals span rows 2 to 15 and descenders reach row 18 as the client's
// glyph tables say.
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "demo_data.h"
#include "dds_writer.h"

namespace demo {

namespace {

constexpr const char* DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu/";
constexpr int SIZE = 256;
constexpr int CELL_WIDTH = 18;
constexpr int CELL_HEIGHT = 21;
constexpr int PER_ROW = 14;
constexpr int GLYPHS = 132;
constexpr int BASELINE_ROW = 15;
constexpr int POINT_SIZE = 16;  // DejaVu capitals are then 12 pixels high
constexpr int MAX_INK_WIDTH = 11;

// Characters 32-126, then the accented letters, as the client numbers its glyphs.
constexpr uint16_t accented[GLYPHS - 95] = {252, 233, 226, 224, 231, 234, 235, 232, 239, 244, 249, 228, 246,
                                            252, 196, 214, 220, 223, 230, 248, 229, 198, 216, 197, 241, 209,
                                            225, 193, 201, 237, 205, 243, 211, 250, 218, 251, 238};

uint16_t code_point(int glyph) { return glyph < 95 ? static_cast<uint16_t>(glyph + 32) : accented[glyph - 95]; }

// Draws one glyph into its cell of the RGBA picture; wide glyphs are squeezed to fit.
void draw_glyph(TTF_Font* font, int glyph, std::vector<uint8_t>& rgba) {
  const SDL_Color white = {255, 255, 255, 255};
  SDL_Surface* rendered = TTF_RenderGlyph_Blended(font, code_point(glyph), white);
  if (!rendered) throw std::runtime_error(std::string("cannot render a glyph: ") + TTF_GetError());
  SDL_Surface* image = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!image) throw std::runtime_error("cannot convert a glyph");
  auto alpha = [&](int x, int y) {
    const auto* row = static_cast<const uint8_t*>(image->pixels) + y * image->pitch;
    uint32_t pixel;
    std::memcpy(&pixel, row + x * 4, 4);
    return static_cast<int>(pixel >> 24);
  };
  int ink_left = image->w, ink_right = -1;
  for (int x = 0; x < image->w; ++x)
    for (int y = 0; y < image->h; ++y)
      if (alpha(x, y) > 0) {
        ink_left = std::min(ink_left, x);
        ink_right = std::max(ink_right, x);
      }
  if (ink_right >= ink_left) {
    const int ink = ink_right - ink_left + 1;
    const int width = std::min(ink, MAX_INK_WIDTH);
    const int cell_x = CELL_WIDTH * (glyph % PER_ROW);
    const int cell_y = CELL_HEIGHT * (glyph / PER_ROW);
    const int left = cell_x + (12 - width) / 2;  // centred on the sampled columns 0..11
    const int top = cell_y + BASELINE_ROW - TTF_FontAscent(font);
    for (int y = 0; y < image->h; ++y) {
      const int ty = top + y;
      if (ty < cell_y || ty >= cell_y + CELL_HEIGHT) continue;
      for (int dx = 0; dx < width; ++dx) {
        // Box filter over the source columns that fall on this target column.
        const int from = ink_left + dx * ink / width;
        const int to = std::max(from + 1, ink_left + (dx + 1) * ink / width);
        int sum = 0;
        for (int sx = from; sx < to; ++sx) sum += alpha(sx, y);
        uint8_t* p = &rgba[(static_cast<size_t>(ty) * SIZE + static_cast<size_t>(left + dx)) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<uint8_t>(sum / (to - from));
      }
    }
  }
  SDL_FreeSurface(image);
}

}  // namespace

void write_font_textures(const std::string& data_dir) {
  // font.dds serves bitmap fonts 0 and 1; the others one font each.
  const struct {
    const char* texture;
    const char* dejavu;
  } fonts[] = {
      {"font.dds", "DejaVuSans.ttf"},       {"font2.dds", "DejaVuSerif.ttf"},
      {"font3.dds", "DejaVuSansMono.ttf"},  {"font5.dds", "DejaVuSans-Bold.ttf"},
      {"font6.dds", "DejaVuSerif-Bold.ttf"}, {"font7.dds", "DejaVuSansMono-Bold.ttf"},
  };
  if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("SDL2_ttf: ") + TTF_GetError());
  std::filesystem::create_directories(data_dir + "/textures");
  for (const auto& f : fonts) {
    const std::string source = std::string(DEJAVU_DIR) + f.dejavu;
    TTF_Font* font = TTF_OpenFont(source.c_str(), POINT_SIZE);
    if (!font) throw std::runtime_error("cannot open " + source + " (install fonts-dejavu-core)");
    // White everywhere, coverage in alpha only: filtering at glyph edges then blends alpha and
    // never darkens the text colour.
    std::vector<uint8_t> rgba(static_cast<size_t>(SIZE) * SIZE * 4, 255);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    for (int glyph = 0; glyph < GLYPHS; ++glyph) draw_glyph(font, glyph, rgba);
    TTF_CloseFont(font);
    tools::write_dds_rgba(data_dir + "/textures/" + f.texture, SIZE, SIZE, rgba);
  }
  TTF_Quit();
}

}  // namespace demo
