// The sky drawn under the test X server behind the demo map of the bundle, with its generated
// definitions and textures, and the camera turned up to the horizon: a blue sky at noon, a
// dark one with star points at midnight, the red sky of the underworld; the clouds' drift
// between frames, a cloud layer without a texture left out without a word per frame, and
// nothing drawn before the sky's resources exist.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "../world/world_test_support.h"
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
#include "scene_window_suite.h"
#include "sky_test_support.h"
#include "ui/windows.h"
#include "world/map_loader.h"

namespace {

constexpr int VIEW = 192;

using rgb = std::array<int, 3>;

std::vector<uint8_t> frame_pixels;  // bottom row first
int frames_drawn = 0;

void capture_frame() {
  frame_pixels = world_test::read_square_view(VIEW);
  ++frames_drawn;
}

int draw_with_sky(ui_window*) {
  scene_test::draw_scene_as_game_window(capture_frame, true);
  return 1;
}

class SkyDrawing : public scene_test::SceneWindowSuite<VIEW, VIEW> {
 protected:
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    sky.save();
    MapFixture::SetUp();
    orvane_test::init_data_reading();
    use_data_dir(world_test::bundle_data_dir());
    cache_setup_top(16);
    init_texture_system();
    saved = {game_window, window_width,      window_height, hud_x,      hud_y,
             camera_view, camera_zoom_level, isometric,     render_fog, clouds_shadows};
    clouds_shadows = 0;
    game_window = gl.window;
    window_width = window_height = VIEW;
    hud_x = hud_y = 0;
    skybox_update_delay = 0;
    skybox_show_sky = skybox_show_clouds = skybox_show_sun = skybox_show_moons = skybox_show_stars = 1;
    render_fog = 1;
    loop_time_ms = last_camera_time = 5000;
    first_person_view = follow_cam = 0;
    isometric = 0;
    // The extended camera, looking out towards the horizon over the square of the demo map.
    extended_cam = 1;
    camera_view = {-90.0f, 0.0f, 90.0f};
    camera_zoom_level = new_zoom_level = 3.0f;
    camera_reset_request = 1;
    ASSERT_EQ(load_map_file("./maps/demo.ovm", nullptr), 1);
    your_actor_id = 1;
    const uint8_t you[] = {1, 0, 192, 0, 192, 0, 0, 0, 0, 0, 0, 18, 10, 0, 10, 0, 1, 'Y', 'o', 'u', 0};
    add_actor_from_server(you, sizeof(you));
    refresh_your_actor();
    setup_sky_resources();
    set_sky_mode(SKY_OUTDOOR);
    load_skybox_definitions("./maps/demo.ovm");
    window = win_create("Sky", -1, 0, 0, 0, VIEW, VIEW, WF_ROOT_WINDOW);
    ASSERT_GE(window, 0);
    win_set_handler(window, WHK_DRAW, draw_with_sky);
    win_show(window);
    frames_drawn = 0;
  }
  void TearDown() override {
    if (!gl.context) return;
    win_free_all();
    destroy_all_actors();
    your_actor_id = -1;
    free_skybox();
    game_window = saved.window;
    window_width = saved.width;
    window_height = saved.height;
    hud_x = saved.hud_x;
    hud_y = saved.hud_y;
    camera_view = saved.view;
    camera_zoom_level = new_zoom_level = saved.zoom;
    isometric = saved.isometric;
    render_fog = saved.fog;
    clouds_shadows = saved.clouds_shadows;
    extended_cam = 0;
    switch_off_point_lights();
    MapFixture::TearDown();
    free_texture_cache();
    cache_delete(cache_system);
    sky.restore();
  }
  // One frame of the main loop at the given game minute, a frame's time after the last.
  void frame_at_minute(int minute, uint32_t after_ms = 20) {
    game_minute = static_cast<uint16_t>(minute);
    game_second = 0;
    apply_light_for_game_minute();
    loop_time_ms += after_ms;
    render_one_frame();
    ASSERT_GT(frames_drawn, 0);
  }
  static rgb pixel(int x, int y) {
    const uint8_t* p = &frame_pixels[(static_cast<size_t>(y) * VIEW + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Pixels of the sky band near the top of the view (rows counted from the bottom) that match.
  template <typename Match>
  static int count_in_sky(Match match) {
    int n = 0;
    for (int y = VIEW * 3 / 4; y < VIEW; ++y)
      for (int x = 0; x < VIEW; ++x) {
        const rgb p = pixel(x, y);
        n += match(p[0], p[1], p[2]) ? 1 : 0;
      }
    return n;
  }
  // Star points in the upper half: a pixel clearly brighter than each of its four neighbours.
  static int star_points() {
    int n = 0;
    for (int y = VIEW / 2 + 1; y < VIEW - 1; ++y)
      for (int x = 1; x < VIEW - 1; ++x) {
        auto level = [](const rgb& p) { return p[0] + p[1] + p[2]; };
        const int here = level(pixel(x, y));
        if (here > 90 && here > level(pixel(x - 1, y)) + 40 && here > level(pixel(x + 1, y)) + 40 &&
            here > level(pixel(x, y - 1)) + 40 && here > level(pixel(x, y + 1)) + 40)
          ++n;
      }
    return n;
  }
  static void save_png(const std::string& name) {
    world_test::save_square_view(frame_pixels, VIEW, orvane_test::test_home() + "/" + name);
  }

  struct saved_state {
    SDL_Window* window;
    int width, height, hud_x, hud_y;
    camera_view_angles view;
    float zoom;
    int isometric, fog, clouds_shadows;
  } saved{};
  sky_test::saved_sky_state sky;
  int window = -1;
};

int sky_blue(int r, int g, int b) { return b > 120 && b > r + 30 && b >= g; }
int night_dark(int r, int g, int b) { return r + g + b < 90; }
int underworld_red(int r, int g, int b) { return r > 60 && r > g + 30 && r > b + 20; }

TEST_F(SkyDrawing, NoonIsBlueAndMidnightDarkWithStars) {
  frame_at_minute(120);
  save_png("sky_minute_120.png");
  const int band = VIEW * VIEW / 4;
  EXPECT_GT(count_in_sky(sky_blue), band * 8 / 10) << "a blue sky at noon";
  EXPECT_EQ(star_points(), 0) << "no stars by day";
  EXPECT_GT(sky_fog_colour[2], sky_fog_colour[0]) << "the fog takes the sky's colour";

  frame_at_minute(300);
  save_png("sky_minute_300.png");
  EXPECT_GT(count_in_sky(night_dark), band * 8 / 10) << "a dark sky at midnight";
  EXPECT_EQ(count_in_sky(sky_blue), 0);
  const int stars = star_points();
  EXPECT_GE(stars, 8) << "star points in the night sky";

  // Without the stars option, or without the definitions' stars, none.
  skybox_show_stars = 0;
  frame_at_minute(300);
  EXPECT_EQ(star_points(), 0);
  skybox_show_stars = 1;
  sky_properties.stars_shown = 0;
  frame_at_minute(300);
  EXPECT_EQ(star_points(), 0);
}

TEST_F(SkyDrawing, TheUnderworldHasARedSkyWithOrWithoutClouds) {
  set_sky_mode(SKY_UNDERWORLD);
  refresh_sky_colours();
  frame_at_minute(120);
  save_png("sky_underworld.png");
  const int band = VIEW * VIEW / 4;
  EXPECT_GT(count_in_sky(underworld_red), band / 2) << "red over the underworld";
  EXPECT_EQ(count_in_sky(sky_blue), 0);
  // Underground the definitions' cloud flag does not count; the option does. (No time passes
  // between these frames, so the clouds stand still.)
  frame_at_minute(120, 0);
  const std::vector<uint8_t> with_clouds = frame_pixels;
  sky_properties.clouds_shown = 0;
  frame_at_minute(120, 0);
  EXPECT_EQ(frame_pixels, with_clouds) << "the definitions do not hide the underworld's clouds";
  skybox_show_clouds = 0;
  frame_at_minute(120, 0);
  EXPECT_NE(frame_pixels, with_clouds) << "the option does";
}

TEST_F(SkyDrawing, CloudsDriftByTheTimeBetweenDraws) {
  frame_at_minute(120);
  const float first = cloud_dome.texture_coords[0];
  const float second = cloud_layers.second_texture_coords[0];
  frame_at_minute(120, 10000);  // ten seconds without a frame
  auto moved = [](float now, float before) {
    const double d = now - before;
    return d - std::floor(d + 0.5);  // within one texture period
  };
  EXPECT_NEAR(moved(cloud_dome.texture_coords[0], first), 0.02, 1e-4);
  EXPECT_NEAR(moved(cloud_layers.second_texture_coords[0], second), 0.04, 1e-4);
  EXPECT_NEAR(cloud_dome.texture_coords[2] - cloud_dome.texture_coords[0],
              cloud_layers.second_texture_coords[2] - cloud_layers.second_texture_coords[0], 1e-4)
      << "the whole set moves together";
  frame_at_minute(120, 40u * 24 * 3600 * 1000);  // forty days
  EXPECT_GT(cloud_dome.texture_coords[0], 0.0f);
  EXPECT_LE(cloud_dome.texture_coords[0], 2.0f);
}

TEST_F(SkyDrawing, ACloudLayerWithoutTextureIsLeftOutQuietly) {
  sky_properties.clouds_texture = TEXTURE_NONE;
  sky_properties.clouds_detail_texture = TEXTURE_NONE;
  orvane_test::LogWatch log;
  for (int i = 0; i < 5; ++i) frame_at_minute(120);
  EXPECT_FALSE(log.has("handle: ")) << log.text();
  EXPECT_GT(count_in_sky(sky_blue), 0);
}

TEST_F(SkyDrawing, TheSkyLeavesTheMatricesAndLightsAsItFoundThem) {
  frame_at_minute(300);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint modelview = 0, projection = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
  // At night the point lights are back on after the sky; the effect engine's slots stay as
  // they were, whatever the count of wanted lights says.
  glDisable(GL_LIGHT5);
  const int saved_count = enabled_point_light_count;
  enabled_point_light_count = 6;
  for (GLenum slot : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3}) glEnable(slot);
  draw_lifted_sky_layer();
  for (GLenum slot : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3}) EXPECT_TRUE(glIsEnabled(slot)) << slot;
  EXPECT_FALSE(glIsEnabled(GL_LIGHT5)) << "an effect's light is not the sky's to switch";
  enabled_point_light_count = saved_count;
  GLint after_modelview = 0, after_projection = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after_modelview);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &after_projection);
  EXPECT_EQ(after_modelview, modelview);
  EXPECT_EQ(after_projection, projection);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SkyDrawing, NothingIsDrawnOrRefreshedBeforeTheResourcesExist) {
  free_skybox();
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  sky_fog_colour[0] = 0.25f;
  refresh_sky_colours();
  draw_sky_layer();
  EXPECT_EQ(sky_fog_colour[0], 0.25f);
  const std::vector<uint8_t> pixels = world_test::read_square_view(VIEW);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    ASSERT_EQ(pixels[i], 0) << "nothing drawn";
    ASSERT_EQ(pixels[i + 1], 255);
  }
}

}  // namespace
