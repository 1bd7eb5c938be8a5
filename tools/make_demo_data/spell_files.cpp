// "spells.xml" and "textures/sigils.dds": the demo world's spells, sigils and groups, and the
// icons of sigils, spells and active effects, each a shape of its own in a colour of its own.
#include <cmath>
#include <string>
#include <vector>

#include "demo_data.h"
#include "demo_spellbook.h"

namespace demo {

namespace {

using namespace demo_sigils;

// Builds the spell list as XML text and paints an icon atlas into one RGBA buffer, then hands both
// to the shared writers. The atlas is a square of ICON_GRID by ICON_GRID cells, and an icon's
// number alone fixes its cell, its colour and its kind of shape. The XML comes from the shared
// spell, sigil and group tables, whose icon numbers must therefore agree with the ranges the
// drawing code tests.
constexpr int TEXTURE_SIZE = ICON_GRID * ICON_SIZE;

struct rgb {
  double r, g, b;
};

// An even spread of hues, so that neighbouring icons differ.
rgb hue(int i) {
  // The fractional step keeps h in 0 up to but not including 6 for i >= 0, so sector is a valid
  // row of the table below. Icons 0, 1, 2 and 3 get h = 0, 2.29, 4.58 and 0.88.
  const double h = std::fmod(i * 0.381966, 1.0) * 6.0;
  const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  const int sector = static_cast<int>(h);
  static const int order[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
  double c[3] = {1.0, x, 0.15};
  rgb out{};
  double* channels[3] = {&out.r, &out.g, &out.b};
  for (int k = 0; k < 3; ++k) *channels[order[sector][k]] = c[k];
  return out;
}

void put(std::vector<uint8_t>& rgba, int x, int y, rgb colour, double alpha) {
  // The casts to size_t below would turn a negative coordinate into a huge offset, so pixels
  // outside the texture are dropped first.
  if (x < 0 || y < 0 || x >= TEXTURE_SIZE || y >= TEXTURE_SIZE) return;
  uint8_t* p = &rgba[(static_cast<size_t>(y) * TEXTURE_SIZE + static_cast<size_t>(x)) * 4];
  p[0] = static_cast<uint8_t>(std::lround(255.0 * colour.r));
  p[1] = static_cast<uint8_t>(std::lround(255.0 * colour.g));
  p[2] = static_cast<uint8_t>(std::lround(255.0 * colour.b));
  p[3] = static_cast<uint8_t>(std::lround(255.0 * alpha));
}

// Sigils: a disc with a bright rune of strokes chosen by the id's bits. Spells: a diamond with
// a star. Effects: a ring around a dot.
void draw_icon(std::vector<uint8_t>& rgba, int index) {
  // Cells fill row by row: with a grid of 8, index 10 would land in column 2 of row 1.
  const int ox = (index % ICON_GRID) * ICON_SIZE, oy = (index / ICON_GRID) * ICON_SIZE;
  const rgb base = hue(index);
  const double half = ICON_SIZE / 2.0;
  for (int y = 0; y < ICON_SIZE; ++y)
    for (int x = 0; x < ICON_SIZE; ++x) {
      // Measured from the pixel's centre, so that shapes sit evenly in a cell of even size.
      const double dx = x + 0.5 - half, dy = y + 0.5 - half;
      const double r = std::sqrt(dx * dx + dy * dy) / half;
      double alpha = 0.0;
      rgb colour = base;
      if (index < SIGIL_COUNT) {
        alpha = falloff(r, 0.85, 0.95);
        // Each of the low five bits adds one stroke: id 10 (2 + 8) gets the dy bar and one
        // diagonal, id 0 none.
        const bool stroke = (std::fabs(dx) < 1.5 && (index & 1)) || (std::fabs(dy) < 1.5 && (index & 2)) ||
                            (std::fabs(dx - dy) < 2.0 && (index & 4)) || (std::fabs(dx + dy) < 2.0 && (index & 8)) ||
                            (std::fabs(r - 0.45) < 0.06 && (index & 16));
        if (stroke && r < 0.75) colour = {1.0, 1.0, 0.9};
        else colour = {base.r * 0.55, base.g * 0.55, base.b * 0.55};
      } else if (index < EFFECT_ICON_BASE) {
        const double d = (std::fabs(dx) + std::fabs(dy)) / half;
        alpha = falloff(d, 0.9, 1.0);
        const double angle = std::atan2(dy, dx);
        // The five-pointed edge swings between r = 0.55 at a tip (cosine 1) and 0.11 in a notch
        // (cosine -1).
        if (r < 0.55 * (0.6 + 0.4 * std::cos(5.0 * angle))) colour = {1.0, 1.0, 1.0};
      } else {
        // The larger of the two alphas joins ring and dot without either erasing the other.
        alpha = std::max(falloff(std::fabs(r - 0.7), 0.12, 0.2), falloff(r, 0.25, 0.35));
      }
      put(rgba, ox + x, oy + y, colour, alpha);
    }
}

std::string spells_xml() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Magic version=\"1\">\n  <Spell_list>\n";
  for (const Spell& s : SPELLS) {
    // Texts are joined unescaped, so the tables must hold XML-ready names and descriptions.
    xml += "    <spell>\n      <name>" + std::string(s.name) + "</name>\n      <desc>" + s.description +
           "</desc>\n      <id>" + std::to_string(s.id) + "</id>\n      <icon>" + std::to_string(s.icon) +
           "</icon>\n      <mana>" + std::to_string(s.mana) + "</mana>\n      <lvl skill=\"" + s.skill + "\">" +
           std::to_string(s.level) + "</lvl>\n      <group>" + std::to_string(s.group) + "</group>\n";
    for (uint8_t sigil : s.sigils)
      if (sigil != NO_SIGIL) xml += "      <sigil>" + std::to_string(sigil) + "</sigil>\n";
    xml += "      <reagent id=\"" + std::to_string(s.reagent_image) + "\">" + std::to_string(s.reagent_quantity) +
           "</reagent>\n";
    // A negative buff means none, and the element is left out; 0 is a real value and is written.
    if (s.buff >= 0) xml += "      <buff>" + std::to_string(s.buff) + "</buff>\n";
    xml += "    </spell>\n";
  }
  xml += "  </Spell_list>\n  <Sigil_list>\n";
  // The position in SIGIL_NAMES is the id, so reordering the names renumbers the sigils.
  for (int i = 0; i < SIGIL_COUNT; ++i)
    xml += "    <sigil id=\"" + std::to_string(i) + "\" name=\"" + SIGIL_NAMES[i] + "\">The sigil of " +
           SIGIL_NAMES[i] + ".</sigil>\n";
  xml += "  </Sigil_list>\n  <Groups>\n";
  for (int g = 0; g < GROUP_COUNT; ++g)
    xml += "    <group id=\"" + std::to_string(g) + "\">" + GROUP_NAMES[g] + "</group>\n";
  xml += "  </Groups>\n</Magic>\n";
  return xml;
}

}  // namespace

void write_spell_files(const std::string& data_dir) {
  write_text(data_dir, "spells.xml", spells_xml());
  std::vector<uint8_t> rgba(static_cast<size_t>(TEXTURE_SIZE) * TEXTURE_SIZE * 4, 0);
  for (int i = 0; i < ICON_GRID * ICON_GRID; ++i) draw_icon(rgba, i);
  write_dds(data_dir + "/textures/sigils.dds", TEXTURE_SIZE, TEXTURE_SIZE, rgba);
}

}  // namespace demo
