// The 2D objects of "2dobjects/": three atlases and the definition files that cut them.
// - "plants.dds" (256 x 64): red, yellow and blue flowers and a grass tuft, each standing on
//   the bottom row of its 64 x 64 cell; plants turn to face the camera.
// - "ground.dds" (256 x 64): fallen leaves, pebbles, moss and a puddle, lying flat.
// - "fence.dds" (128 x 64): a stretch of wooden fence, two rails on three posts.
// Everything outside a shape is clear, so the alpha test cuts it out. The definitions name
// the quad sizes in world units and the atlas rectangles in pixels; the puddle and the fence
// carry alpha thresholds of their own.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr int CELL = 64;

struct rgba {
  int r, g, b, a;
};
// A cell's pixel at (x, y) from its top left corner, y growing downwards.
using cell_painter = std::function<rgba(int x, int y, std::mt19937& random)>;

// Cells side by side, each cell_width pixels wide and the atlas' height high.
void write_atlas(const std::string& data_dir, const std::string& name, int width, int height, int cell_width,
                 const std::vector<cell_painter>& cells) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  std::mt19937 random(static_cast<uint32_t>(name.size() * 7919));
  for (size_t c = 0; c < cells.size(); ++c)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < cell_width; ++x) {
        const int px = static_cast<int>(c) * cell_width + x;
        if (px >= width) continue;
        const rgba v = cells[c](x, y, random);
        uint8_t* p = &pixels[(static_cast<size_t>(y) * width + px) * 4];
        p[0] = static_cast<uint8_t>(std::clamp(v.r, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(v.g, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(v.b, 0, 255));
        p[3] = static_cast<uint8_t>(std::clamp(v.a, 0, 255));
      }
  write_dds(data_dir + "/2dobjects/" + name, width, height, pixels);
}

int jitter(std::mt19937& random, int amount) { return std::uniform_int_distribution<int>(-amount, amount)(random); }

// Flowers: green stems from the bottom row, round blossoms of the colour at their tops.
cell_painter flowers(int r, int g, int b) {
  return [r, g, b](int x, int y, std::mt19937& random) -> rgba {
    static const int stems[5][2] = {{14, 30}, {24, 14}, {33, 24}, {43, 10}, {52, 28}};  // x, top y
    for (const auto& stem : stems) {
      const int dx = x - stem[0], dy = y - stem[1];
      if (dx * dx + dy * dy <= 36) return {r + jitter(random, 20), g + jitter(random, 20), b + jitter(random, 20), 255};
      if (std::abs(dx) <= 1 && y > stem[1]) return {40, 120 + jitter(random, 15), 30, 255};
    }
    return {0, 0, 0, 0};
  };
}

rgba grass(int x, int y, std::mt19937& random) {
  // Blades leaning from the bottom row, a little apart.
  for (int blade = 0; blade < 9; ++blade) {
    const int root = 6 + blade * 6;
    const int top = 8 + (blade * 17) % 24;
    if (y < top) continue;
    const float lean = (blade % 3 - 1) * 0.25f;
    const int at = root + static_cast<int>(lean * (CELL - y));
    if (std::abs(x - at) <= 1) return {60, 150 + jitter(random, 25), 40, 255};
  }
  return {0, 0, 0, 0};
}

// A round patch of the cell whose alpha falls off near its rim; shade picks its colour.
rgba patch(int x, int y, const std::function<rgba(std::mt19937&)>& shade, std::mt19937& random) {
  const float dx = (x - 31.5f) / 30.0f, dy = (y - 31.5f) / 30.0f;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d > 1.0f) return {0, 0, 0, 0};
  rgba c = shade(random);
  c.a = static_cast<int>(255 * std::min(1.0f, (1.0f - d) * 4.0f));
  return c;
}

rgba leaves(int x, int y, std::mt19937& random) {
  const bool leaf = ((x / 5) * 7 + (y / 4) * 3) % 4 != 0;
  if (!leaf) return {0, 0, 0, 0};
  return patch(x, y, [](std::mt19937& r) -> rgba { return {170 + jitter(r, 30), 90 + jitter(r, 20), 30, 0}; }, random);
}

rgba pebbles(int x, int y, std::mt19937& random) {
  static const int stones[7][3] = {{12, 14, 6}, {30, 10, 5}, {48, 18, 7}, {20, 36, 8}, {42, 40, 6}, {14, 52, 5},
                                   {50, 54, 6}};
  for (const auto& s : stones) {
    const int dx = x - s[0], dy = y - s[1];
    if (dx * dx + dy * dy <= s[2] * s[2]) {
      const int grey = 120 + (s[0] * 13) % 60 + jitter(random, 10);
      return {grey, grey - 5, grey - 12, 255};
    }
  }
  return {0, 0, 0, 0};
}

rgba moss(int x, int y, std::mt19937& random) {
  return patch(x, y, [](std::mt19937& r) -> rgba { return {50 + jitter(r, 15), 110 + jitter(r, 25), 35, 0}; }, random);
}

rgba puddle(int x, int y, std::mt19937& random) {
  return patch(x, y, [](std::mt19937& r) -> rgba { return {70 + jitter(r, 6), 95 + jitter(r, 6), 130 + jitter(r, 8), 0}; },
               random);
}

rgba fence(int x, int y, std::mt19937& random) {
  // The fence's cell is 128 pixels wide: posts at the ends and the middle, two rails.
  const bool post = x < 6 || (x >= 61 && x < 67) || x >= 122;
  const bool rail = (y >= 12 && y < 20) || (y >= 36 && y < 44);
  if (!post && !rail) return {0, 0, 0, 0};
  const int wood = 120 + jitter(random, 18) - (post ? 15 : 0);
  return {wood, wood * 3 / 4, wood / 2, 255};
}

// One definition: the atlas and its size, the rectangle, the quad size, the threshold (none
// when below 0) and the type word.
struct definition {
  const char* name;
  const char* texture;
  int file_x, file_y;
  int u0, u1, v0, v1;
  float x_size, y_size;
  float alpha_test;
  const char* type;
};

// Rows run from the top of the picture: a standing object's rectangle starts (v_start, at its
// foot) on the bottom row of its cell.
const definition DEFINITIONS[] = {
    {"flowers1.2d", "plants.dds", 256, 64, 0, 64, 64, 0, 0.8f, 0.8f, -1, "plant"},
    {"flowers2.2d", "plants.dds", 256, 64, 64, 128, 64, 0, 0.7f, 0.7f, -1, "plant"},
    {"flowers3.2d", "plants.dds", 256, 64, 192, 256, 64, 0, 0.7f, 0.7f, -1, "plant"},
    {"grass1.2d", "plants.dds", 256, 64, 128, 192, 64, 0, 0.9f, 0.6f, -1, "plant"},
    {"leaves1.2d", "ground.dds", 256, 64, 0, 64, 0, 64, 1.4f, 1.4f, -1, "ground"},
    {"pebbles1.2d", "ground.dds", 256, 64, 64, 128, 0, 64, 1.2f, 1.2f, -1, "ground"},
    {"moss1.2d", "ground.dds", 256, 64, 128, 192, 0, 64, 1.6f, 1.6f, -1, "ground"},
    {"puddle1.2d", "ground.dds", 256, 64, 192, 256, 0, 64, 1.8f, 1.3f, 0.5f, "ground"},
    {"fence1.2d", "fence.dds", 128, 64, 0, 128, 64, 0, 3.0f, 1.5f, 0.4f, "fence"},
};

std::string definition_text(const definition& d) {
  char numbers[64];
  std::string text;
  auto line = [&text](const std::string& key, const std::string& value) { text += key + ": " + value + "\n"; };
  line("texture", d.texture);
  line("file_x_len", std::to_string(d.file_x));
  line("file_y_len", std::to_string(d.file_y));
  line("u_start", std::to_string(d.u0));
  line("u_end", std::to_string(d.u1));
  line("v_start", std::to_string(d.v0));
  line("v_end", std::to_string(d.v1));
  snprintf(numbers, sizeof(numbers), "%.2f", d.x_size);
  line("x_size", numbers);
  snprintf(numbers, sizeof(numbers), "%.2f", d.y_size);
  line("y_size", numbers);
  if (d.alpha_test >= 0) {
    snprintf(numbers, sizeof(numbers), "%.2f", d.alpha_test);
    line("alpha_test", numbers);
  }
  line("type", d.type);
  return text;
}

}  // namespace

void write_2d_objects(const std::string& data_dir) {
  std::filesystem::create_directories(data_dir + "/2dobjects");
  write_atlas(data_dir, "plants.dds", 256, 64, CELL,
              {flowers(220, 40, 50), flowers(240, 210, 40), grass, flowers(70, 90, 230)});
  write_atlas(data_dir, "ground.dds", 256, 64, CELL, {leaves, pebbles, moss, puddle});
  write_atlas(data_dir, "fence.dds", 128, 64, 128, {fence});
  for (const definition& d : DEFINITIONS) write_text(data_dir, std::string("2dobjects/") + d.name, definition_text(d));
}

}  // namespace demo
