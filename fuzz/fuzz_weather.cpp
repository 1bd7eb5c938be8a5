// The weather definitions "./weather.xml" from arbitrary bytes, read through the confined
// include loader (the input holds the file and, after the separator line, "fuzz_include.xml"
// beside it: see fuzz_client_support.h), then a few frames of weather with what was read: the
// first byte picks the areas' kinds, intensities and fades and the camera's moves, so bad
// densities, speeds and wind effects reach the drops. Every drop count must stay within
// 0-10000 and every weight within 0-1; nothing read may fault.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/cache.h"
#include "core/main_loop.h"
#include "fuzz_client_support.h"
#include "gfx/textures.h"
#include "render/camera.h"
#include "world/precipitation.h"
#include "world/weather.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_client::setup();
    cache_setup_top(16);
    init_texture_system();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  std::string file, include;
  fuzz_client::split_files(data + 1, size - 1, &file, &include);
  fuzz_client::put(fuzz_client::setup() + "weather.xml", file);
  fuzz_client::put(fuzz_client::setup() + "fuzz_include.xml", include);

  seed_weather_random(choice);
  setup_weather_system();
  clear_weather();
  loop_time_ms = 1000;
  last_weather_update = loop_time_ms;
  const int first_kind = choice % WEATHER_KINDS;
  set_weather_area_target(0, first_kind, choice % 3, 0.0f, 0.0f, 100000.0f, (choice & 0x10) ? 1.0f : 0.1f);
  set_weather_area_target(1, (first_kind + 1 + (choice >> 5)) % WEATHER_KINDS, 0, 10.0f, 0.0f, 100.0f, 1.0f);
  for (int f = 0; f < 6; ++f) {
    loop_time_ms += 16 + (choice & 0x0F) * 100;
    camera_x = -static_cast<float>(f * (choice & 0x07) * 7);
    if (f == 3) start_lightning(choice % 5, 40.0f, -30.0f);
    update_weather();
    update_weather_sounds();
    for (int k = 0; k < WEATHER_KINDS; ++k) {
      if (precipitation_drop_count[k] < 0 || precipitation_drop_count[k] > MAX_DROPS_PER_KIND) abort();
      if (!(weather_weights[k] >= 0.0f && weather_weights[k] <= 1.0f + 1e-5f)) abort();
    }
    (void)lightning_glow_at(40.0f, -30.0f);
  }
  clear_weather();
  camera_x = 0.0f;
  return 0;
}
