// The achievements of the demo world's players: "languages/en/achievements.xml" with 70
// achievements (each a title and a text of a sentence or two), laid out five to a row and twelve
// rows to a page, and its two icon sheets "textures/achievements1.dds" and
// "textures/achievements2.dds", 8 x 8 icons of 32 pixels each. Every icon is a medal on a clear
// ground: a disc whose colour steps round the hues with the icon's number, a gold rim, and as
// many notches on the rim as the number's last digit, so that no two neighbours look alike.
#include <cmath>
#include <string>
#include <vector>

#include "demo_data.h"

namespace demo {

namespace {

constexpr int SHEET = 256;
constexpr int ICON = 32;
constexpr int PER_ROW = SHEET / ICON;
constexpr int PER_SHEET = PER_ROW * PER_ROW;
constexpr int SHEETS = 2;
constexpr int ACHIEVEMENTS = 70;

const char* const DEEDS[] = {"Wanderer", "Hunter", "Miner", "Fisher", "Healer", "Smith", "Scholar",
                             "Guardian", "Trader", "Sailor"};
const char* const RANKS[] = {"Novice", "Adept", "Expert", "Master", "Grand Master", "Legend", "Mythic"};
const char* const DEEDS_DONE[] = {"walked every road of the island", "hunted the wolves of the north woods",
                                  "dug deep in the old mines", "fished the lake at dawn",
                                  "healed the wounded at the gate", "forged blades for the guard",
                                  "read the library's books", "stood watch through the night",
                                  "traded at every market", "sailed round the cape"};

// Hue h in [0, 6) to red, green, blue bytes at full saturation.
void hue_rgb(double h, uint8_t* rgb) {
  const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h) % 6) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
  }
  rgb[0] = static_cast<uint8_t>(60 + 195 * r);
  rgb[1] = static_cast<uint8_t>(60 + 195 * g);
  rgb[2] = static_cast<uint8_t>(60 + 195 * b);
}

void draw_medal(std::vector<uint8_t>& rgba, int id) {
  const int cell = id % PER_SHEET;
  const int left = (cell % PER_ROW) * ICON, top = (cell / PER_ROW) * ICON;
  uint8_t disc[3];
  hue_rgb(std::fmod(id * 0.83, 6.0), disc);
  const int notches = id % 10;
  const double centre = (ICON - 1) / 2.0;
  for (int y = 0; y < ICON; ++y)
    for (int x = 0; x < ICON; ++x) {
      const double dx = x - centre, dy = y - centre;
      const double r = std::sqrt(dx * dx + dy * dy);
      uint8_t* p = &rgba[4 * static_cast<size_t>((top + y) * SHEET + left + x)];
      if (r > 14.5) continue;  // clear ground
      p[3] = 255;
      if (r > 11.5) {
        // The rim: gold, with dark notches at the digit's angles.
        const double angle = std::atan2(dy, dx) + M_PI;
        const bool notch = notches > 0 && std::fmod(angle * notches / (2 * M_PI), 1.0) < 0.25;
        p[0] = notch ? 90 : 230, p[1] = notch ? 60 : 190, p[2] = notch ? 20 : 60;
      } else {
        const double light = 1.0 - 0.35 * (dx + dy) / 22.0;  // lit from the top left
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::fmin(255.0, disc[c] * light));
      }
    }
}

std::string achievements_xml() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<achievements_system>\n";
  xml += "  <image_settings size=\"32\" display=\"32\"/>\n";
  xml += "  <window_settings per_row=\"5\" min_rows=\"1\" max_rows=\"12\" border=\"2\"/>\n";
  for (int s = 1; s <= SHEETS; ++s) xml += "  <texture>textures/achievements" + std::to_string(s) + ".dds</texture>\n";
  for (int id = 0; id < ACHIEVEMENTS; ++id) {
    const int deed = id % 10, rank = id / 10;
    const std::string title = std::string(RANKS[rank]) + " " + DEEDS[deed];
    std::string text = std::string("Awarded to one who ") + DEEDS_DONE[deed] + ".";
    if (rank > 0) text += " Done " + std::to_string(10 * (rank + 1)) + " times over, it earns the rank of " + RANKS[rank] + ".";
    xml += "  <achievement achievement_id=\"" + std::to_string(id) + "\" image_id=\"" + std::to_string(id) +
           "\" title=\"" + title + "\">" + text + "</achievement>\n";
  }
  return xml + "</achievements_system>\n";
}

}  // namespace

void write_achievements(const std::string& data_dir) {
  write_text(data_dir, "languages/en/achievements.xml", achievements_xml());
  for (int s = 0; s < SHEETS; ++s) {
    std::vector<uint8_t> rgba(static_cast<size_t>(4 * SHEET * SHEET), 0);
    for (int id = s * PER_SHEET; id < (s + 1) * PER_SHEET && id < ACHIEVEMENTS; ++id) draw_medal(rgba, id);
    write_dds(data_dir + "/textures/achievements" + std::to_string(s + 1) + ".dds", SHEET, SHEET, rgba);
  }
}

}  // namespace demo
