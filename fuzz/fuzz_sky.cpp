// The sky definitions "skybox/skybox_defs.xml" from arbitrary bytes, read through the confined
// include loader (the input holds the file and, after the separator line, "fuzz_include.xml"
// beside it: see fuzz_client_support.h), expanded over the day and turned into the colours of
// one moment on domes of the sky's own shape, all without GL. The first byte picks the map
// the "map" elements are matched against (or none, keeping the last) and the moment. Every
// table must come out either wholly keyed or wholly empty; nothing read may fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/cache.h"
#include "fuzz_client_support.h"
#include "gfx/textures.h"
#include "render/lights.h"
#include "render/sky_colours.h"
#include "render/sky_definitions.h"
#include "render/sky_geometry.h"

namespace {

const char* const MAP_PATHS[] = {"./maps/nomap.ovm", "./maps/demo.ovm", "./maps/newcharactermap.ovm", nullptr};

struct sky_shapes {
  sky_dome sky, clouds;
  cloud_dome_layers layers;
  sky_shapes() {
    build_sky_dome(&sky, 24, 12, 90, 500.0f, 80.0f, 3.5f, 1.0f);
    build_sky_dome(&clouds, 24, 12, 90, 500.0f, 80.0f, 2.0f, 1.0f);
    build_cloud_dome_layers(clouds, &layers);
  }
};

float glow_everywhere(float, float) { return 0.5f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sky_shapes* shapes = [] {
    fuzz_client::setup();
    cache_setup_top(16);
    init_texture_system();
    return new sky_shapes();
  }();
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  std::string file, include;
  fuzz_client::split_files(data + 1, size - 1, &file, &include);
  fuzz_client::put(fuzz_client::setup() + SKYBOX_DEFS_FILE, file);
  fuzz_client::put(fuzz_client::setup() + "skybox/fuzz_include.xml", include);

  set_sky_mode(SKY_OUTDOOR);
  load_skybox_definitions(MAP_PATHS[choice % 4]);
  for (int t = 0; t < SKY_TABLE_COUNT; ++t) {
    int keyed = 0;
    for (int m = 0; m < SKY_DAY_MINUTES; ++m) keyed += sky_colour_tables[t][m][3] >= 0.0f;
    if (keyed != 0 && keyed != SKY_DAY_MINUTES) abort();
  }
  if (light_minute < 0 || light_minute >= SKY_DAY_MINUTES) abort();

  outdoor_sky_inputs in{};
  in.minute = (choice * 7) % SKY_DAY_MINUTES;
  in.second = choice % 60;
  in.gradient_index = choice % 120;
  in.weather_density = (choice & 0x30) / 48.0f;
  in.weather_colour[0] = in.weather_colour[1] = in.weather_colour[2] = 0.5f;
  in.sun_position[0] = 1.0f;
  in.moon_directions[0][2] = 1.0f;
  in.moon_directions[1][1] = 1.0f;
  in.sun_shown = in.moons_shown = (choice & 0x40) != 0;
  in.flash_active = (choice & 0x80) != 0;
  in.glow_at = glow_everywhere;
  build_outdoor_sky_colours(in, &shapes->sky, &shapes->clouds, &shapes->layers);
  return 0;
}
