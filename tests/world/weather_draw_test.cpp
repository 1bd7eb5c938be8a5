// The weather drawn under the test X server over the demo map of the bundle, with the demo
// data's "weather.xml" and textures: rain as blue-grey lines and snow as white quads in every
// quarter of the view where the clear frame had none, nothing while the weather is off, rain
// marked as sprites drawn as quads, and at night a frame lit by a lightning flash brighter
// than the frame before it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../render/scene_window_suite.h"
#include "../render/sky_test_support.h"
#include "actors/actors.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "net/dispatcher.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/scene.h"
#include "render/sky.h"
#include "ui/windows.h"
#include "world/map_loader.h"
#include "world/particles.h"
#include "world/precipitation.h"
#include "world/weather.h"
#include "world_test_support.h"

namespace {

constexpr int VIEW = 128;

std::vector<uint8_t> frame_pixels;  // bottom row first
int frames_drawn = 0;

void capture_frame() {
  frame_pixels = world_test::read_square_view(VIEW);
  ++frames_drawn;
}

int draw_with_weather(ui_window*) {
  scene_test::draw_scene_as_game_window(capture_frame, false);
  return 1;
}

class WeatherDrawing : public scene_test::SceneWindowSuite<VIEW, VIEW> {
 protected:
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    sky.save();
    MapFixture::SetUp();
    orvane_test::init_data_reading();
    use_data_dir(world_test::bundle_data_dir());
    cache_setup_top(16);
    init_texture_system();
    saved = {game_window, window_width, window_height, hud_x, hud_y, camera_view, camera_zoom_level,
             render_fog,  show_weather, camera_x,      camera_y};
    game_window = gl.window;
    window_width = window_height = VIEW;
    hud_x = hud_y = 0;
    // The scene's own fog, thin as the sky leaves it without definitions: 2D mode leaves GL's
    // dense default fog on, which would veil the drops.
    render_fog = 1;
    sky_fog_density = 0.01f;
    show_weather = 1;
    skybox_update_delay = 0;
    loop_time_ms = last_camera_time = 5000;
    first_person_view = follow_cam = extended_cam = isometric = 0;
    camera_view = {-50.0f, 0.0f, 45.0f};
    camera_zoom_level = new_zoom_level = 2.0f;
    camera_reset_request = 1;
    ASSERT_EQ(load_map_file("./maps/demo.ovm", nullptr), 1);
    // The map's particle systems (the well's sparkles) move from frame to frame: the weather is
    // compared against a scene that stands still.
    destroy_all_particles();
    your_actor_id = 1;
    const uint8_t you[] = {1, 0, 192, 0, 192, 0, 0, 0, 0, 0, 0, 18, 10, 0, 10, 0, 1, 'Y', 'o', 'u', 0};
    add_actor_from_server(you, sizeof(you));
    refresh_your_actor();
    // The drops take their tint from the light tables of the sky's definitions.
    load_skybox_definitions("./maps/demo.ovm");
    seed_weather_random(5);
    ASSERT_EQ(setup_weather_system(), 1) << "the demo data's weather.xml reads without a fault";
    clear_weather();
    last_weather_update = loop_time_ms;
    window = win_create("Weather", -1, 0, 0, 0, VIEW, VIEW, WF_ROOT_WINDOW);
    ASSERT_GE(window, 0);
    win_set_handler(window, WHK_DRAW, draw_with_weather);
    win_show(window);
    frames_drawn = 0;
  }
  void TearDown() override {
    if (!gl.context) return;
    clear_weather();
    setup_weather_system();
    win_free_all();
    destroy_all_actors();
    your_actor_id = -1;
    game_window = saved.window;
    window_width = saved.width;
    window_height = saved.height;
    hud_x = saved.hud_x;
    hud_y = saved.hud_y;
    camera_view = saved.view;
    camera_zoom_level = new_zoom_level = saved.zoom;
    render_fog = saved.fog;
    show_weather = saved.show;
    camera_x = saved.cx;
    camera_y = saved.cy;
    switch_off_point_lights();
    MapFixture::TearDown();
    free_texture_cache();
    cache_delete(cache_system);
    sky.restore();
  }
  // One frame of the main loop at the game minute, a frame's time after the last: the weather's
  // update, then the frame.
  void frame_at_minute(int minute, uint32_t after_ms = 20) {
    game_minute = static_cast<uint16_t>(minute);
    game_second = 0;
    apply_light_for_game_minute();
    loop_time_ms += after_ms;
    update_weather();
    render_one_frame();
    ASSERT_GT(frames_drawn, 0);
  }
  // Full weather of a kind over the whole map, reached within the next frame.
  static void let_fall(int kind) {
    set_weather_area_target(WEATHER_SERVER_AREA, kind, 0, -camera_x, -camera_y, 100000.0f, 1.0f);
  }
  using rgb = std::array<int, 3>;
  static rgb pixel(const std::vector<uint8_t>& frame, int x, int y) {
    const uint8_t* p = &frame[(static_cast<size_t>(y) * VIEW + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Per quarter of the view, the pixels that match in this frame and did not in the one before.
  template <typename Match>
  static std::array<int, 4> new_in_quarters(const std::vector<uint8_t>& before, Match match) {
    std::array<int, 4> n{};
    for (int y = 0; y < VIEW; ++y)
      for (int x = 0; x < VIEW; ++x) {
        const rgb now = pixel(frame_pixels, x, y), then = pixel(before, x, y);
        if (match(now, then)) ++n[(y >= VIEW / 2) * 2 + (x >= VIEW / 2)];
      }
    return n;
  }
  static long brightness(const std::vector<uint8_t>& frame) {
    long sum = 0;
    for (uint8_t v : frame) sum += v;
    return sum;
  }
  static void save_png(const std::string& name) {
    world_test::save_square_view(frame_pixels, VIEW, orvane_test::test_home() + "/" + name);
  }

  struct saved_state {
    SDL_Window* window;
    int width, height, hud_x, hud_y;
    camera_view_angles view;
    float zoom;
    int fog, show;
    float cx, cy;
  } saved{};
  sky_test::saved_sky_state sky;
  int window = -1;
};

// A pixel the weather made bluer against its red than it was (a blue-grey rain line over the
// warm paving of the square).
bool rain_line(const std::array<int, 3>& now, const std::array<int, 3>& then) {
  return (now[2] - now[0]) - (then[2] - then[0]) > 20;
}
// A pixel of the warm paving that the weather made much lighter without tinting it (a white
// snow flake). The square's well is left out: a grey rain line over its dark stone or its
// blue water is lighter and no bluer.
bool snow_flake(const std::array<int, 3>& now, const std::array<int, 3>& then) {
  return then[0] > then[2] && now[0] + now[1] + now[2] > then[0] + then[1] + then[2] + 60 &&
         now[2] - now[0] < then[2] - then[0] + 20;
}

TEST_F(WeatherDrawing, RainFallsAsLinesAndSnowAsQuadsAllOverTheView) {
  frame_at_minute(120);
  frame_at_minute(120);
  const std::vector<uint8_t> clear = frame_pixels;
  save_png("weather_clear.png");

  let_fall(WEATHER_KIND_RAIN);
  frame_at_minute(120);
  frame_at_minute(120);
  ASSERT_GT(precipitation_drop_count[WEATHER_KIND_RAIN], 1000);
  save_png("weather_rain.png");
  for (int n : new_in_quarters(clear, rain_line)) EXPECT_GT(n, 20) << "rain lines in every quarter";
  for (int n : new_in_quarters(clear, snow_flake)) EXPECT_EQ(n, 0) << "no flakes in rain";

  // With the option off, nothing falls on the screen though the drops go on.
  show_weather = 0;
  frame_at_minute(120);
  for (int n : new_in_quarters(clear, rain_line)) EXPECT_LE(n, 2);
  show_weather = 1;

  clear_weather();
  let_fall(WEATHER_KIND_SNOW);
  frame_at_minute(120);
  frame_at_minute(120);
  ASSERT_GT(precipitation_drop_count[WEATHER_KIND_SNOW], 1000);
  save_png("weather_snow.png");
  for (int n : new_in_quarters(clear, snow_flake)) EXPECT_GT(n, 20) << "snow quads in every quarter";
}

// The passes as written draw lines for kinds 1-9 and quads only for 2-9, so a rain marked as
// sprites would not be drawn at all: it gets its quads like any other kind.
TEST_F(WeatherDrawing, RainMarkedAsSpritesFallsAsQuads) {
  frame_at_minute(120);
  frame_at_minute(120);
  const std::vector<uint8_t> clear = frame_pixels;
  weather_definitions[WEATHER_KIND_RAIN] = weather_definitions[WEATHER_KIND_SNOW];
  let_fall(WEATHER_KIND_RAIN);
  frame_at_minute(120);
  frame_at_minute(120);
  save_png("weather_rain_sprites.png");
  for (int n : new_in_quarters(clear, snow_flake)) EXPECT_GT(n, 20) << "quads of rain in every quarter";
}

TEST_F(WeatherDrawing, ALightningFlashLightsTheNightScene) {
  frame_at_minute(300);
  frame_at_minute(300);
  ASSERT_FALSE(sun_is_up);
  const std::vector<uint8_t> night = frame_pixels;
  save_png("weather_night.png");
  // Not on the demo map's list here: any map outside the list takes lightning.
  current_map_index = -1;
  start_lightning(0, -camera_x + 3.0f, -camera_y + 3.0f);
  ASSERT_TRUE(lightning_active());
  frame_at_minute(300, 1);
  save_png("weather_flash.png");
  EXPECT_GT(brightness(frame_pixels), brightness(night) * 12 / 10) << "the flash lights the scene";
  // Once the flash is over, the night is as dark as before.
  frame_at_minute(300, 400);
  EXPECT_FALSE(lightning_active());
  frame_at_minute(300);
  EXPECT_LT(brightness(frame_pixels), brightness(night) * 11 / 10);
}

}  // namespace
