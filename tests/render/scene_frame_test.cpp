// The frame: the periodic tasks on a clock the test moves, the flag of a shown 3D root window,
// and under the test X server whole frames of the generated test map through render_one_frame,
// drawn by a root window that places the camera on your actor and lights the ground as the
// game window does, at several minutes of the game day.
#include "render/scene.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <vector>

#include "../world/world_test_support.h"
#include "scene_window_suite.h"
#include "actors/actors.h"
#include "chat/afk.h"
#include "config/options_window.h"
#include "chat/console_commands.h"
#include "config/options.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "items/inventory.h"
#include "login/newchar.h"
#include "net/connection.h"
#include "net/dispatcher.h"
#include "render/camera.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/sky.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/invasion.h"
#include "windows/spells.h"
#include "world/clusters.h"
#include "world/map_loader.h"
#include "world/tile_map.h"

namespace {

std::vector<int> task_calls;
template <int N>
void record_task() {
  task_calls.push_back(N);
}

TEST(PeriodicTasks, RunInTheirOrderOnceMoreThan500MsHavePassed) {
  void (*const expected[PERIODIC_TASK_COUNT])() = {
      ec_update_harvesting_effect, check_auto_save,          check_auto_away,
      tick_hud_timer,              request_next_buff_duration, poll_connection_test,
      expire_item_use_marks,       sync_frame_limit_with_window, mwin_run_pending_autoscale,
      rebuild_options_window_if_pending, tick_invasion_sequence};
  void (*saved[PERIODIC_TASK_COUNT])();
  for (int i = 0; i < PERIODIC_TASK_COUNT; ++i) {
    EXPECT_EQ(periodic_tasks[i], expected[i]) << "task " << i;
    saved[i] = periodic_tasks[i];
  }
  void (*const recorders[PERIODIC_TASK_COUNT])() = {record_task<0>, record_task<1>, record_task<2>, record_task<3>,
                                                    record_task<4>, record_task<5>, record_task<6>, record_task<7>,
                                                    record_task<8>, record_task<9>, record_task<10>};
  std::copy(recorders, recorders + PERIODIC_TASK_COUNT, periodic_tasks);
  task_calls.clear();
  reset_periodic_tasks();

  EXPECT_EQ(run_periodic_tasks_if_due(4294967000u), 0) << "the first frame only starts the count";
  EXPECT_EQ(run_periodic_tasks_if_due(4294967000u + 250), 0);
  EXPECT_EQ(run_periodic_tasks_if_due(4294967000u + 500), 0);
  EXPECT_TRUE(task_calls.empty());
  // 501 ms later, across the wrap of the 32-bit tick count.
  EXPECT_EQ(run_periodic_tasks_if_due(4294967000u + 501), 1);
  const std::vector<int> in_order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(task_calls, in_order);
  task_calls.clear();
  const uint32_t last = 4294967000u + 501;
  EXPECT_EQ(run_periodic_tasks_if_due(last + 500), 0);
  EXPECT_EQ(run_periodic_tasks_if_due(last + 501), 1);
  EXPECT_EQ(task_calls, in_order);

  std::copy(saved, saved + PERIODIC_TASK_COUNT, periodic_tasks);
  reset_periodic_tasks();
}

constexpr int VIEW = 128;

using rgb = std::array<int, 3>;

struct frame_capture {
  std::vector<uint8_t> pixels;  // bottom row first
  int frames = 0;
};
frame_capture capture;

// The frame's pixels, read back before the frame is swapped.
void capture_scene() {
  capture.pixels.assign(VIEW * VIEW * 3, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, VIEW, VIEW, GL_RGB, GL_UNSIGNED_BYTE, capture.pixels.data());
  ++capture.frames;
}

// The draw handler of a root window standing in for the game window.
int draw_scene(ui_window*) {
  scene_test::draw_scene_as_game_window(capture_scene);
  return 1;
}

class SceneFrame : public scene_test::SceneWindowSuite<VIEW, VIEW> {
 protected:
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    MapFixture::SetUp();
    use_data_dir(world_test::bundle_data_dir());
    cache_setup_top(16);
    init_texture_system();
    saved = {game_window, window_width, window_height, hud_x, hud_y, clouds_shadows, skybox_update_delay};
    game_window = gl.window;
    window_width = window_height = VIEW;
    hud_x = hud_y = 0;
    clouds_shadows = 0;
    skybox_update_delay = 0;
    loop_time_ms = last_camera_time = 5000;
    camera_reset_request = 1;
    // The plain camera behind you, whatever modes earlier tests of the program left.
    first_person_view = extended_cam = follow_cam = 0;
    camera_view = {-60.0f, 0.0f, 45.0f};
    camera_zoom_level = new_zoom_level = 3.0f;
    reset_periodic_tasks();
    ASSERT_EQ(load_map_file("./maps/testmap.ovm", nullptr), 1);
    // You stand on the grass at world (3, 3), the light of the map 5 units east.
    your_actor_id = 12;
    const uint8_t actor[] = {12, 0, 6, 0, 6, 0, 0, 0, 0, 0, 0, 18, 10, 0, 10, 0, 1, 'Y', 'o', 'u', 0};
    add_actor_from_server(actor, sizeof(actor));
    refresh_your_actor();
    scene_window = win_create("Scene", -1, 0, 0, 0, VIEW, VIEW, WF_ROOT_WINDOW);
    ASSERT_GE(scene_window, 0);
    win_set_handler(scene_window, WHK_DRAW, draw_scene);
    win_show(scene_window);
    capture = {};
  }
  void TearDown() override {
    if (!gl.context) return;
    win_free_all();
    destroy_all_actors();
    your_actor_id = -1;
    game_window = saved.window;
    window_width = saved.width;
    window_height = saved.height;
    hud_x = saved.hud_x;
    hud_y = saved.hud_y;
    clouds_shadows = saved.clouds_shadows;
    skybox_update_delay = saved.delay;
    game_minute = 0;
    game_second = 0;
    switch_off_point_lights();
    MapFixture::TearDown();
    free_texture_cache();
    cache_delete(cache_system);
  }
  // One frame of the main loop at the given game minute, 20 ms after the last.
  void frame_at_minute(int minute) {
    game_minute = static_cast<uint16_t>(minute);
    game_second = 0;
    apply_light_for_game_minute();
    loop_time_ms += 20;
    render_one_frame();
  }
  static rgb pixel(int x, int y) {
    const uint8_t* p = &capture.pixels[(static_cast<size_t>(y) * VIEW + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // The captured frame as a picture, for a look at what the test saw (kept with
  // ORVANE_KEEP_TEST_HOME).
  static void save_png(const std::string& name) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, VIEW, VIEW, 24, SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < VIEW; ++y)
      memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &capture.pixels[(VIEW - 1 - y) * VIEW * 3], VIEW * 3);
    SDL_RWops* out = SDL_RWFromFile((orvane_test::test_home() + "/" + name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(write_png_rw(s, out), 0);
    SDL_RWclose(out);
    SDL_FreeSurface(s);
  }
  // The mean colour of the 5 x 5 pixels around (x, y), rows counted from the bottom.
  static rgb patch(int x, int y) {
    rgb sum{};
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const rgb p = pixel(x + dx, y + dy);
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
      }
    for (int& c : sum) c /= 25;
    return sum;
  }
  static double mean_brightness() {
    double sum = 0;
    for (uint8_t v : capture.pixels) sum += v;
    return sum / static_cast<double>(capture.pixels.size());
  }

  struct saved_state {
    SDL_Window* window;
    int width, height, hud_x, hud_y, clouds_shadows, delay;
  } saved{};
  int scene_window = -1;
};

TEST_F(SceneFrame, TheGroundAroundYouIsLitByTheSunOfTheMinute) {
  frame_at_minute(30);  // the sun just over the horizon
  ASSERT_EQ(capture.frames, 1);
  // The middle of the view lies at your feet, behind the tree beside you; the grass between
  // you and the camera shows in the lower left.
  const rgb low_grass = patch(VIEW / 4, VIEW / 8);
  const double low = mean_brightness();
  save_png("scene_minute_30.png");
  EXPECT_EQ(sun_is_up, 1);
  EXPECT_EQ(bound_light_count, 0) << "no point light by day";

  frame_at_minute(120);  // high noon
  ASSERT_EQ(capture.frames, 2);
  const rgb noon_grass = patch(VIEW / 4, VIEW / 8);
  const double noon = mean_brightness();
  save_png("scene_minute_120.png");
  EXPECT_GT(noon, low * 1.3) << "the high sun lights the ground more than the low one";
  // You stand on grass: green over red and blue, brighter at noon.
  EXPECT_GT(noon_grass[1], noon_grass[0]);
  EXPECT_GT(noon_grass[1], noon_grass[2]);
  EXPECT_GT(noon_grass[1], low_grass[1] + 20);
  // The camera looks at you: the view's middle lies at your feet.
  EXPECT_NEAR(-camera_x, 3.25f, 1e-4);
  EXPECT_NEAR(-camera_y, 3.25f, 1e-4);
}

TEST_F(SceneFrame, AtNightTheMapsLightIsBound) {
  frame_at_minute(300);
  EXPECT_EQ(sun_is_up, 0);
  ASSERT_EQ(bound_light_count, 1);
  EXPECT_EQ(bound_light_indices[0], 0);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  const double with_light = mean_brightness();
  save_png("scene_minute_300.png");

  // Without it, night is darker.
  destroy_light(0);
  frame_at_minute(301);
  EXPECT_EQ(bound_light_count, 0);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_LT(mean_brightness(), with_light);
}

TEST_F(SceneFrame, ShownRootWindowsDecideAboutTheZoomAndThePeriodicTasks) {
  const int saved_game = game_root_window_id;
  game_root_window_id = scene_window;
  win_set_handler(scene_window, WHK_SHOWN, update_3d_root_shown);
  win_set_handler(scene_window, WHK_HIDE, update_3d_root_shown);
  win_hide(scene_window);
  EXPECT_EQ(scene_root_window_shown, 0);
  new_zoom_level = 2.0f;
  frame_at_minute(120);
  EXPECT_FLOAT_EQ(new_zoom_level, camera_zoom_level) << "no 3D view takes a zoom over";
  win_show(scene_window);
  EXPECT_EQ(scene_root_window_shown, 1);

  // The frames' periodic tasks follow the main-loop clock.
  void (*saved_task)() = periodic_tasks[0];
  task_calls.clear();
  periodic_tasks[0] = record_task<0>;
  reset_periodic_tasks();
  frame_at_minute(120);  // the first frame since the reset starts the count
  loop_time_ms += 480;
  frame_at_minute(120);  // 500 ms after it
  EXPECT_TRUE(task_calls.empty());
  frame_at_minute(120);  // 520 ms
  EXPECT_EQ(task_calls.size(), 1u);
  periodic_tasks[0] = saved_task;
  game_root_window_id = saved_game;
}

}  // namespace
