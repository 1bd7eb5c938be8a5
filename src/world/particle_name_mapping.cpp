// The particle-name mapping. A name is matched by its first letters after "./particles/" and
// by the letters that follow "fire_" (each kind of fire has its own scale) or "teleport_".
// Main thread only.
#include "world/particle_name_mapping.h"

#include <cstring>
#include <string_view>

#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"

namespace {

constexpr std::string_view PARTICLE_FOLDER = "./particles/";
// Levels of detail that every caller of a creation call passes.
constexpr int POOR_MAN_LEVEL = 6;
constexpr int FULL_LEVEL = 10;

// The fires: the three letters after "fire_" (the sixth to eighth of the name), the effect and
// its scale; a forest fire stands lower.
struct fire_mapping {
  const char* letters;
  bool lamp;
  float scale;
  float y_shift;  // world units
};
constexpr fire_mapping FIRES[] = {
    {"big", false, 1.5f, 0.0f}, {"for", false, 2.0f, -0.2f}, {"min", false, 0.4f, 0.0f},
    {"sma", false, 0.6f, 0.0f}, {"tor", true, 1.6f, 0.0f},
};
constexpr size_t FIRE_LETTERS_AT = 5;

bool map_fire(std::string_view name, float x, float y, float z) {
  if (name.size() < FIRE_LETTERS_AT + 3) return false;
  const std::string_view letters = name.substr(FIRE_LETTERS_AT, 3);
  const int level = poor_man ? POOR_MAN_LEVEL : FULL_LEVEL;
  for (const fire_mapping& fire : FIRES) {
    if (letters != fire.letters) continue;
    if (fire.lamp)
      ec_add_lamp_effect(level, x, y + fire.y_shift, z, 0.0f, 1.0f, fire.scale);
    else
      ec_add_campfire_effect(level, x, y + fire.y_shift, z, 0.0f, 1.0f, fire.scale);
    return true;
  }
  return false;
}

// The teleport flashes: "teleport_in" and "teleport_out" both become the self-magic flash;
// the letter after "teleport_" (the tenth of the name) tells them from the standing teleporter.
constexpr size_t TELEPORT_DIRECTION_AT = 9;

bool map_teleport(std::string_view name, float x, float y, float z) {
  if (name.size() <= TELEPORT_DIRECTION_AT) return false;
  const char direction = name[TELEPORT_DIRECTION_AT];
  if (direction != 'i' && direction != 'o') return false;
  ec_add_selfmagic_effect_kind8(poor_man ? POOR_MAN_LEVEL : FULL_LEVEL, x, y, z);
  return true;
}

}  // namespace

int map_particle_source_to_effect(const char* path, float x, float y, float z) {
  if (!use_eye_candy || !path) return 0;
  std::string_view name(path);
  if (name.substr(0, PARTICLE_FOLDER.size()) != PARTICLE_FOLDER) return 0;
  name.remove_prefix(PARTICLE_FOLDER.size());
  if (name.substr(0, 3) == "fir" && map_fire(name, x, y, z)) return MAPPED_PARTICLE_SOURCE;
  if (name.substr(0, 3) == "tel" && map_teleport(name, x, y, z)) return MAPPED_PARTICLE_SOURCE;
  return 0;
}
