// The particle-name mapping. A name is matched by its first letters after "./particles/" and
// by letters at fixed places behind them, in the order of the table below; each kind of fire
// has its own scale. Main thread only.
#include "world/particle_name_mapping.h"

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
// Fountains start a little above their point and rise from this height on.
constexpr float FOUNTAIN_LIFT = 0.15f;
constexpr float FOUNTAIN_ELEVATION_FROM = 0.8f;
// The smoke's scale by the sixth character of the name; any other character gives the last.
constexpr size_t SMOKE_SIZE_AT = 5;
struct smoke_size {
  char mark;
  float scale;
};
constexpr smoke_size SMOKE_SIZES[] = {{'1', 0.3f}, {'2', 0.45f}, {'3', 1.6f}, {'_', 1.1f}};
constexpr float SMOKE_OTHER_SCALE = 0.5f;
// "teleport_out" and "teleport_in": the tenth character tells the flash from a teleporter.
constexpr size_t TELEPORT_WAY_AT = 9;
constexpr float CANDLE_SCALE = 0.7f;

bool letter_at(std::string_view name, size_t at, char letter) { return name.size() > at && name[at] == letter; }

bool map_fire(std::string_view name, int level, float x, float y, float z) {
  if (name.size() < FIRE_LETTERS_AT + 3) return false;
  const std::string_view letters = name.substr(FIRE_LETTERS_AT, 3);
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

float smoke_scale(std::string_view name) {
  if (name.size() > SMOKE_SIZE_AT)
    for (const smoke_size& size : SMOKE_SIZES)
      if (name[SMOKE_SIZE_AT] == size.mark) return size.scale;
  return SMOKE_OTHER_SCALE;
}

// The effect for the name behind the folder, in the order the names are tested; false when
// none takes it.
bool map_name(std::string_view name, float x, float y, float z) {
  const int level = poor_man ? POOR_MAN_LEVEL : FULL_LEVEL;
  const std::string_view start = name.substr(0, 3);
  if (start == "fou") {
    const float elevation = z >= FOUNTAIN_ELEVATION_FROM ? z - FOUNTAIN_ELEVATION_FROM : 0.0f;
    ec_add_fountain_effect(0, level, x, y, z + FOUNTAIN_LIFT, 0.0f, 1.0f, elevation, 1.0f);
    return true;
  }
  if (start == "smo" && use_fancy_smoke) {
    ec_add_smoke_effect(level, x, y, z, 0.0f, 1.0f, smoke_scale(name));
    return true;
  }
  if (start == "tel") {
    if (letter_at(name, TELEPORT_WAY_AT, 'o') || letter_at(name, TELEPORT_WAY_AT, 'i'))
      ec_add_selfmagic_effect_kind8(level, x, y, z);
    else
      ec_add_teleporter_effect(level, x, y, z, 0.0f, 1.0f, 1.0f);
    return true;
  }
  if (start == "fir") return map_fire(name, level, x, y, z);
  if (start == "can") {
    ec_add_candle_effect(level, x, y, z, 0.0f, 1.0f, CANDLE_SCALE);
    return true;
  }
  return false;
}

}  // namespace

int map_particle_source_to_effect(const char* path, float x, float y, float z) {
  if (!use_eye_candy || !path) return 0;
  std::string_view name(path);
  if (name.substr(0, PARTICLE_FOLDER.size()) != PARTICLE_FOLDER) return 0;
  name.remove_prefix(PARTICLE_FOLDER.size());
  return map_name(name, x, y, z) ? MAPPED_PARTICLE_SOURCE : 0;
}
