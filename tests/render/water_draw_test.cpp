// The water of the test map drawn under the test X server at noon: its strip has two
// reflecting tiles (west) and two plain ones (east), with the tree south of it. The camera
// stands north of the strip looking south over it. Pixels over the reflecting tiles carry the
// mirrored sky, and with far_reflection_plane above 0 the mirrored tree; the plain tiles carry
// neither. The same through the newer programs, the older ones and without programs; and
// which water the view shows, and no drawing without water tiles.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "../world/world_test_support.h"
#include "actors/actors.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "gfx/textures.h"
#include "gfx/two_d.h"
#include "hud/hud.h"
#include "net/dispatcher.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/sky.h"
#include "render/water.h"
#include "scene_window_suite.h"
#include "shader/shaders.h"
#include "sky_test_support.h"
#include "ui/windows.h"
#include "world/map_loader.h"

namespace {

constexpr int VIEW = 192;

std::vector<uint8_t> frame_pixels;  // bottom row first
int frames_drawn = 0;

void capture_frame() {
  frame_pixels = world_test::read_square_view(VIEW);
  ++frames_drawn;
}

int draw_with_water(ui_window*) {
  scene_test::draw_scene_as_game_window(capture_frame, true, true);
  return 1;
}

TEST(VisibleWater, KindFollowsTheViewsWaterRanges) {
  bbox_tree tree{};
  bbox_tree* saved = main_bbox_tree;
  main_bbox_tree = &tree;
  struct water_case {
    uint32_t plain, reflecting;
    int kind;
  } const cases[] = {{0, 0, 0}, {3, 0, 1}, {0, 2, 2}, {4, 1, 2}};
  for (const water_case& c : cases) {
    bbox_view& view = tree.views[BBOX_MAIN_VIEW];
    view.start[BBOX_WATER_TILE] = 10;
    view.stop[BBOX_WATER_TILE] = 10 + c.plain;
    view.start[BBOX_REFLECTING_WATER_TILE] = 10 + c.plain;
    view.stop[BBOX_REFLECTING_WATER_TILE] = 10 + c.plain + c.reflecting;
    EXPECT_EQ(classify_visible_water(), c.kind) << c.plain << " plain, " << c.reflecting << " reflecting";
  }
  main_bbox_tree = nullptr;
  EXPECT_EQ(classify_visible_water(), 0);
  main_bbox_tree = saved;
}

using rgb = std::array<int, 3>;

class WaterDrawing : public scene_test::SceneWindowSuite<VIEW, VIEW> {
 protected:
  // The game window asks for a stencil buffer, which the reflection without frame buffer uses.
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    scene_test::SceneWindowSuite<VIEW, VIEW>::SetUpTestSuite();
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    sky.save();
    MapFixture::SetUp();
    orvane_test::init_data_reading();
    use_data_dir(world_test::bundle_data_dir());
    cache_setup_top(16);
    init_texture_system();
    saved = {game_window,    window_width,         window_height,    hud_x,           hud_y,
             camera_view,    camera_zoom_level,    isometric,        render_fog,      clouds_shadows,
             use_frame_buffer, water_shader_quality, use_150_water_shader, show_reflection, far_reflection_plane};
    clouds_shadows = 0;
    game_window = gl.window;
    window_width = window_height = VIEW;
    hud_x = hud_y = 0;
    skybox_update_delay = 0;
    skybox_show_sky = 1;
    skybox_show_clouds = skybox_show_sun = skybox_show_moons = skybox_show_stars = 0;
    render_fog = 0;
    loop_time_ms = last_camera_time = 5000;
    first_person_view = follow_cam = 0;
    isometric = 0;
    extended_cam = 1;
    camera_view = {-70.0f, 0.0f, 180.0f};
    camera_zoom_level = new_zoom_level = 4.0f;
    camera_reset_request = 1;
    setup_shader_programs();
    ASSERT_EQ(max_water_shader_level(), 2);
    rebuild_reflection_target(VIEW, VIEW);
    ASSERT_EQ(reflection_target_complete, 1);
    ASSERT_EQ(load_map_file("./maps/testmap.ovm", nullptr), 1);
    your_actor_id = 1;
    // North of the strip on the stone tile, looking south over the water at the tree.
    const uint8_t you[] = {1, 0, 9, 0, 21, 0, 0, 0, 0, 0, 0, 18, 10, 0, 10, 0, 1, 'Y', 'o', 'u', 0};
    add_actor_from_server(you, sizeof(you));
    refresh_your_actor();
    setup_sky_resources();
    set_sky_mode(SKY_OUTDOOR);
    load_skybox_definitions("./maps/testmap.ovm");
    window = win_create("Water", -1, 0, 0, 0, VIEW, VIEW, WF_ROOT_WINDOW);
    ASSERT_GE(window, 0);
    win_set_handler(window, WHK_DRAW, draw_with_water);
    win_show(window);
    frames_drawn = 0;
  }
  void TearDown() override {
    if (!gl.context) return;
    win_free_all();
    destroy_all_actors();
    your_actor_id = -1;
    free_skybox();
    free_reflection_framebuffer();
    free_water_mesh();
    free_shaders();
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
    use_frame_buffer = saved.frame_buffer;
    water_shader_quality = saved.quality;
    use_150_water_shader = saved.newer;
    show_reflection = saved.reflection;
    far_reflection_plane = saved.far_reflection;
    extended_cam = 0;
    switch_off_point_lights();
    MapFixture::TearDown();
    free_texture_cache();
    cache_delete(cache_system);
    sky.restore();
  }
  void frame() {
    game_minute = 120;
    game_second = 0;
    apply_light_for_game_minute();
    loop_time_ms += 20;
    frames_drawn = 0;
    render_one_frame();
    ASSERT_GT(frames_drawn, 0);
  }
  static rgb pixel(int x, int y) {
    const uint8_t* p = &frame_pixels[(static_cast<size_t>(y) * VIEW + x) * 3];
    return {p[0], p[1], p[2]};
  }
  static void save_png(const std::string& name) {
    world_test::save_square_view(frame_pixels, VIEW, orvane_test::test_home() + "/" + name);
  }

  struct saved_state {
    SDL_Window* window;
    int width, height, hud_x, hud_y;
    camera_view_angles view;
    float zoom;
    int isometric, fog, clouds_shadows, frame_buffer, quality, newer, reflection;
    float far_reflection;
  } saved{};
  sky_test::saved_sky_state sky;
  int window = -1;
};

// Rows of the water strip in the view (counted from the bottom) and the columns over its two
// reflecting tiles and its two plain ones, a few pixels inside their edges.
constexpr int STRIP_LOW = 76, STRIP_HIGH = 89;
constexpr int PLAIN_LEFT = 5, PLAIN_RIGHT = 55;
constexpr int REFLECTING_LEFT = 88, REFLECTING_RIGHT = 185;

// Pixels of the region whose colour differs between two frames by more than 30 in a channel.
int changed_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int left, int right) {
  int n = 0;
  for (int y = STRIP_LOW; y <= STRIP_HIGH; ++y)
    for (int x = left; x <= right; ++x) {
      const size_t at = (static_cast<size_t>(y) * VIEW + x) * 3;
      for (int c = 0; c < 3; ++c)
        if (std::abs(a[at + c] - b[at + c]) > 30) {
          ++n;
          break;
        }
    }
  return n;
}

// The region's mean colour.
std::array<double, 3> mean_colour(const std::vector<uint8_t>& f, int left, int right) {
  std::array<double, 3> sum{};
  int n = 0;
  for (int y = STRIP_LOW; y <= STRIP_HIGH; ++y)
    for (int x = left; x <= right; ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += f[(static_cast<size_t>(y) * VIEW + x) * 3 + c];
  for (double& v : sum) v /= n;
  return sum;
}

struct water_path {
  const char* name;
  int newer;
  int quality;
  int broken_target;  // the reflection target reported incomplete
  int no_programs;    // every program failed (the quality option not yet lowered)
  int plain_gl;       // a driver without any of the extensions: no programs, no frame buffer
};

class WaterPaths : public WaterDrawing, public ::testing::WithParamInterface<water_path> {};

TEST_P(WaterPaths, ReflectingTilesMirrorTheSkyAndTheTree) {
  const water_path& path = GetParam();
  use_frame_buffer = 1;
  show_reflection = 1;
  water_shader_quality = path.quality;
  use_150_water_shader = path.newer;
  setup_water_vertex_array();
  if (path.broken_target) reflection_target_complete = 0;
  if (path.no_programs) free_shaders();
  const uint64_t extensions = gl_extension_set;
  if (path.plain_gl) gl_extension_set = 0;
  orvane_test::LogWatch log;

  far_reflection_plane = 100.0f;
  frame();  // the light of the minute settles in the first frame
  frame();
  save_png(std::string("water_") + path.name + ".png");
  const std::vector<uint8_t> mirrored_scene = frame_pixels;
  far_reflection_plane = 0.0f;
  frame();
  save_png(std::string("water_") + path.name + "_sky_only.png");
  const std::vector<uint8_t> mirrored_sky = frame_pixels;
  show_reflection = 0;
  frame();
  const std::vector<uint8_t> no_reflection = frame_pixels;
  gl_extension_set = extensions;

  const int reflecting_area = (STRIP_HIGH - STRIP_LOW + 1) * (REFLECTING_RIGHT - REFLECTING_LEFT + 1);
  // The tree shows in the reflecting tiles only, and only when the scene is mirrored.
  const int tree = changed_pixels(mirrored_scene, mirrored_sky, REFLECTING_LEFT, REFLECTING_RIGHT);
  EXPECT_GT(tree, reflecting_area / 50) << "the mirrored tree";
  EXPECT_LT(tree, reflecting_area / 2) << "around the tree the sky stays";
  EXPECT_EQ(changed_pixels(mirrored_scene, mirrored_sky, PLAIN_LEFT, PLAIN_RIGHT), 0);
  // The tree darkens the water it is mirrored in.
  const auto with_tree = mean_colour(mirrored_scene, REFLECTING_LEFT, REFLECTING_RIGHT);
  const auto sky_only = mean_colour(mirrored_sky, REFLECTING_LEFT, REFLECTING_RIGHT);
  EXPECT_LT(with_tree[2], sky_only[2] - 2.0);
  // The mirrored sky: a bright blue over the reflecting tiles, none over the plain ones.
  EXPECT_GT(sky_only[2], sky_only[0] + 60.0);
  EXPECT_GT(sky_only[2], 150.0);
  const auto plain = mean_colour(mirrored_sky, PLAIN_LEFT, PLAIN_RIGHT);
  EXPECT_LT(plain[2], sky_only[2] - 40.0) << "plain water does not mirror the sky";
  EXPECT_EQ(changed_pixels(mirrored_sky, no_reflection, PLAIN_LEFT, PLAIN_RIGHT), 0);
  EXPECT_FALSE(log.has("rror")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Paths, WaterPaths,
                         ::testing::Values(water_path{"newer_programs", 1, 2, 0, 0, 0},
                                           water_path{"older_programs", 0, 2, 0, 0, 0},
                                           water_path{"older_programs_without_noise", 0, 1, 0, 0, 0},
                                           water_path{"fixed_function", 0, 0, 0, 0, 0},
                                           // The stencil path rather than a black lake.
                                           water_path{"incomplete_frame_buffer", 1, 2, 1, 0, 0},
                                           // Fixed-function texturing over the target.
                                           water_path{"programs_missing", 1, 2, 0, 1, 0},
                                           water_path{"plain_gl", 1, 2, 0, 0, 1}),
                         [](const ::testing::TestParamInfo<water_path>& info) { return info.param.name; });

TEST_F(WaterDrawing, NothingIsDrawnWithoutWaterTiles) {
  use_frame_buffer = 1;
  water_shader_quality = 2;
  use_150_water_shader = 1;
  setup_water_vertex_array();
  // The fall-back map has no water at all.
  destroy_map();
  ASSERT_EQ(load_map_file("./maps/nomap.ovm", nullptr), 1);
  frame();
  ASSERT_EQ(classify_visible_water(), 0);
  EXPECT_EQ(water_tile_count, 0);
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::vector<uint8_t> before = world_test::read_square_view(VIEW);
  draw_water_surface();
  render_water_reflection();
  EXPECT_EQ(world_test::read_square_view(VIEW), before);
}

// The character-creation screen's water without a drawn sky: the target takes the four sky
// gradient colours of the time of day in its corners.
TEST_F(WaterDrawing, SkyGradientFillsTheTargetWithoutSky) {
  use_frame_buffer = 1;
  water_shader_quality = 2;
  show_reflection = 1;
  skybox_show_sky = 0;
  float saved_row[SKY_GRADIENT_TABLES][4];
  const int row = sky_gradient_index % SKY_GRADIENT_ROWS;
  const float corners[SKY_GRADIENT_TABLES][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  for (int t = 0; t < SKY_GRADIENT_TABLES; ++t) {
    memcpy(saved_row[t], sky_gradient_colours[t][row], sizeof(saved_row[t]));
    memcpy(sky_gradient_colours[t][row], corners[t], sizeof(corners[t]));
  }
  pop_2d_mode();
  fill_reflection_with_sky_gradient();
  push_2d_mode();
  std::vector<uint8_t> texels(static_cast<size_t>(reflection_width) * reflection_height * 4);
  glBindTexture(GL_TEXTURE_2D, reflection_texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  last_bound_texture = -1;
  for (int t = 0; t < SKY_GRADIENT_TABLES; ++t) memcpy(sky_gradient_colours[t][row], saved_row[t], sizeof(saved_row[t]));
  const auto texel = [&](int x, int y) {
    const uint8_t* p = &texels[(static_cast<size_t>(y) * reflection_width + x) * 4];
    return rgb{p[0], p[1], p[2]};
  };
  const int w = reflection_width - 2, h = reflection_height - 2;
  // Texture rows run upwards: the top left corner of the 2D quad is the last row.
  EXPECT_GT(texel(1, h)[0], 200) << "top left: the first table (red)";
  EXPECT_LT(texel(1, h)[1], 50);
  EXPECT_GT(texel(1, 1)[1], 200) << "bottom left: the second (green)";
  EXPECT_LT(texel(1, 1)[0], 50);
  EXPECT_GT(texel(w, 1)[2], 200) << "bottom right: the third (blue)";
  EXPECT_LT(texel(w, 1)[1], 50);
  const rgb white = texel(w, h);
  EXPECT_GT(std::min({white[0], white[1], white[2]}), 200) << "top right: the fourth (white)";
}

}  // namespace
