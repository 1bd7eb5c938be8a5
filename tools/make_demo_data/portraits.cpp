// The NPC portraits "textures/portraits1.dds": 256 x 256, 4 x 4 faces of 64 pixels, portrait p
// at column p % 4 and row p / 4. Each face is an oval of skin on a background of its own hue,
// with hair, two eyes and a mouth, so that every portrait tells itself apart from the others
// and from the window behind it. The demo world's NPCs show portraits 1 (the guard, on steel
// blue), 5 (the banker, on green) and 10 (the astrologer, on violet).
#include <cmath>
#include <cstdint>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr int SHEET = 256;
constexpr int CELL = 64;
constexpr int COLUMNS = 4;

struct rgb {
  uint8_t r, g, b;
};

// One background a portrait; the demo world's three NPCs use 1, 5 and 10.
constexpr rgb BACKGROUNDS[16] = {
    {120, 40, 40},  {40, 70, 140},  {140, 110, 30}, {40, 110, 110}, {90, 90, 90},  {40, 120, 50},
    {130, 60, 100}, {160, 90, 40},  {60, 60, 120},  {100, 130, 60}, {110, 40, 150}, {30, 90, 70},
    {150, 70, 70},  {70, 100, 150}, {120, 120, 40}, {80, 50, 30}};
constexpr rgb HAIR[4] = {{40, 25, 10}, {200, 170, 80}, {120, 60, 20}, {220, 220, 220}};
constexpr rgb SKIN[3] = {{235, 190, 150}, {200, 150, 110}, {150, 100, 70}};

void put(std::vector<uint8_t>& rgba, int x, int y, rgb c) {
  uint8_t* p = &rgba[(static_cast<size_t>(y) * SHEET + x) * 4];
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
}

void draw_face(std::vector<uint8_t>& rgba, int portrait) {
  const int left = (portrait % COLUMNS) * CELL, top = (portrait / COLUMNS) * CELL;
  const rgb back = BACKGROUNDS[portrait], hair = HAIR[portrait % 4], skin = SKIN[portrait % 3];
  const float cx = CELL / 2.0f, cy = CELL / 2.0f + 3.0f;
  for (int y = 0; y < CELL; ++y)
    for (int x = 0; x < CELL; ++x) {
      const float dx = (x + 0.5f - cx) / 19.0f, dy = (y + 0.5f - cy) / 24.0f;
      const bool in_face = dx * dx + dy * dy <= 1.0f;
      const bool in_hair = !in_face && (x + 0.5f - cx) * (x + 0.5f - cx) / (23.0f * 23.0f) +
                                               (y + 0.5f - cy + 4) * (y + 0.5f - cy + 4) / (28.0f * 28.0f) <=
                                           1.0f && y < cy;
      const bool eye = (std::abs(x - 24) <= 2 || std::abs(x - 39) <= 2) && std::abs(y - 30) <= 2;
      const bool mouth = y >= 44 && y <= 46 && x >= 26 && x <= 37;
      rgb c = back;
      if (in_hair) c = hair;
      if (in_face) c = skin;
      if (in_face && eye) c = {30, 30, 40};
      if (in_face && mouth) c = {150, 40, 40};
      put(rgba, left + x, top + y, c);
    }
}

}  // namespace

void write_portraits(const std::string& data_dir) {
  std::vector<uint8_t> rgba(static_cast<size_t>(SHEET) * SHEET * 4, 0);
  for (int p = 0; p < 16; ++p) draw_face(rgba, p);
  write_dds(data_dir + "/textures/portraits1.dds", SHEET, SHEET, rgba);
}

}  // namespace demo
