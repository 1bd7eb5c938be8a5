// The older particle systems and the 2D objects drawn on a real GL context under the test X
// server, read back by pixel regions: point sprites of the size the zoom and the definition
// give, quads of every fifth particle turned to the camera, light added onto what is there,
// nothing at all with particles_percentage 0, the GL state given back; a ground decal seen
// from above, a fence cut by its own alpha threshold and a plant that keeps facing the camera.
#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/misc.h"
#include "gfx/textures.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/scene.h"
#include "world/objects.h"
#include "world/particles.h"
#include "world_test_support.h"

namespace {

constexpr int VIEW = 96;
// Orthographic views 4 units wide: 24 pixels a unit, the origin in the middle.
constexpr float HALF_SPAN = 2.0f;
constexpr int PIXELS_PER_UNIT = VIEW / 4;

using rgb = std::array<int, 3>;
const rgb BLACK = {0, 0, 0};

// A picture of one colour, with alpha 0 in the left half when asked, as a PNG.
void write_picture(const std::string& path, const rgb& colour, bool clear_left_half) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = static_cast<uint8_t>(colour[0]);
      p[1] = static_cast<uint8_t>(colour[1]);
      p[2] = static_cast<uint8_t>(colour[2]);
      p[3] = clear_left_half && x < 8 ? 0 : 255;
    }
  SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(write_png_rw(s, out), 0);
  SDL_RWclose(out);
  SDL_FreeSurface(s);
}

class SceneDraw : public world_test::MapFixture {
 protected:
  static void SetUpTestSuite() { gl.open("particles", VIEW, VIEW); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    MapFixture::SetUp();
    cache_setup_top(16);
    init_texture_system();
    gfx_test::run("mkdir -p '" + data + "textures' '" + data + "2dtest'");
    write_picture(data + "textures/particle0.png", {255, 255, 255}, false);
    init_particles();
    saved = {particles_percentage, use_point_particles, clouds_shadows, use_shadow_mapping};
    saved_zoom = camera_zoom_level;
    saved_rotation = camera_rotation;
    particles_percentage = 100;
    clouds_shadows = use_shadow_mapping = 0;
    camera_zoom_level = 3.0f;
    camera_rotation = 0.0f;
  }
  void TearDown() override {
    if (!gl.context) return;
    end_particles();
    destroy_all_2d_objects();
    particles_percentage = saved[0];
    use_point_particles = saved[1];
    clouds_shadows = saved[2];
    use_shadow_mapping = saved[3];
    camera_zoom_level = saved_zoom;
    camera_rotation = saved_rotation;
    MapFixture::TearDown();
    free_texture_cache();
    cache_delete(cache_system);
  }

  // Clears to the colour and sets the view: from above (x right, y up) or from the side,
  // looking along +y (x right, z up) and turned about z by the camera's rotation as the scene
  // camera turns.
  static void begin_view(bool from_side, const rgb& background = BLACK) {
    glViewport(0, 0, VIEW, VIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-HALF_SPAN, HALF_SPAN, -HALF_SPAN, HALF_SPAN, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (from_side) {
      glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
      glRotatef(camera_rotation, 0.0f, 0.0f, 1.0f);
    }
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    main_bbox_tree->current_view = BBOX_MAIN_VIEW;
    mark_bbox_tree_dirty(main_bbox_tree);
    cull_bbox_tree_view(main_bbox_tree);
  }
  static std::vector<uint8_t> finish_view() {
    glFinish();
    return world_test::read_square_view(VIEW);
  }
  // The pixel at a world point of the view (x across, the other axis up).
  static rgb at(const std::vector<uint8_t>& view, float across, float up) {
    const int x = VIEW / 2 + static_cast<int>(std::floor(across * PIXELS_PER_UNIT));
    const int y = VIEW / 2 + static_cast<int>(std::floor(up * PIXELS_PER_UNIT));
    const uint8_t* p = &view[(static_cast<size_t>(y) * VIEW + x) * 3];
    return {p[0], p[1], p[2]};
  }
  static bool near(const rgb& a, const rgb& b) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 6) return false;
    return true;
  }
  static int count(const std::vector<uint8_t>& view, const std::function<bool(const rgb&)>& match) {
    int n = 0;
    for (size_t i = 0; i + 2 < view.size(); i += 3) n += match({view[i], view[i + 1], view[i + 2]});
    return n;
  }

  // One red particle system of `count` particles at the origin, every particle placed by hand.
  particle_system& red_system(int count, float size) {
    def = particle_definition{};
    def.kind = FIRE_PARTICLE_SYS;
    def.blend_source = GL_SRC_ALPHA;
    def.blend_destination = GL_ONE;
    def.particle_count = count;
    def.time_to_live = -1;
    def.size = size;
    def.colour_min[0] = def.colour_max[0] = 1.0f;
    def.colour_min[3] = def.colour_max[3] = 1.0f;
    const int slot = create_particle_sys(&def, 1, 0, 0, 0);
    EXPECT_GE(slot, 0);
    return *particle_systems[slot];
  }

  static gfx_test::hidden_gl_window gl;
  std::array<int, 4> saved{};
  float saved_zoom = 0, saved_rotation = 0;
  particle_definition def{};
};

gfx_test::hidden_gl_window SceneDraw::gl;

TEST_F(SceneDraw, PointSpritesTakeTheirSizeFromTheZoomAndTheDefinition) {
  use_point_particles = 1;
  particle_system& sys = red_system(1, 2.0f);
  sys.particles.x[0] = sys.particles.y[0] = sys.particles.z[0] = 0.0f;
  const struct {
    float zoom;
    int pixels;  // (5.5 - zoom, or 1.5 beyond 4) x size 2 x 4.4
  } cases[] = {{3.0f, 22}, {5.0f, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    camera_zoom_level = c.zoom;
    begin_view(false);
    display_particles();
    const std::vector<uint8_t> view = finish_view();
    const int red = count(view, [](const rgb& p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; });
    EXPECT_NEAR(red, c.pixels * c.pixels, c.pixels * 3) << "one square point of its size";
    EXPECT_TRUE(near(at(view, 0, 0), {255, 0, 0}));
    EXPECT_TRUE(near(at(view, 1.0f, 0), BLACK));
  }
}

TEST_F(SceneDraw, QuadsDrawEveryFifthParticleFacingTheCamera) {
  use_point_particles = 0;
  particle_system& sys = red_system(10, 4.0f);  // half-size 0.26: about 12 pixels across
  for (int i = 0; i < 10; ++i) {
    sys.particles.x[i] = -1.5f + 0.35f * i;
    sys.particles.y[i] = 0.0f;
    sys.particles.z[i] = 0.0f;
  }
  sys.particles.free[5] = 1;  // a free particle is not drawn
  sys.alive = 9;
  begin_view(true);
  display_particles();
  std::vector<uint8_t> view = finish_view();
  EXPECT_TRUE(near(at(view, -1.5f, 0), {255, 0, 0})) << "particle 0";
  EXPECT_TRUE(near(at(view, -1.5f + 0.35f, 0), BLACK)) << "particle 1 is skipped";
  EXPECT_TRUE(near(at(view, 0.25f, 0), BLACK)) << "particle 5 is free";
  sys.particles.free[5] = 0;
  // Turned a quarter, the camera still sees every quad face on.
  camera_rotation = 90.0f;
  for (int i = 0; i < 10; ++i) {
    sys.particles.x[i] = 0.0f;
    sys.particles.y[i] = 1.5f - 0.35f * i;  // now across the view, mirrored
  }
  begin_view(true);
  display_particles();
  view = finish_view();
  EXPECT_GT(count(view, [](const rgb& p) { return p[0] > 200; }), 2 * 100) << "particles 0 and 5, about 12 x 12 each";
}

TEST_F(SceneDraw, LightIsAddedOntoTheSceneAndTheStateGivenBack) {
  use_point_particles = 1;
  particle_system& sys = red_system(1, 2.0f);
  sys.particles.x[0] = sys.particles.y[0] = sys.particles.z[0] = 0.0f;
  sys.particles.a[0] = 0.5f;
  begin_view(false, {0, 200, 0});
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  display_particles();
  std::vector<uint8_t> view = finish_view();
  EXPECT_TRUE(near(at(view, 0, 0), {128, 200, 0})) << "half the red added to the green";
  GLboolean depth_writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  EXPECT_EQ(depth_writes, GL_TRUE);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glDisable(GL_DEPTH_TEST);

  particles_percentage = 0;
  begin_view(false);
  display_particles();
  view = finish_view();
  EXPECT_EQ(count(view, [](const rgb& p) { return p[0] > 40; }), 0) << "nothing with particles off";
}

TEST_F(SceneDraw, TheThreeKindsOf2DObjects) {
  write_picture(data + "2dtest/green.png", {0, 220, 0}, false);
  write_picture(data + "2dtest/blue.png", {0, 0, 220}, true);
  write_picture(data + "2dtest/red.png", {220, 0, 0}, false);
  const std::string sizes = "file_x_len: 16\nfile_y_len: 16\nu_start: 0\nu_end: 16\nv_start: 0\nv_end: 16\n";
  orvane_test::write_file(data + "2dtest/decal.2d", sizes + "texture: green.png\nx_size: 1\ny_size: 1\ntype: ground\n");
  orvane_test::write_file(data + "2dtest/fence.2d",
                          sizes + "texture: blue.png\nx_size: 1\ny_size: 1\nalpha_test: 0.4\ntype: fence\n");
  orvane_test::write_file(data + "2dtest/plant.2d", sizes + "texture: red.png\nx_size: 1\ny_size: 1\ntype: plant\n");

  // From above: the decal covers its square around (0, 0); the others stand edge on.
  ASSERT_EQ(add_2d_object(0, "./2dtest/decal.2d", 1, 0, 0, 0, 0, 0, 0), 0);
  begin_view(false);
  draw_visible_2d_objects();
  std::vector<uint8_t> view = finish_view();
  for (float x : {-0.4f, 0.0f, 0.4f})
    for (float y : {-0.4f, 0.0f, 0.4f}) EXPECT_TRUE(near(at(view, x, y), {0, 220, 0})) << x << ", " << y;
  EXPECT_TRUE(near(at(view, 0.6f, 0), BLACK));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << "the alpha test is off again";
  remove_2d_object(0);

  // From the side: the fence stands on its line at x -1 with its clear left half cut away;
  // the plant stands at x 1.
  ASSERT_EQ(add_2d_object(1, "./2dtest/fence.2d", 1, -1, 0, 0, 0, 0, 0), 1);
  ASSERT_EQ(add_2d_object(2, "./2dtest/plant.2d", 1, 1, 0, 0, 0, 0, 30), 2);
  begin_view(true);
  draw_visible_2d_objects();
  view = finish_view();
  EXPECT_TRUE(near(at(view, -0.75f, 0.5f), {0, 0, 220})) << "the fence's right half";
  EXPECT_TRUE(near(at(view, -1.25f, 0.5f), BLACK)) << "its left half is cut by its threshold";
  EXPECT_TRUE(near(at(view, -1.0f, -0.3f), BLACK)) << "it stands on the ground";
  for (float x : {0.6f, 1.0f, 1.4f}) EXPECT_TRUE(near(at(view, x, 0.5f), {220, 0, 0})) << "the plant at " << x;

  // The camera turns a quarter: the fence is seen edge on, the plant still face on.
  camera_rotation = 90.0f;
  begin_view(true);
  draw_visible_2d_objects();
  view = finish_view();
  EXPECT_EQ(count(view, [](const rgb& p) { return p[2] > 100; }), 0) << "no fence";
  EXPECT_GT(count(view, [](const rgb& p) { return p[0] > 200; }), PIXELS_PER_UNIT * PIXELS_PER_UNIT * 8 / 10)
      << "the whole plant";
}

}  // namespace
