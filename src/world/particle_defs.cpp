// Particle definitions: the ".part" reader, the 500-slot cache and the entry that turns a file
// name at a place into an eye-candy effect or an older particle system, with its sound.
//
// The files are read as the C scanning conversions read them, line by line, but with "." as
// the decimal point whatever the process locale is (text_scan.h): switching the locale of the
// whole process for one reader would change how every other thread prints and reads numbers.
#include "world/particle_defs.h"

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/text_scan.h"
#include "engine/logging.h"
#include "io/ovpathwrapper.h"
#include "sound/sound.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"
#include "world/particle_name_mapping.h"
#include "world/particles.h"
#include "world/tile_map.h"

// The messages of this Part carry "particles" as their source file.
#define PARTICLE_ERROR(...) log_error("particles", __LINE__, __VA_ARGS__)

// Per run: filled as files are first asked for, emptied by free_particle_defs.
particle_definition* particle_definition_cache[MAX_PARTICLE_DEFS] = {};

namespace {

// Blend factors a file may name, and the pair drawing starts from, which replaces a bad one.
constexpr unsigned DEFAULT_BLEND_SOURCE = GL_SRC_ALPHA;
constexpr unsigned DEFAULT_BLEND_DESTINATION = GL_ONE;
// A start rectangle pulled towards the circle stops this far inside it.
constexpr double REPAIR_MARGIN = 0.1;

bool blend_factor_valid(unsigned factor) {
  return factor == GL_ZERO || factor == GL_ONE || (factor >= GL_SRC_COLOR && factor <= GL_SRC_ALPHA_SATURATE);
}

void log_localised(const char* format, const char* path, int a, int b, int n) {
  char first[16], second[16];
  snprintf(first, sizeof(first), "%d", a);
  snprintf(second, sizeof(second), "%d", b);
  const char* args[3] = {path, first, second};
  char message[256];
  format_localised(message, sizeof(message), format, args, n);
  PARTICLE_ERROR("%s", message);
}

bool scan3(byte_reader& r, float* v) { return scan_text(r, "%f,%f,%f\n", &v[0], &v[1], &v[2]) == 3; }
bool scan4(byte_reader& r, float* v) { return scan_text(r, "%f,%f,%f,%f\n", &v[0], &v[1], &v[2], &v[3]) == 4; }

// Lines 2 to 19, each read only after the one before it converted: the number of the first
// line that does not convert completely, or 0. The fields read up to there stay, as do the
// zeros after them.
int read_body(byte_reader& r, particle_definition* d) {
  if (scan_text(r, "%i\n", &d->kind) != 1) return 2;
  if (scan_text(r, "%x,%x\n", &d->blend_source, &d->blend_destination) != 2) return 3;
  if (scan_text(r, "%i\n", &d->particle_count) != 1) return 4;
  if (scan_text(r, "%i\n", &d->time_to_live) != 1) return 5;
  if (scan_text(r, "%i\n", &d->texture) != 1) return 6;
  if (scan_text(r, "%f\n", &d->size) != 1) return 7;
  if (scan_text(r, "%i\n", &d->random_mode) != 1) return 8;
  if (!scan3(r, d->position_min)) return 9;
  if (!scan3(r, d->position_max)) return 10;
  if (scan_text(r, "%f\n", &d->constraint) != 1) return 11;
  if (!scan3(r, d->velocity_min)) return 12;
  if (!scan3(r, d->velocity_max)) return 13;
  if (!scan4(r, d->colour_min)) return 14;
  if (!scan4(r, d->colour_max)) return 15;
  if (!scan3(r, d->acceleration_min)) return 16;
  if (!scan3(r, d->acceleration_max)) return 17;
  if (!scan4(r, d->colour_change_min)) return 18;
  if (!scan4(r, d->colour_change_max)) return 19;
  return 0;
}

// Lines 20 to 23, read while they convert: the light and the trailing value.
void read_tail(byte_reader& r, particle_definition* d) {
  if (scan_text(r, "%i\n", &d->light) != 1) return;
  if (!scan3(r, d->light_offset)) return;
  if (!scan3(r, d->light_colour)) return;
  scan_text(r, "%d\n", &d->trailing_value);
}

// Values that would index a table or reach GL are brought into their range; false for a kind
// no update rule exists for.
bool check_ranges(particle_definition* d, const char* path) {
  if (d->kind < 0 || d->kind >= PARTICLE_KIND_COUNT) {
    PARTICLE_ERROR("Particle file %s has the unknown kind %d", path, d->kind);
    return false;
  }
  if (d->particle_count > MAX_PARTICLES_PER_SYSTEM) {
    log_localised(overrun_str, path, d->particle_count, MAX_PARTICLES_PER_SYSTEM, 3);
    d->particle_count = MAX_PARTICLES_PER_SYSTEM;
  } else if (d->particle_count < 0) {
    PARTICLE_ERROR("Particle file %s defines %d particles; it makes none", path, d->particle_count);
    d->particle_count = 0;
  }
  if (d->texture < 0 || d->texture >= PARTICLE_TEXTURE_COUNT) {
    PARTICLE_ERROR("Particle file %s names texture %d, which is not one of 0 to %d; texture 0 is used", path,
                   d->texture, PARTICLE_TEXTURE_COUNT - 1);
    d->texture = 0;
  }
  if (!blend_factor_valid(d->blend_source) || !blend_factor_valid(d->blend_destination)) {
    PARTICLE_ERROR("Particle file %s names the blend factors %x,%x; %x,%x are used", path, d->blend_source,
                   d->blend_destination, DEFAULT_BLEND_SOURCE, DEFAULT_BLEND_DESTINATION);
    d->blend_source = DEFAULT_BLEND_SOURCE;
    d->blend_destination = DEFAULT_BLEND_DESTINATION;
  }
  return true;
}

}  // namespace

int repair_start_rectangle(particle_definition* def) {
  const double c = def->constraint;
  if (!(c > 0)) return 0;
  const double radius = std::sqrt(c);
  double x0 = def->position_min[0], x1 = def->position_max[0];
  double y0 = def->position_min[1], y1 = def->position_max[1];
  bool changed = false;
  auto pull_in = [&](double& low, double& high) {
    if (low > radius) {
      low = radius - REPAIR_MARGIN;
      changed = true;
    }
    if (high < -radius) {
      high = -radius + REPAIR_MARGIN;
      changed = true;
    }
  };
  pull_in(x0, x1);
  pull_in(y0, y1);
  // A rectangle that holds the axis in both directions always meets the circle; otherwise
  // each corner outside it is scaled towards the axis, with the values changed so far.
  if (x0 * x1 > 0 || y0 * y1 > 0) {
    double* corners[4][2] = {{&x0, &y0}, {&x0, &y1}, {&x1, &y1}, {&x1, &y0}};
    for (auto& corner : corners) {
      double& x = *corner[0];
      double& y = *corner[1];
      const double distance = x * x + y * y;
      if (distance > c) {
        const double factor = std::sqrt(c / distance) - REPAIR_MARGIN;
        x *= factor;
        y *= factor;
        changed = true;
      }
    }
  }
  def->position_min[0] = static_cast<float>(x0);
  def->position_max[0] = static_cast<float>(x1);
  def->position_min[1] = static_cast<float>(y0);
  def->position_max[1] = static_cast<float>(y1);
  return changed ? 1 : 0;
}

int read_particle_def_data(const char* data, size_t size, const char* path, particle_definition* def) {
  byte_reader r = make_byte_reader(data, data ? size : 0);
  def->trailing_value = -1;
  int version = 0;
  scan_text(r, "%i\n", &version);
  if (version != PARTICLE_FILE_VERSION) {
    log_localised(particles_version_str, path, version, PARTICLE_FILE_VERSION, 3);
    return 0;
  }
  strcpy_capped(def->file_name, path, sizeof(def->file_name));
  const int broken = read_body(r, def);
  if (broken)
    PARTICLE_ERROR("%s(): fscanf error file=[%s] line %d\n", "load_particle_def", path, broken);
  else
    read_tail(r, def);
  if (!check_ranges(def, path)) return 0;
  if (repair_start_rectangle(def)) log_localised(pos_str, path, 0, 0, 1);
  return 1;
}

int compare_particle_paths(const char* a, const char* b) {
  for (; *a; ++a, ++b) {
    if (!*b) return 1;
    const bool slash = *a == '/' || *a == '\\' || *b == '/' || *b == '\\';
    if (*a != *b && !slash) return 1;
  }
  return *b ? 1 : 0;
}

void free_particle_defs() {
  for (particle_definition*& def : particle_definition_cache) {
    free(def);
    def = nullptr;
  }
}

particle_definition* load_particle_def(const char* path) {
  if (!path) return nullptr;
  // A longer name would be cut into another one, and a cut name never matches its own file
  // again, so every request would fill a new slot.
  if (strlen(path) >= PARTICLE_DEF_NAME_SIZE) {
    PARTICLE_ERROR("Particle file name too long (%zu characters, at most %d): %.60s...", strlen(path),
                   PARTICLE_DEF_NAME_SIZE - 1, path);
    return nullptr;
  }
  char name[PARTICLE_PATH_SIZE];
  copy_path_lowercase(name, path, sizeof(name));
  int free_slot = -1;
  for (int i = 0; i < MAX_PARTICLE_DEFS; ++i) {
    particle_definition* def = particle_definition_cache[i];
    if (def && compare_particle_paths(def->file_name, name) == 0) return def;
    if (!def && free_slot < 0) free_slot = i;
  }
  if (free_slot < 0) return nullptr;

  FILE* file = fopen_data_file(name, "rb");
  if (!file) {
    PARTICLE_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, name, strerror(errno));
    return nullptr;
  }
  std::vector<char> data(PARTICLE_FILE_READ_LIMIT);
  const size_t size = fread(data.data(), 1, data.size(), file);
  fclose(file);
  auto* def = static_cast<particle_definition*>(calloc(1, sizeof(particle_definition)));
  if (!def) return nullptr;
  if (!read_particle_def_data(data.data(), size, name, def)) {
    free(def);
    return nullptr;
  }
  particle_definition_cache[free_slot] = def;
  return def;
}

namespace {

// The sound of the file at the cell whose centre the point is; unique: not when the same
// sound already plays near it.
void start_particle_sound(const char* path, float x, float y, bool unique) {
  if (disable_sound) return;
  const int sound = find_particle_sound(path);
  if (sound < 0) return;
  const int cell_x = cell_trunc((static_cast<double>(x) - 0.25) * 2);
  const int cell_y = cell_trunc((static_cast<double>(y) - 0.25) * 2);
  if (unique)
    play_sound_object_unique(sound, cell_x, cell_y);
  else
    play_sound_at(sound, cell_x, cell_y);
}

}  // namespace

int add_particle_sys(const char* path, int dynamic, float x, float y, float z) {
  if (!path) return -1;
  if (map_particle_source_to_effect(path, x, y, z) == MAPPED_PARTICLE_SOURCE) return MAPPED_PARTICLE_SOURCE;
  const particle_definition* def = load_particle_def(path);
  return def ? create_particle_sys(def, dynamic, x, y, z) : -1;
}

int add_particle_sys_with_sound(const char* path, int dynamic, float x, float y, float z) {
  if (path) start_particle_sound(path, x, y, false);
  return add_particle_sys(path, dynamic, x, y, z);
}

int add_map_particle_sys(const char* path, int dynamic, float x, float y, float z) {
  if (path) start_particle_sound(path, x, y, true);
  return add_particle_sys(path, dynamic, x, y, z);
}
