// The part pictures of the equipped humans, "textures/actors/human_<part>.dds", drawn in code:
// skin for every body part, trousers, boots, a shirt with short sleeves and an open neck,
// gloves, a face, hair, blue eyes, a sword, a round shield, an iron helmet, a neck chain and
// a red cape, plus the masks that let the skin show through the clothes. Each picture is its
// atlas region at 4 pixels a unit (a 512-pixel atlas) with two more mip levels, so the same
// files serve atlases of 512, 256 and 128 pixels. Masks are 8-bit alpha pictures: 255 where
// the clothing covers the skin.
//
// Beside them the other entries of the humanoid's part tables, each with a picture of its
// own: skin tones, hair, eye, shirt, trouser, boot, cape, helmet, shield and neck colours and
// a glowing sword, drawn at 2 pixels a unit with one more level (atlases of 256 and 128), and
// the custom shirt that the demo world's player "Mira" wears in "custom/player/mira/".
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dds_writer.h"
#include "demo_data.h"
#include "gfx/actor_atlas_layout.h"

namespace demo {

namespace {

// How finely a picture is drawn: pixels a unit of its region, and mip levels.
struct detail {
  int pixels_per_unit;
  int levels;
};
constexpr detail FULL = {4, 3};
constexpr detail VARIANT = {2, 2};

struct rgba {
  uint8_t r, g, b, a;
};

// A small seeded ripple so that cloth and skin are not flat colours.
int grain(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<int>((h ^ (h >> 16)) % 13) - 6;
}

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

rgba shade(rgba c, int delta) {
  return {clamp_byte(c.r + delta), clamp_byte(c.g + delta), clamp_byte(c.b + delta), c.a};
}

using colour_at = std::function<rgba(double u, double v, int x, int y)>;
using coverage_at = std::function<bool(double u, double v)>;

// Where the part pictures lie in the data folder.
constexpr const char* PICTURE_FOLDER = "textures/actors/";

// u and v run from 0 to 1 across the picture, v downwards. The file is name below the folder
// of the data folder.
void write_picture(const std::string& data_dir, const std::string& name, int part, const colour_at& colour,
                   detail d = FULL, const std::string& folder = PICTURE_FOLDER) {
  const actor_atlas_region& r = atlas_region_of(part);
  const int w = r.w * d.pixels_per_unit, h = r.h * d.pixels_per_unit;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const rgba c = colour((x + 0.5) / w, (y + 0.5) / h, x, y);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  const std::string path = data_dir + "/" + folder + name + ".dds";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  tools::write_dds_mipmapped(path, static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(d.levels),
                             pixels);
}

void write_mask(const std::string& data_dir, const std::string& name, int part, const coverage_at& covered) {
  const actor_atlas_region& r = atlas_region_of(part);
  const int w = r.w * FULL.pixels_per_unit, h = r.h * FULL.pixels_per_unit;
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = covered((x + 0.5) / w, (y + 0.5) / h) ? 255 : 0;
  const std::string path = data_dir + "/" + PICTURE_FOLDER + name + ".dds";
  tools::write_dds_mipmapped(path, static_cast<uint32_t>(w), static_cast<uint32_t>(h), FULL.levels, alpha, true);
}

colour_at plain(rgba base, int seed) {
  return [=](double, double, int x, int y) {
    return shade(base, grain(x, y, seed));
  };
}

// The pictures that come in several colours.
colour_at trousers_of(rgba cloth) {
  return [=](double u, double, int x, int y) {
    return shade(cloth, grain(x, y, 7) + (std::fabs(u - 0.5) < 0.02 ? -30 : 0));
  };
}
colour_at boots_of(rgba leather) {
  return [=](double, double v, int x, int y) {
    return shade(leather, grain(x, y, 8) + (std::fabs(v - 0.5) < 0.03 ? 25 : 0));
  };
}
colour_at striped_shirt_of(rgba cloth) {
  return [=](double, double v, int x, int y) {
    return shade(cloth, grain(x, y, 9) + (static_cast<int>(v * 12) % 2 ? 12 : -4));
  };
}
colour_at hair_of(rgba hair) {
  return [=](double u, double, int x, int y) {
    return shade(hair, grain(x, y, 13) + (static_cast<int>(u * 40) % 3 == 0 ? 14 : 0));
  };
}
colour_at eyes_of(rgba iris) {
  return [=](double u, double v, int, int) {
    const double d = std::hypot(u - 0.5, v - 0.5);
    return d < 0.18 ? rgba{20, 20, 30, 255} : d < 0.36 ? iris : rgba{240, 240, 236, 255};
  };
}
colour_at sword_of(rgba blade_colour, rgba grip_colour) {
  return [=](double u, double v, int x, int y) {
    const bool blade = u > 0.3 && std::fabs(v - 0.5) < 0.08;
    return blade ? shade(blade_colour, grain(x, y, 14)) : shade(grip_colour, grain(x, y, 15));
  };
}
colour_at shield_of(rgba rim, rgba face) {
  return [=](double u, double v, int x, int y) {
    const double d = std::hypot(u - 0.5, v - 0.5);
    const int stripe = static_cast<int>(u * 8) % 2 ? 8 : 0;
    return d > 0.44 ? shade(rim, grain(x, y, 16)) : shade(face, grain(x, y, 17) + stripe);
  };
}
colour_at neck_of(rgba metal) {
  return [=](double, double v, int x, int y) {
    return shade(metal, grain(x, y, 19) + (static_cast<int>(v * 20) % 2 ? 20 : -20));
  };
}
colour_at cape_of(rgba cloth) {
  return [=](double u, double, int x, int y) {
    return shade(cloth, grain(x, y, 20) + static_cast<int>(18 * std::sin(u * 18.0)));
  };
}

// One skin tone's pictures of every body part, "<prefix><part>".
void write_skin(const std::string& data_dir, const std::string& prefix, rgba tone, detail d) {
  const std::pair<const char*, int> parts[] = {{"head", ACTOR_PART_HEAD_BASE},   {"torso", ACTOR_PART_TORSO_BASE},
                                               {"arms", ACTOR_PART_ARMS_BASE},   {"legs", ACTOR_PART_LEGS_BASE},
                                               {"feet", ACTOR_PART_FEET_BASE},   {"hands", ACTOR_PART_HANDS_BASE}};
  int seed = 1;
  for (const auto& [name, part] : parts) write_picture(data_dir, prefix + name, part, plain(tone, seed++), d);
}

constexpr rgba SKIN = {224, 172, 140, 255};
constexpr rgba TROUSERS = {104, 78, 52, 255};
constexpr rgba LEATHER = {72, 46, 30, 255};
constexpr rgba SHIRT = {52, 92, 168, 255};
constexpr rgba GLOVES = {120, 96, 70, 255};
constexpr rgba HAIR = {70, 44, 24, 255};
constexpr rgba STEEL = {176, 182, 190, 255};
constexpr rgba WOOD = {132, 92, 50, 255};
constexpr rgba IRON = {110, 114, 120, 255};
constexpr rgba GOLD = {214, 174, 60, 255};
constexpr rgba CAPE = {158, 30, 36, 255};

// Mira's shirt in "custom/player/mira/" below folder: checks of the colour.
void write_checked_shirt(const std::string& folder, rgba colour) {
  write_picture(
      folder, "human_shirt_green_torso", ACTOR_PART_TORSO,
      [colour](double u, double v, int x, int y) {
        const bool dark = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 != 0;
        return shade(colour, grain(x, y, 23) + (dark ? -40 : 0));
      },
      VARIANT, std::string("custom/player/mira/") + PICTURE_FOLDER);
}

}  // namespace

const actor_atlas_region& atlas_region_of(int part) {
  for (const actor_atlas_region& r : actor_atlas_regions)
    if (r.texture == part || r.base == part || r.mask == part) return r;
  return actor_atlas_regions[0];
}

void write_actor_textures(const std::string& data_dir) {
  // Bare skin of every body part.
  write_skin(data_dir, "human_skin_", SKIN, FULL);

  // Trousers with a seam down the middle, ending above the ankles.
  write_picture(data_dir, "human_trousers", ACTOR_PART_TROUSERS, trousers_of(TROUSERS));
  write_mask(data_dir, "human_trousers_mask", ACTOR_PART_TROUSERS, [](double, double v) { return v < 0.9; });
  // Boots up to mid-calf.
  write_picture(data_dir, "human_boots", ACTOR_PART_BOOTS, boots_of(LEATHER));
  write_mask(data_dir, "human_boots_mask", ACTOR_PART_BOOTS, [](double, double v) { return v > 0.35; });
  // A striped shirt open at the neck, with short sleeves.
  write_picture(data_dir, "human_shirt_torso", ACTOR_PART_TORSO, striped_shirt_of(SHIRT));
  write_mask(data_dir, "human_shirt_torso_mask", ACTOR_PART_TORSO, [](double u, double v) {
    return std::hypot(u - 0.5, v) > 0.18;
  });
  write_picture(data_dir, "human_shirt_arms", ACTOR_PART_ARMS, plain(SHIRT, 10));
  write_mask(data_dir, "human_shirt_arms_mask", ACTOR_PART_ARMS, [](double, double v) { return v < 0.45; });
  // Gloves cover the wrists and the backs of the hands: the fingers stay bare.
  write_picture(data_dir, "human_gloves", ACTOR_PART_HANDS, plain(GLOVES, 11));
  write_mask(data_dir, "human_gloves_mask", ACTOR_PART_HANDS, [](double, double v) { return v < 0.6; });
  // The face: brows and a mouth drawn over the head's skin.
  write_picture(data_dir, "human_head", ACTOR_PART_HEAD, [](double u, double v, int x, int y) {
    const bool mouth = std::fabs(v - 0.72) < 0.025 && std::fabs(u - 0.5) < 0.12;
    return mouth ? rgba{150, 60, 60, 255} : shade(HAIR, grain(x, y, 12));
  });
  write_mask(data_dir, "human_head_mask", ACTOR_PART_HEAD, [](double u, double v) {
    const bool brows = std::fabs(v - 0.38) < 0.02 && std::fabs(std::fabs(u - 0.5) - 0.16) < 0.08;
    const bool mouth = std::fabs(v - 0.72) < 0.025 && std::fabs(u - 0.5) < 0.12;
    return brows || mouth;
  });

  write_picture(data_dir, "human_hair", ACTOR_PART_HAIR, hair_of(HAIR));
  write_picture(data_dir, "human_eyes", ACTOR_PART_EYES, eyes_of({60, 110, 200, 255}));
  write_picture(data_dir, "human_sword", ACTOR_PART_WEAPON, sword_of(STEEL, LEATHER));
  write_picture(data_dir, "human_shield", ACTOR_PART_SHIELD, shield_of(IRON, WOOD));
  write_picture(data_dir, "human_helmet", ACTOR_PART_HELMET, plain(IRON, 18));
  write_picture(data_dir, "human_neck", ACTOR_PART_NECK, neck_of(GOLD));
  write_picture(data_dir, "human_cape", ACTOR_PART_CAPE, cape_of(CAPE));

  // The other entries of the part tables.
  write_skin(data_dir, "human_skin_brown_", {150, 96, 62, 255}, VARIANT);
  write_skin(data_dir, "human_skin_pale_", {244, 214, 196, 255}, VARIANT);
  write_skin(data_dir, "human_skin_blue_", {96, 120, 190, 255}, VARIANT);
  const std::pair<const char*, rgba> hair[] = {{"black", {28, 24, 22, 255}},   {"blond", {222, 190, 112, 255}},
                                               {"red", {168, 62, 28, 255}},    {"grey", {140, 140, 136, 255}},
                                               {"white", {236, 234, 228, 255}}};
  for (const auto& [name, colour] : hair)
    write_picture(data_dir, std::string("human_hair_") + name, ACTOR_PART_HAIR, hair_of(colour), VARIANT);
  const rgba irises[] = {{90, 60, 30, 255},   {40, 140, 60, 255},  {120, 120, 130, 255}, {30, 60, 160, 255},
                         {150, 110, 40, 255}, {90, 40, 120, 255},  {20, 110, 120, 255},  {160, 40, 40, 255},
                         {70, 90, 50, 255},   {200, 170, 60, 255}, {40, 40, 40, 255}};
  for (int i = 0; i < 11; ++i)
    write_picture(data_dir, "human_eyes_" + std::to_string(i + 1), ACTOR_PART_EYES, eyes_of(irises[i]), VARIANT);
  const std::pair<const char*, rgba> shirts[] = {{"green", {46, 128, 60, 255}}, {"red", {164, 40, 40, 255}},
                                                 {"grey", {120, 120, 124, 255}}, {"yellow", {210, 180, 50, 255}},
                                                 {"purple", {110, 50, 150, 255}}};
  for (const auto& [name, colour] : shirts) {
    const std::string stem = std::string("human_shirt_") + name;
    write_picture(data_dir, stem + "_torso", ACTOR_PART_TORSO, striped_shirt_of(colour), VARIANT);
    write_picture(data_dir, stem + "_arms", ACTOR_PART_ARMS, plain(colour, 10), VARIANT);
  }
  write_picture(data_dir, "human_trousers_grey", ACTOR_PART_TROUSERS, trousers_of({80, 80, 84, 255}), VARIANT);
  write_picture(data_dir, "human_trousers_green", ACTOR_PART_TROUSERS, trousers_of({60, 84, 48, 255}), VARIANT);
  write_picture(data_dir, "human_boots_black", ACTOR_PART_BOOTS, boots_of({30, 28, 28, 255}), VARIANT);
  write_picture(data_dir, "human_cape_blue", ACTOR_PART_CAPE, cape_of({40, 60, 170, 255}), VARIANT);
  write_picture(data_dir, "human_cape_green", ACTOR_PART_CAPE, cape_of({30, 130, 50, 255}), VARIANT);
  write_picture(data_dir, "human_cape_purple", ACTOR_PART_CAPE, cape_of({100, 40, 140, 255}), VARIANT);
  write_picture(data_dir, "human_helmet_bronze", ACTOR_PART_HELMET, plain({214, 150, 50, 255}, 21), VARIANT);
  write_picture(data_dir, "human_helmet_dark", ACTOR_PART_HELMET, plain({54, 56, 62, 255}, 22), VARIANT);
  write_picture(data_dir, "human_shield_blue", ACTOR_PART_SHIELD, shield_of({235, 235, 240, 255}, {30, 90, 220, 255}),
                VARIANT);
  write_picture(data_dir, "human_shield_green", ACTOR_PART_SHIELD, shield_of(IRON, {40, 140, 70, 255}), VARIANT);
  write_picture(data_dir, "human_neck_silver", ACTOR_PART_NECK, neck_of({200, 204, 212, 255}), VARIANT);
  // A blade that glows red hot.
  write_picture(data_dir, "human_sword_fire", ACTOR_PART_WEAPON, sword_of({240, 96, 24, 255}, LEATHER), VARIANT);
  // The magic weapons: blades in the colours of their glows, and a wooden staff with a
  // crystal at its tip.
  write_picture(data_dir, "human_sword_frost", ACTOR_PART_WEAPON, sword_of({120, 150, 250, 255}, LEATHER), VARIANT);
  write_picture(data_dir, "human_sword_bright", ACTOR_PART_WEAPON, sword_of({250, 250, 230, 255}, LEATHER), VARIANT);
  write_picture(data_dir, "human_staff", ACTOR_PART_WEAPON, sword_of({200, 120, 240, 255}, WOOD), VARIANT);

  // Every value the new-character screen steps through has a picture of its own colour, so
  // each step shows on the preview.
  write_skin(data_dir, "human_skin_tan_", {196, 140, 96, 255}, VARIANT);
  write_skin(data_dir, "human_skin_white_", {252, 240, 232, 255}, VARIANT);
  const std::pair<const char*, rgba> more_hair[] = {
      {"auburn", {130, 50, 30, 255}},  {"chestnut", {100, 60, 36, 255}}, {"ash", {170, 160, 140, 255}},
      {"copper", {200, 100, 40, 255}}, {"platinum", {240, 230, 200, 255}}, {"green", {40, 150, 60, 255}},
      {"blue", {40, 80, 200, 255}},    {"pink", {230, 110, 170, 255}},    {"purple", {120, 50, 170, 255}},
      {"teal", {30, 140, 140, 255}}};
  for (const auto& [name, colour] : more_hair)
    write_picture(data_dir, std::string("human_hair_") + name, ACTOR_PART_HAIR, hair_of(colour), VARIANT);
  const std::pair<const char*, rgba> more_shirts[] = {{"orange", {220, 120, 30, 255}}, {"teal", {30, 130, 130, 255}},
                                                      {"brown", {110, 70, 40, 255}},   {"white", {236, 236, 232, 255}},
                                                      {"black", {30, 30, 34, 255}},    {"pink", {220, 120, 160, 255}}};
  for (const auto& [name, colour] : more_shirts) {
    const std::string stem = std::string("human_shirt_") + name;
    write_picture(data_dir, stem + "_torso", ACTOR_PART_TORSO, striped_shirt_of(colour), VARIANT);
    write_picture(data_dir, stem + "_arms", ACTOR_PART_ARMS, plain(colour, 10), VARIANT);
  }
  const std::pair<const char*, rgba> more_trousers[] = {{"blue", {40, 60, 130, 255}},   {"black", {28, 28, 30, 255}},
                                                        {"tan", {180, 150, 100, 255}},  {"red", {140, 36, 36, 255}},
                                                        {"white", {230, 228, 220, 255}}, {"purple", {90, 40, 120, 255}}};
  for (const auto& [name, colour] : more_trousers)
    write_picture(data_dir, std::string("human_trousers_") + name, ACTOR_PART_TROUSERS, trousers_of(colour), VARIANT);
  const std::pair<const char*, rgba> more_boots[] = {{"red", {150, 40, 30, 255}},
                                                     {"grey", {120, 120, 120, 255}},
                                                     {"tan", {190, 150, 100, 255}},
                                                     {"green", {50, 90, 50, 255}}};
  for (const auto& [name, colour] : more_boots)
    write_picture(data_dir, std::string("human_boots_") + name, ACTOR_PART_BOOTS, boots_of(colour), VARIANT);

  // Mira's own green shirt: magenta checks where the stock one has green stripes.
  write_checked_shirt(data_dir, {208, 40, 184, 255});
}

void write_custom_look_update(const std::string& folder) {
  // The custom-looks update gives Mira's shirt golden checks.
  write_checked_shirt(folder, {236, 184, 32, 255});
}

}  // namespace demo
