// The demo world's items (demo_items.h):
// - "textures/items1.dds" and "textures/items2.dds": 256 x 256, 5 x 5 pictures of 50 pixels
//   from the top left, the item with image id n drawn pixel by pixel on a transparent ground as
//   picture n % 25 of sheet n / 25 + 1: coins, bread, a potion, herbs, a flask, a sword, a
//   shield, an axe, a cap, a cloak, a book, two ores and flowers on the first, a mushroom and a ruby
//   on the second (so that pictures past the first 25 show where they come from);
// - "item_info.txt": one line "unique id|image id|1|name" an item;
// - "item_extra_info.txt": version 1, then the equipment kind of every wearable item;
// - "item_knowledge_info.txt": version 1, then the knowledge the book teaches.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "demo_data.h"
#include "demo_items.h"

namespace demo {

namespace {

constexpr int TEXTURE_SIZE = 256;
constexpr int CELL = 50;
constexpr int COLUMNS = 5;
constexpr int PICTURES_PER_SHEET = 25;

struct rgb {
  int r, g, b;
};

// What one picture is made of, tested per pixel in the cell's own coordinates (0..49).
using shape_colour = bool (*)(double x, double y, rgb* colour);

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  return std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1.0;
}

bool near_segment(double x, double y, double x0, double y0, double x1, double y1, double half_width) {
  const double dx = x1 - x0, dy = y1 - y0;
  double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= half_width;
}

bool in_box(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

bool coins(double x, double y, rgb* c) {
  const double centres[3][2] = {{17, 30}, {32, 32}, {25, 19}};
  for (const auto& p : centres) {
    const double d = std::hypot(x - p[0], y - p[1]);
    if (d <= 10) {
      *c = d > 8 ? rgb{170, 120, 20} : rgb{240, 196, 60};
      return true;
    }
  }
  return false;
}

bool bread(double x, double y, rgb* c) {
  if (!in_ellipse(x, y, 25, 28, 20, 12)) return false;
  const bool cut = std::fmod(x + 0.3 * y, 9.0) < 1.5 && y < 28;
  *c = cut ? rgb{236, 200, 140} : rgb{180, 110, 45};
  return true;
}

bool potion(double x, double y, rgb* c) {
  if (in_box(x, y, 21, 5, 29, 10)) {
    *c = {140, 90, 50};  // cork
    return true;
  }
  if (in_box(x, y, 22, 10, 28, 20) || in_ellipse(x, y, 25, 32, 14, 14)) {
    *c = y > 24 ? rgb{210, 30, 40} : rgb{200, 220, 235};
    return true;
  }
  return false;
}

bool herbs(double x, double y, rgb* c) {
  if (near_segment(x, y, 25, 46, 25, 12, 1.2) || near_segment(x, y, 25, 34, 14, 20, 1.0) ||
      near_segment(x, y, 25, 30, 37, 17, 1.0)) {
    *c = {60, 110, 40};
    return true;
  }
  if (in_ellipse(x, y, 14, 18, 6, 4) || in_ellipse(x, y, 37, 15, 6, 4) || in_ellipse(x, y, 25, 10, 4, 6)) {
    *c = {90, 180, 70};
    return true;
  }
  return false;
}

bool flask(double x, double y, rgb* c) {
  const bool glass = in_box(x, y, 21, 6, 29, 20) || in_ellipse(x, y, 25, 32, 14, 14);
  const bool inside = in_box(x, y, 23, 8, 27, 22) || in_ellipse(x, y, 25, 32, 11.5, 11.5);
  if (!glass) return false;
  *c = inside ? rgb{150, 190, 215} : rgb{225, 240, 250};
  return true;
}

bool sword(double x, double y, rgb* c) {
  if (near_segment(x, y, 17, 33, 42, 8, 2.6)) {
    *c = {200, 205, 215};
    return true;
  }
  if (near_segment(x, y, 10, 26, 24, 40, 2.0)) {
    *c = {200, 170, 60};  // guard
    return true;
  }
  if (near_segment(x, y, 8, 42, 17, 33, 2.2)) {
    *c = {110, 70, 35};
    return true;
  }
  return false;
}

bool shield(double x, double y, rgb* c) {
  const double d = std::hypot(x - 25, y - 25);
  if (d > 22) return false;
  if (d > 19 || d < 5)
    *c = {150, 150, 160};
  else
    *c = std::fmod(x, 8.0) < 1 ? rgb{110, 70, 30} : rgb{160, 105, 50};
  return true;
}

bool axe(double x, double y, rgb* c) {
  if (near_segment(x, y, 12, 44, 34, 8, 2.0)) {
    *c = {120, 80, 40};
    return true;
  }
  if (in_ellipse(x, y, 36, 16, 10, 12) && x > 30) {
    *c = {190, 195, 205};
    return true;
  }
  return false;
}

bool cap(double x, double y, rgb* c) {
  if (in_ellipse(x, y, 25, 32, 18, 16) && y <= 32) {
    *c = {150, 95, 50};
    return true;
  }
  if (in_box(x, y, 5, 32, 45, 37)) {
    *c = {110, 65, 30};
    return true;
  }
  return false;
}

bool cloak(double x, double y, rgb* c) {
  const double half = 6 + (y - 8) * 0.45;
  if (y < 8 || y > 46 || std::abs(x - 25) > half) return false;
  *c = y < 12 ? rgb{90, 90, 100} : rgb{130, 130, 140};
  return true;
}

bool book(double x, double y, rgb* c) {
  if (!in_box(x, y, 9, 7, 41, 43)) return false;
  if (x > 37)
    *c = {235, 230, 210};  // pages
  else
    *c = in_box(x, y, 16, 14, 32, 18) ? rgb{220, 190, 70} : rgb{40, 90, 60};
  return true;
}

bool mushroom(double x, double y, rgb* c) {
  if (in_box(x, y, 21, 26, 29, 44)) {
    *c = {235, 225, 200};  // stem
    return true;
  }
  if (!in_ellipse(x, y, 25, 26, 19, 15) || y > 26) return false;
  const bool spot = std::hypot(x - 17, y - 18) < 3.5 || std::hypot(x - 30, y - 15) < 3 || std::hypot(x - 35, y - 22) < 2.5;
  *c = spot ? rgb{250, 250, 250} : rgb{205, 35, 35};
  return true;
}

bool ruby(double x, double y, rgb* c) {
  // A cut gem: a diamond outline with a lighter table.
  const double d = std::abs(x - 25) / 17 + std::abs(y - 26) / 19;
  if (d > 1) return false;
  *c = d < 0.45 ? rgb{245, 90, 120} : rgb{170, 10, 50};
  return true;
}

// A lump of ore: a rough rounded shape with veins of the metal's colour.
bool ore(double x, double y, rgb* c, rgb rock, rgb vein) {
  const double wobble = 2.5 * std::sin(x * 0.7) + 2.0 * std::cos(y * 0.9);
  if (!in_ellipse(x, y, 25, 28, 18 + wobble, 14 + wobble)) return false;
  *c = std::fmod(x + 2.0 * y, 11.0) < 2.0 ? vein : rock;
  return true;
}

// Pink blossoms with yellow hearts on green stems.
bool flowers(double x, double y, rgb* c) {
  const double heads[3][2] = {{15, 14}, {33, 12}, {25, 22}};
  for (const auto& h : heads) {
    if (in_ellipse(x, y, h[0], h[1], 2.5, 2.5)) {
      *c = {245, 215, 60};
      return true;
    }
    if (in_ellipse(x, y, h[0], h[1], 7, 7)) {
      *c = {235, 105, 170};
      return true;
    }
  }
  if (near_segment(x, y, 25, 46, 15, 14, 1.1) || near_segment(x, y, 25, 46, 33, 12, 1.1) ||
      near_segment(x, y, 25, 46, 25, 22, 1.1)) {
    *c = {60, 130, 50};
    return true;
  }
  return false;
}

bool iron_ore(double x, double y, rgb* c) { return ore(x, y, c, {120, 75, 45}, {170, 95, 60}); }
bool silver_ore(double x, double y, rgb* c) { return ore(x, y, c, {95, 95, 100}, {225, 228, 235}); }

}  // namespace

void write_item_files(const std::string& data_dir) {
  using namespace demo_items;
  const shape_colour shapes[ITEM_COUNT] = {coins, bread, potion, herbs, flask,    sword, shield,   axe,
                                           cap,   cloak, book,   mushroom, ruby, iron_ore, silver_ore, flowers};
  constexpr int SHEETS = 2;
  std::vector<uint8_t> sheets[SHEETS];
  for (auto& rgba : sheets) rgba.assign(static_cast<size_t>(TEXTURE_SIZE) * TEXTURE_SIZE * 4, 0);
  for (int n = 0; n < ITEM_COUNT; ++n) {
    const int picture = ITEMS[n].image_id % PICTURES_PER_SHEET;
    std::vector<uint8_t>& rgba = sheets[ITEMS[n].image_id / PICTURES_PER_SHEET];
    const int left = (picture % COLUMNS) * CELL, top = (picture / COLUMNS) * CELL;
    for (int y = 0; y < CELL; ++y)
      for (int x = 0; x < CELL; ++x) {
        rgb colour{};
        if (!shapes[n](x + 0.5, y + 0.5, &colour)) continue;
        uint8_t* p = &rgba[(static_cast<size_t>(top + y) * TEXTURE_SIZE + static_cast<size_t>(left + x)) * 4];
        p[0] = static_cast<uint8_t>(colour.r);
        p[1] = static_cast<uint8_t>(colour.g);
        p[2] = static_cast<uint8_t>(colour.b);
        p[3] = 255;
      }
  }
  for (int sheet = 0; sheet < SHEETS; ++sheet)
    write_dds(data_dir + "/textures/items" + std::to_string(sheet + 1) + ".dds", TEXTURE_SIZE, TEXTURE_SIZE,
              sheets[sheet]);

  std::string info, extra = "1\n# unique id|image id|equipment kind|name\n", knowledge = "1\n";
  for (const Item& item : ITEMS) {
    const std::string ids = std::to_string(item.unique_id) + "|" + std::to_string(item.image_id) + "|";
    info += ids + "1|" + item.name + "\n";
    if (item.kind[0]) extra += ids + item.kind + "|" + item.name + "\n";
  }
  knowledge += std::to_string(BOOK_KNOWLEDGE_ID) + "|" + std::to_string(ITEMS[BOOK].unique_id) + "|" +
               ITEMS[BOOK].name + "\n";
  write_text(data_dir, "item_info.txt", info);
  write_text(data_dir, "item_extra_info.txt", extra);
  write_text(data_dir, "item_knowledge_info.txt", knowledge);
}

}  // namespace demo
