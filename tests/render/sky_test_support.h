// Shared by the sky tests: a scratch data folder that holds the definitions file a test
// writes, the texture table the definitions register their cloud textures in, and the sky's
// and the light's state put back after every test, so that the other render tests keep
// their plain daylight.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "net/dispatcher.h"
#include "render/lights.h"
#include "render/sky.h"
#include "support/test_support.h"

namespace sky_test {

// What the sky tests change of the module state, as it was before the test.
struct saved_sky_state {
  int mode = SKY_NONE;
  int minute = 0, second = 0, frozen = 0;
  uint16_t game_minute = 0, game_second = 0;
  float fog[4], fog_density, colour[4], ambient[4], diffuse[4];
  uint8_t gradient = 58;
  float sun[4], sun_direction[4];
  int sun_up = 0;
  int options[6];
  sky_definition_properties properties;
  uint32_t loop_time = 0;

  void save() {
    mode = sky_mode;
    minute = light_minute;
    second = light_second;
    frozen = light_time_frozen;
    game_minute = ::game_minute;
    game_second = ::game_second;
    std::memcpy(fog, sky_fog_colour, sizeof(fog));
    fog_density = sky_fog_density;
    std::memcpy(colour, sky_colour, sizeof(colour));
    std::memcpy(ambient, current_light_ambient, sizeof(ambient));
    std::memcpy(diffuse, current_light_diffuse, sizeof(diffuse));
    gradient = sky_gradient_index;
    std::memcpy(sun, sun_position, sizeof(sun));
    std::memcpy(sun_direction, ::sun_direction, sizeof(sun_direction));
    sun_up = sun_is_up;
    const int now[6] = {skybox_show_sky,   skybox_show_clouds, skybox_show_sun,
                        skybox_show_moons, skybox_show_stars,  skybox_update_delay};
    std::memcpy(options, now, sizeof(options));
    properties = sky_properties;
    loop_time = loop_time_ms;
  }
  void restore() const {
    sky_mode = mode;
    light_minute = minute;
    light_second = second;
    light_time_frozen = frozen;
    ::game_minute = game_minute;
    ::game_second = game_second;
    std::memcpy(sky_fog_colour, fog, sizeof(fog));
    sky_fog_density = fog_density;
    std::memcpy(sky_colour, colour, sizeof(colour));
    std::memcpy(current_light_ambient, ambient, sizeof(ambient));
    std::memcpy(current_light_diffuse, diffuse, sizeof(diffuse));
    sky_gradient_index = gradient;
    std::memcpy(sun_position, sun, sizeof(sun));
    std::memcpy(::sun_direction, sun_direction, sizeof(sun_direction));
    sun_is_up = sun_up;
    skybox_show_sky = options[0];
    skybox_show_clouds = options[1];
    skybox_show_sun = options[2];
    skybox_show_moons = options[3];
    skybox_show_stars = options[4];
    skybox_update_delay = options[5];
    sky_properties = properties;
    loop_time_ms = loop_time;
  }
};

// A scratch data folder with the texture table, and the sky state put back afterwards.
class SkyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved.save();
    orvane_test::init_data_reading();
    data = orvane_test::make_scratch_dir("sky") + "/";
    use_data_dir(data);
    cache_setup_top(16);
    init_texture_system();
  }
  void TearDown() override {
    free_skybox();
    free_texture_cache();
    cache_delete(cache_system);
    cache_system = nullptr;
    clear_zip_archives();
    use_data_dir("./");
    saved.restore();
  }
  static void use_data_dir(const std::string& dir) { strcpy_capped(data_dir, dir.c_str(), sizeof(data_dir)); }
  // Writes a data file of the scratch folder (its folders made).
  void put(const std::string& name, const std::string& content) {
    const std::string path = data + name;
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    orvane_test::write_file(path, content);
  }
  // The definitions file: a "skybox" root around the elements given.
  void put_definitions(const std::string& elements) {
    put(SKYBOX_DEFS_FILE, "<?xml version=\"1.0\"?>\n<skybox>\n" + elements + "\n</skybox>\n");
  }
  static const float* entry(int table, int minute) { return sky_colour_tables[table][minute]; }

  saved_sky_state saved;
  std::string data;
};

inline void expect_colour(const float* got, float r, float g, float b, float a, const std::string& what,
                          float tolerance = 1e-5f) {
  EXPECT_NEAR(got[0], r, tolerance) << what << " red";
  EXPECT_NEAR(got[1], g, tolerance) << what << " green";
  EXPECT_NEAR(got[2], b, tolerance) << what << " blue";
  EXPECT_NEAR(got[3], a, tolerance) << what << " alpha";
}

}  // namespace sky_test
