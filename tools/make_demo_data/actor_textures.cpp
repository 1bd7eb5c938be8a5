// The part pictures of one equipped human, "textures/actors/human_<part>.dds", drawn in code:
// skin for every body part, trousers, boots, a shirt with short sleeves and an open neck,
// gloves, a face, hair, blue eyes, a sword, a round shield, an iron helmet, a neck chain and
// a red cape, plus the masks that let the skin show through the clothes. Each picture is its
// atlas region at 4 pixels a unit (a 512-pixel atlas) with two more mip levels, so the same
// files serve atlases of 512, 256 and 128 pixels. Masks are 8-bit alpha pictures: 255 where
// the clothing covers the skin.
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

constexpr int PIXELS_PER_UNIT = 4;
constexpr int LEVELS = 3;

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

const actor_atlas_region& region_of(int part) {
  for (const actor_atlas_region& r : actor_atlas_regions)
    if (r.texture == part || r.base == part || r.mask == part) return r;
  return actor_atlas_regions[0];
}

using colour_at = std::function<rgba(double u, double v, int x, int y)>;
using coverage_at = std::function<bool(double u, double v)>;

// u and v run from 0 to 1 across the picture, v downwards.
void write_picture(const std::string& data_dir, const std::string& name, int part, const colour_at& colour) {
  const actor_atlas_region& r = region_of(part);
  const int w = r.w * PIXELS_PER_UNIT, h = r.h * PIXELS_PER_UNIT;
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
  const std::string path = data_dir + "/textures/actors/" + name + ".dds";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  tools::write_dds_mipmapped(path, static_cast<uint32_t>(w), static_cast<uint32_t>(h), LEVELS, pixels);
}

void write_mask(const std::string& data_dir, const std::string& name, int part, const coverage_at& covered) {
  const actor_atlas_region& r = region_of(part);
  const int w = r.w * PIXELS_PER_UNIT, h = r.h * PIXELS_PER_UNIT;
  std::vector<uint8_t> alpha(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = covered((x + 0.5) / w, (y + 0.5) / h) ? 255 : 0;
  const std::string path = data_dir + "/textures/actors/" + name + ".dds";
  tools::write_dds_mipmapped(path, static_cast<uint32_t>(w), static_cast<uint32_t>(h), LEVELS, alpha, true);
}

colour_at plain(rgba base, int seed) {
  return [=](double, double, int x, int y) { return shade(base, grain(x, y, seed)); };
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

}  // namespace

void write_actor_textures(const std::string& data_dir) {
  // Bare skin of every body part.
  write_picture(data_dir, "human_skin_head", ACTOR_PART_HEAD_BASE, plain(SKIN, 1));
  write_picture(data_dir, "human_skin_torso", ACTOR_PART_TORSO_BASE, plain(SKIN, 2));
  write_picture(data_dir, "human_skin_arms", ACTOR_PART_ARMS_BASE, plain(SKIN, 3));
  write_picture(data_dir, "human_skin_legs", ACTOR_PART_LEGS_BASE, plain(SKIN, 4));
  write_picture(data_dir, "human_skin_feet", ACTOR_PART_FEET_BASE, plain(SKIN, 5));
  write_picture(data_dir, "human_skin_hands", ACTOR_PART_HANDS_BASE, plain(SKIN, 6));

  // Trousers with a seam down the middle, ending above the ankles.
  write_picture(data_dir, "human_trousers", ACTOR_PART_TROUSERS, [](double u, double, int x, int y) {
    return shade(TROUSERS, grain(x, y, 7) + (std::fabs(u - 0.5) < 0.02 ? -30 : 0));
  });
  write_mask(data_dir, "human_trousers_mask", ACTOR_PART_TROUSERS, [](double, double v) { return v < 0.9; });
  // Boots up to mid-calf.
  write_picture(data_dir, "human_boots", ACTOR_PART_BOOTS, [](double, double v, int x, int y) {
    return shade(LEATHER, grain(x, y, 8) + (std::fabs(v - 0.5) < 0.03 ? 25 : 0));
  });
  write_mask(data_dir, "human_boots_mask", ACTOR_PART_BOOTS, [](double, double v) { return v > 0.35; });
  // A striped shirt open at the neck, with short sleeves.
  write_picture(data_dir, "human_shirt_torso", ACTOR_PART_TORSO, [](double, double v, int x, int y) {
    return shade(SHIRT, grain(x, y, 9) + (static_cast<int>(v * 12) % 2 ? 12 : -4));
  });
  write_mask(data_dir, "human_shirt_torso_mask", ACTOR_PART_TORSO, [](double u, double v) {
    return std::hypot(u - 0.5, v) > 0.18;
  });
  write_picture(data_dir, "human_shirt_arms", ACTOR_PART_ARMS, plain(SHIRT, 10));
  write_mask(data_dir, "human_shirt_arms_mask", ACTOR_PART_ARMS, [](double, double v) { return v < 0.45; });
  // Gloves cover the wrists only: the fingers stay bare.
  write_picture(data_dir, "human_gloves", ACTOR_PART_HANDS, plain(GLOVES, 11));
  write_mask(data_dir, "human_gloves_mask", ACTOR_PART_HANDS, [](double, double v) { return v < 0.3; });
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

  write_picture(data_dir, "human_hair", ACTOR_PART_HAIR, [](double u, double, int x, int y) {
    return shade(HAIR, grain(x, y, 13) + (static_cast<int>(u * 40) % 3 == 0 ? 14 : 0));
  });
  write_picture(data_dir, "human_eyes", ACTOR_PART_EYES, [](double u, double v, int, int) {
    const double d = std::hypot(u - 0.5, v - 0.5);
    return d < 0.18 ? rgba{20, 20, 30, 255} : d < 0.36 ? rgba{60, 110, 200, 255} : rgba{240, 240, 236, 255};
  });
  write_picture(data_dir, "human_sword", ACTOR_PART_WEAPON, [](double u, double v, int x, int y) {
    const bool blade = u > 0.3 && std::fabs(v - 0.5) < 0.08;
    return blade ? shade(STEEL, grain(x, y, 14)) : shade(LEATHER, grain(x, y, 15));
  });
  write_picture(data_dir, "human_shield", ACTOR_PART_SHIELD, [](double u, double v, int x, int y) {
    const double d = std::hypot(u - 0.5, v - 0.5);
    return d > 0.44 ? shade(IRON, grain(x, y, 16)) : shade(WOOD, grain(x, y, 17) + (static_cast<int>(u * 8) % 2 ? 8 : 0));
  });
  write_picture(data_dir, "human_helmet", ACTOR_PART_HELMET, plain(IRON, 18));
  write_picture(data_dir, "human_neck", ACTOR_PART_NECK, [](double, double v, int x, int y) {
    return shade(GOLD, grain(x, y, 19) + (static_cast<int>(v * 20) % 2 ? 20 : -20));
  });
  write_picture(data_dir, "human_cape", ACTOR_PART_CAPE, [](double u, double, int x, int y) {
    return shade(CAPE, grain(x, y, 20) + static_cast<int>(18 * std::sin(u * 18.0)));
  });
}

}  // namespace demo
