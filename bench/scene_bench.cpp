// Frames of the demo map as the player sees it after logging in: a 1024 x 768 window, the HUD
// strips taken from the 3D view, your actor on the crossing of the square with the houses,
// trees and lights around, the camera turning slowly so that every frame is culled again. Two
// views: the default isometric one, and the extended perspective camera looking out over
// the map (as far as the far plane) towards a house and trees; each by day and by night
// (four point lights bound). A third, level with the horizon, for the sky.
// Each frame goes through render_one_frame (clear, windows in 2D mode, swap) with a root
// window that draws the scene as the game window does, and ends with glFinish, so the wall
// time is the whole frame on Mesa's renderer. The sky frames look level with the horizon and
// draw the sky of the demo data's definitions with skybox_update_delay 0, so its colours are
// built every frame; each measures the plain frame of the same view in the same run as its
// baseline.
//
// The lake frames stand on the lake's shore with the demo options' water (frame buffers,
// reflection, water quality 2) and measure the same view without water as their baseline.
//
// The full frames stand on the lake's shore at noon with everything the demo options turn on:
// the sky, the reflecting lake, the shadow map of the casters and the colour-pick pass every
// fifth frame, drawn the game window's way through the shadowed scene; their baseline is the
// plain scene of the same view (ground, 2D objects, 3D objects and actors, no sky, water,
// shadows or picking) measured in the same run.
//
// Counters: frames_per_second (wall), main_thread_cpu_ms (CPU time of the drawing thread per
// frame; llvmpipe does its vertex work there and rasterises on its own threads),
// sky_frame_vs_plain (the sky frames only: wall time of a sky frame over a plain one),
// lake_frame_vs_plain (the lake frames: wall time with the water over without),
// full_frame_vs_plain and plain_frames_per_second (the full frames). Run with
// GALLIUM_NOOP=1 the driver drops every drawing command, so main_thread_cpu_ms is then the CPU
// time spent outside GL's drawing: the client's own work plus GL's thin entry points.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "../tests/render/scene_draw_support.h"
#include "actors/actors.h"
#include "config/string_utils.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "core/startup.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "hud/hud.h"
#include "actors/actor_drawing.h"
#include "gfx/two_d.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "net/dispatcher.h"
#include "ui/windows.h"
#include "world/map.h"
#include "world/map_loader.h"
#include "shader/shaders.h"
#include "world/o3d_models.h"
#include "render/selection.h"
#include "render/shadows.h"
#include "xml/xmlhelper.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr uint32_t FRAME_MS = 33;

void take_screenshot();

// Whether the frames draw the sky behind the scene, and the water in view.
bool frames_with_sky = false;
bool frames_with_water = false;

int draw_scene(ui_window*) {
  scene_test::draw_scene_as_game_window(take_screenshot, frames_with_sky, frames_with_water);
  return 1;
}

// The full frames: everything on, or the plain scene of the same view.
bool full_frame = true;
uint32_t full_frame_count = 0;

int draw_full_scene(ui_window*) {
  pop_2d_mode();
  glPushMatrix();
  advance_camera_state();
  set_scene_projection();
  place_camera_on_your_actor();
  store_scene_matrices();
  update_main_view_frustum();
  const int water = full_frame ? classify_visible_water() : 0;
  // The game window reads the pointer's block every fifth frame at most.
  read_mouse_now = full_frame && ++full_frame_count % 5 == 0;
  render_selection_buffer();
  apply_sun_light_colours();
  if (full_frame) {
    refresh_sky_colours();
    draw_lifted_sky_layer();
  }
  enable_scene_fog();
  if (full_frame) render_shadow_depth_map();
  if (water == 2) {
    prepare_reflection_target();
    render_water_reflection();
  }
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  if (full_frame) {
    draw_shadowed_scene(water);
  } else {
    render_ground_tiles();
    draw_visible_2d_objects();
    draw_opaque_3d_pass();
    draw_ground_3d_pass();
    draw_actors_and_banners(1, 0);
    draw_alpha_tested_3d_pass();
    draw_blended_3d_pass();
  }
  take_screenshot();
  glPopMatrix();
  push_2d_mode();
  return 1;
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window, the demo map with its models and textures, you on the square, the lights.
class demo_world {
 public:
  // You stand on the given height-map cell.
  explicit demo_world(int cell_x = 192, int cell_y = 192, int (*draw)(ui_window*) = draw_scene) : draw_with_(draw) {
    if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("scene", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) return;
    read_gl_extensions();
    init_localised_strings();
    strcpy_capped(data_dir, ORVANE_BENCH_DATA "/", sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    init_o3d_cache();
    main_bbox_tree = alloc_empty_bbox_tree();
    if (load_map_file("./maps/demo.ovm", nullptr) != 1) return;
    map_loaded = 1;

    fill_daylight_colour_tables();
    precompute_sun_positions();
    set_default_gl_material();
    configure_gl_light_slots();
    switch_off_point_lights();
    static const bool xml_bound = (register_xml_input_callbacks(), true);
    (void)xml_bound;
    setup_sky_resources();
    set_sky_mode(SKY_OUTDOOR);
    load_skybox_definitions("./maps/demo.ovm");

    game_window = window_;
    window_width = WIDTH;
    window_height = HEIGHT;
    your_actor_id = 1;
    // ADD_NEW_ACTOR: id 1 on the cell, heading 0, type 0, standing, kind 1.
    const uint8_t you[] = {1, 0, static_cast<uint8_t>(cell_x), static_cast<uint8_t>(cell_x >> 8),
                           static_cast<uint8_t>(cell_y), static_cast<uint8_t>(cell_y >> 8), 0, 0, 0, 0, 0, 18, 10, 0,
                           10, 0, 1, 'Y', 'o', 'u', 0};
    add_actor_from_server(you, sizeof(you));
    refresh_your_actor();
    scene_window_ = win_create("Scene", -1, 0, 0, 0, WIDTH, HEIGHT, WF_ROOT_WINDOW);
    win_set_handler(scene_window_, WHK_DRAW, draw_with_);
    win_show(scene_window_);
    ready_ = true;
  }
  ~demo_world() {
    if (context_) {
      free_reflection_framebuffer();
      free_shaders();
      free_skybox();
      win_free_all();
      destroy_all_actors();
      destroy_map();
      free_buffers();
      free_bbox_tree(main_bbox_tree);
      main_bbox_tree = nullptr;
      delete_o3d_cache();
      free_texture_cache();
      cache_delete(cache_system);
      game_window = nullptr;
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
  }
  bool ready() const { return ready_; }
  // The water as the demo options have it: the programs, the noise, and the reflection
  // target the size of the window.
  bool set_up_water() {
    setup_shader_programs();
    use_frame_buffer = 1;
    show_reflection = 1;
    water_shader_quality = max_water_shader_level();
    rebuild_reflection_target(WIDTH, HEIGHT);
    return water_shader_quality == 2 && reflection_target_complete;
  }

 private:
  int (*draw_with_)(ui_window*);
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int scene_window_ = -1;
  bool ready_ = false;
};

// With ORVANE_BENCH_SCREENSHOT set, the last warm-up frame goes to that PNG file, to see what
// is measured; it is read from the drawing buffer before the swap.
bool screenshot_wanted = false;

void take_screenshot() {
  const char* path = std::getenv("ORVANE_BENCH_SCREENSHOT");
  if (!screenshot_wanted || !path) return;
  screenshot_wanted = false;
  std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 24, SDL_PIXELFORMAT_RGB24);
  for (int y = 0; y < HEIGHT; ++y)
    memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &pixels[static_cast<size_t>(HEIGHT - 1 - y) * WIDTH * 3],
           WIDTH * 3);
  if (SDL_RWops* out = SDL_RWFromFile(path, "wb")) {
    write_png_rw(s, out);
    SDL_RWclose(out);
  }
  SDL_FreeSurface(s);
}

// The camera of the options: the default isometric view, or the extended perspective camera
// looking out over the map as far as the far plane, or level with the horizon along a road,
// the upper half of the view the sky's.
// The lake view: from its south-west shore over the water, the far shore and the sky mirrored.
enum view_kind { ISOMETRIC_VIEW = 0, FAR_VIEW = 1, HORIZON_VIEW = 2, LAKE_VIEW = 3 };

// One frame of the main loop, waited for.
double timed_frame(double* cpu) {
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = thread_cpu_seconds();
  loop_time_ms += FRAME_MS;
  render_one_frame();
  glFinish();
  *cpu += thread_cpu_seconds() - c0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Frames of the main loop at the given game minute, with or without the sky.
void run_frames(benchmark::State& state, int minute, view_kind view, bool with_sky = false) {
  const bool lake = view == LAKE_VIEW;
  demo_world world(lake ? 243 : 192, lake ? 243 : 192);
  if (!world.ready()) {
    state.SkipWithError("needs an X display with GL and the demo data");
    return;
  }
  if (lake && !world.set_up_water()) {
    state.SkipWithError("needs the water programs and a frame buffer");
    return;
  }
  frames_with_water = lake;
  game_minute = static_cast<uint16_t>(minute);
  game_second = 0;
  apply_light_for_game_minute();
  isometric = view == ISOMETRIC_VIEW;
  extended_cam = view != ISOMETRIC_VIEW;
  camera_zoom_level = new_zoom_level = 3.0f;
  camera_tilt = view == HORIZON_VIEW ? -90.0f : view == FAR_VIEW || lake ? -75.0f : -60.0f;
  // far: towards a house and trees; horizon: along the road out of the square; lake: over it
  camera_rotation = view == HORIZON_VIEW ? 90.0f : view == FAR_VIEW ? 225.0f : 45.0f;
  camera_reset_request = 1;
  camera_turn_state.rotation_speed = 0.01f;  // a third of a degree a frame, never slowing
  loop_time_ms = last_camera_time = 1000;
  frames_with_sky = with_sky;
  skybox_update_delay = with_sky ? 0 : 10;
  for (int i = 0; i < 5; ++i) {  // textures and buffers load in the first frames
    screenshot_wanted = i == 4;
    loop_time_ms += FRAME_MS;
    render_one_frame();
  }
  glFinish();

  double wall = 0, cpu = 0;
  for (auto _ : state) wall += timed_frame(&cpu);
  const double frames = static_cast<double>(state.iterations());
  if (with_sky && !lake) {
    // The baseline: as many plain frames of the same view, right after.
    frames_with_sky = false;
    double plain = 0, plain_cpu = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) plain += timed_frame(&plain_cpu);
    state.counters["sky_frame_vs_plain"] = wall / plain;
  }
  if (lake) {
    // The baseline: the same view with its sky but without the water and its reflection.
    frames_with_water = false;
    double plain = 0, plain_cpu = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) plain += timed_frame(&plain_cpu);
    state.counters["lake_frame_vs_plain"] = wall / plain;
    frames_with_sky = false;
  }
  state.counters["frames_per_second"] = frames / wall;
  state.counters["main_thread_cpu_ms"] = cpu * 1000.0 / frames;
  state.counters["point_lights_bound"] = bound_light_count;
  state.counters["items_in_view"] = main_bbox_tree->views[BBOX_MAIN_VIEW].count;
}

void BM_DemoFrameAtNoon(benchmark::State& state) { run_frames(state, 120, ISOMETRIC_VIEW); }
BENCHMARK(BM_DemoFrameAtNoon)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoFrameAtNight(benchmark::State& state) { run_frames(state, 300, ISOMETRIC_VIEW); }
BENCHMARK(BM_DemoFrameAtNight)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoFarViewAtNoon(benchmark::State& state) { run_frames(state, 120, FAR_VIEW); }
BENCHMARK(BM_DemoFarViewAtNoon)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoFarViewAtNight(benchmark::State& state) { run_frames(state, 300, FAR_VIEW); }
BENCHMARK(BM_DemoFarViewAtNight)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sky over the horizon, its colours built every frame: the clouds and the sun by day, the
// stars and the moons at night.
void BM_DemoHorizonWithSkyAtNoon(benchmark::State& state) { run_frames(state, 120, HORIZON_VIEW, true); }
BENCHMARK(BM_DemoHorizonWithSkyAtNoon)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoHorizonWithSkyAtNight(benchmark::State& state) { run_frames(state, 300, HORIZON_VIEW, true); }
BENCHMARK(BM_DemoHorizonWithSkyAtNight)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lake with the demo options: the mirrored sky and shore into the reflection target, then
// the water through the noise program with the reflection smoothed.
void BM_DemoLakeWithReflectionAtNoon(benchmark::State& state) { run_frames(state, 120, LAKE_VIEW, true); }
BENCHMARK(BM_DemoLakeWithReflectionAtNoon)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything the demo options turn on, against the plain scene of the same view: on the lake's
// shore at noon, the camera turning slowly.
void BM_DemoFullSceneAtNoon(benchmark::State& state) {
  demo_world world(243, 243, draw_full_scene);
  if (!world.ready() || !world.set_up_water()) {
    state.SkipWithError("needs an X display with GL, the demo data, the water programs and a frame buffer");
    return;
  }
  shadows_on = 1;
  use_shadow_mapping = 1;
  shadow_map_size_pixels = 1024;
  use_new_selection = 1;
  mouse_x = WIDTH / 2;
  mouse_y = HEIGHT / 2;
  game_minute = 120;
  game_second = 0;
  apply_light_for_game_minute();
  update_sun_projection();
  isometric = 0;
  extended_cam = 1;
  camera_zoom_level = new_zoom_level = 3.0f;
  camera_tilt = -75.0f;
  camera_rotation = 45.0f;
  camera_reset_request = 1;
  camera_turn_state.rotation_speed = 0.01f;
  loop_time_ms = last_camera_time = 1000;
  skybox_update_delay = 0;
  full_frame = true;
  for (int i = 0; i < 5; ++i) {
    screenshot_wanted = i == 4;
    loop_time_ms += FRAME_MS;
    render_one_frame();
  }
  glFinish();
  double wall = 0, cpu = 0;
  for (auto _ : state) wall += timed_frame(&cpu);
  const double frames = static_cast<double>(state.iterations());
  full_frame = false;
  double plain = 0, plain_cpu = 0;
  for (int64_t i = 0; i < state.iterations(); ++i) plain += timed_frame(&plain_cpu);
  full_frame = true;
  state.counters["frames_per_second"] = frames / wall;
  state.counters["plain_frames_per_second"] = frames / plain;
  state.counters["full_frame_vs_plain"] = wall / plain;
  state.counters["main_thread_cpu_ms"] = cpu * 1000.0 / frames;
  shadows_on = use_shadow_mapping = 0;
  release_shadow_fbo();
  read_mouse_now = 0;
  skybox_update_delay = 10;
}
BENCHMARK(BM_DemoFullSceneAtNoon)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
