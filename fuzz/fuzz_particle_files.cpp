// The older particle systems' ".part" files and the 2D objects' ".2d" files from arbitrary
// bytes. The first byte picks the file: even a ".part" file, read by its reader and, when it
// is kept, made into a system that runs a few steps; odd a ".2d" file, placed on the map
// through the definition cache. Any bytes must be read without a fault, and whatever is made
// of them must have a finite culling box; every run starts from empty tables and leaves them
// empty.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_client_support.h"
#include "world/objects.h"
#include "world/particles.h"

namespace {

constexpr int STEPS = 3;

void require_finite(const float box[6]) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(box[i])) abort();
}

void part_file(const uint8_t* data, size_t size) {
  particle_definition def{};
  if (!read_particle_def_data(reinterpret_cast<const char*>(data), size, "./particles/fuzz.part", &def)) return;
  if (def.particle_count < 0 || def.particle_count > MAX_PARTICLES_PER_SYSTEM) abort();
  if (def.kind < 0 || def.kind >= PARTICLE_KIND_COUNT || def.texture < 0 || def.texture >= PARTICLE_TEXTURE_COUNT)
    abort();
  float box[6];
  particle_system_bbox(&def, 10.0f, 10.0f, 0.0f, box);
  require_finite(box);
  if (create_particle_sys(&def, 1, 10.0f, 10.0f, 0.0f) < 0) abort();
  for (int step = 0; step < STEPS; ++step) update_particles();
  for (const particle_system* sys : particle_systems)
    if (sys && (sys->alive < 0 || sys->alive > def.particle_count)) abort();
  destroy_all_particles();
}

void object2d_file(const uint8_t* data, size_t size) {
  fuzz_client::put(fuzz_client::setup() + "2dobjects/fuzz.2d", data, size);
  const int id = add_2d_object(0, "./2dobjects/fuzz.2d", 1, 10.0f, 10.0f, 0.0f, 30.0f, 0.0f, 45.0f);
  float box[6];
  if (id >= 0) {
    if (!get_2d_object_bbox(id, box)) abort();
    require_finite(box);
  }
  destroy_all_2d_objects();
  destroy_all_2d_object_defs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_client::setup();
    seed_particle_random(1);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  if (data[0] % 2 == 0)
    part_file(data + 1, size - 1);
  else
    object2d_file(data + 1, size - 1);
  return 0;
}
