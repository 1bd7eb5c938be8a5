// 3D objects drawn on a real GL context under the test X server, looked at straight from
// above: the generated cube of every vertex layout covers exactly its square, with vertex
// buffers or client arrays, locked arrays and ranged draws or not; stripped models come back
// at their draw; hidden, self-lit and blended objects; the demo's own objects.
#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../tools/make_demo_data/o3d_writer.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"
#include "render/lights.h"
#include "render/scene.h"
#include "render/selection.h"
#include "world/objects.h"
#include "world/tile_map.h"
#include "world_test_support.h"

namespace {

constexpr int VIEW = 64;
// The view spans 4 x 4 units: 16 pixels a unit, the origin in the middle.
constexpr float HALF_SPAN = 2.0f;
const float ORIGIN[3] = {0, 0, 0};
const float WHITE[3] = {1, 1, 1};

using rgb = std::array<int, 3>;
const rgb BACKGROUND = {20, 20, 20};

class ObjectsDraw : public world_test::MapFixture {
 protected:
  static void SetUpTestSuite() { gl.open("objects", VIEW, VIEW); }
  static void TearDownTestSuite() {
    gl_extension_set = 0;
    gl.close();
  }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    MapFixture::SetUp();
    all_extensions = gl_extension_set;
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    saved = {clouds_shadows, use_shadow_mapping, use_vertex_buffers, use_draw_range_elements, sun_is_up};
    clouds_shadows = use_shadow_mapping = 0;
    use_vertex_buffers = 1;
    sun_is_up = 1;
  }
  void TearDown() override {
    if (!gl.context) return;
    clouds_shadows = saved[0];
    use_shadow_mapping = saved[1];
    use_vertex_buffers = saved[2];
    use_draw_range_elements = saved[3];
    sun_is_up = saved[4];
    read_mouse_now = 0;
    clear_selection_entries();
    gl_extension_set = all_extensions;
    MapFixture::TearDown();
    free_texture_cache();
    cache_delete(cache_system);
  }

  // Culls the main view and runs the four passes, looking down on the span around the origin.
  static void draw_from_above(float span = HALF_SPAN) {
    glViewport(0, 0, VIEW, VIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-span, span, -span, span, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(BACKGROUND[0] / 255.0f, BACKGROUND[1] / 255.0f, BACKGROUND[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    main_bbox_tree->current_view = BBOX_MAIN_VIEW;
    mark_bbox_tree_dirty(main_bbox_tree);
    cull_bbox_tree_view(main_bbox_tree);
    draw_opaque_3d_pass();
    draw_ground_3d_pass();
    draw_alpha_tested_3d_pass();
    draw_blended_3d_pass();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glFinish();
  }

  static std::vector<uint8_t> read_view() { return world_test::read_square_view(VIEW); }
  static rgb pixel(const std::vector<uint8_t>& view, int x, int y) {
    const uint8_t* p = &view[(y * VIEW + x) * 3];
    return {p[0], p[1], p[2]};
  }
  static bool near(const rgb& a, const rgb& b, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
  }
  // Every pixel inside the unit square around the origin (one pixel in from its edges) has the
  // colour, every pixel more than two pixels outside it is the background. The number of
  // pixels that are neither.
  static int square_faults(const std::vector<uint8_t>& view, const rgb& colour) {
    int faults = 0;
    const int low = VIEW / 2 - 8, high = VIEW / 2 + 8;  // the square covers [low, high)
    for (int y = 0; y < VIEW; ++y)
      for (int x = 0; x < VIEW; ++x) {
        const bool inside = x > low && x < high - 1 && y > low && y < high - 1;
        const bool outside = x < low - 2 || x > high + 1 || y < low - 2 || y > high + 1;
        const rgb c = pixel(view, x, y);
        if ((inside && !near(c, colour)) || (outside && !near(c, BACKGROUND))) ++faults;
      }
    return faults;
  }
  static void save_png(const std::vector<uint8_t>& pixels, const std::string& name) {
    world_test::save_square_view(pixels, VIEW, orvane_test::test_home() + "/" + name);
  }
  static rgb cube_colour(const demo::cube_layout& layout) {
    if (!layout.coloured)
      return {demo::CUBE_TEXTURE_RGB[0], demo::CUBE_TEXTURE_RGB[1], demo::CUBE_TEXTURE_RGB[2]};
    return {demo::CUBE_FACE_COLOURS[0][0], demo::CUBE_FACE_COLOURS[0][1], demo::CUBE_FACE_COLOURS[0][2]};
  }
  static void without(int flag) { gl_extension_set &= ~(1ull << flag); }

  static gfx_test::hidden_gl_window gl;
  uint64_t all_extensions = 0;
  std::array<int, 5> saved{};
};
gfx_test::hidden_gl_window ObjectsDraw::gl;

TEST_F(ObjectsDraw, EveryVertexLayoutCoversItsSquare) {
  struct {
    const char* what;
    int buffers;
    bool locked_arrays;
    int ranged;
    bool detail_unit;
  } modes[] = {
      {"vertex buffers, locked arrays, ranged draws", 1, true, 1, false},
      {"client arrays, plain draws", 0, false, 0, false},
      {"client arrays, locked, ranged, ground detail on unit 1", 0, true, 1, true},
      {"vertex buffers again, plain draws", 1, false, 0, false},
  };
  ground_detail_texture = register_texture("./3dobjects/cube_white.dds", TEXTURE_WORLD);
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.what);
    gl_extension_set = all_extensions;
    if (!mode.locked_arrays) without(ext_compiled_vertex_array);
    use_vertex_buffers = mode.buffers;
    use_draw_range_elements = mode.ranged;
    clouds_shadows = mode.detail_unit;
    for (const demo::cube_layout& layout : demo::CUBE_LAYOUTS) {
      SCOPED_TRACE(layout.file);
      const std::string name = std::string("./") + layout.file;
      ASSERT_EQ(add_3d_object_at_id(0, name.c_str(), 0, 0, 1, ORIGIN, ORIGIN, WHITE), 0);
      const o3d_model* model = object3d_table[0]->model;
      draw_from_above();
      // A model loaded under the other buffer use was read again for this one.
      EXPECT_EQ(model->vertex_buffer != 0, mode.buffers == 1);
      EXPECT_EQ(model->vertex_data != nullptr, mode.buffers == 0);
      const std::vector<uint8_t> view = read_view();
      EXPECT_EQ(square_faults(view, cube_colour(layout)), 0);
      if (mode.buffers && mode.locked_arrays) save_png(view, std::string(layout.file).substr(10) + ".png");
      remove_3d_object(0);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
  }
}

TEST_F(ObjectsDraw, AStrippedModelIsReadAgainAtItsDraw) {
  const rgb orange = {demo::CUBE_TEXTURE_RGB[0], demo::CUBE_TEXTURE_RGB[1], demo::CUBE_TEXTURE_RGB[2]};
  ASSERT_EQ(add_3d_object_at_id(0, "./3dobjects/cube_normals.o3d", 0, 0, 1, ORIGIN, ORIGIN, WHITE), 0);
  o3d_model* model = object3d_table[0]->model;
  strip_o3d_model(model);
  EXPECT_EQ(model->vertex_buffer, 0u);
  loop_time_ms = 5000;
  model->cache_entry->hits = 0;
  draw_from_above();
  EXPECT_NE(model->vertex_buffer, 0u);
  EXPECT_EQ(square_faults(read_view(), orange), 0);
  // The draw marks the model used and the object drawn.
  EXPECT_EQ(model->cache_entry->last_used, 5000u);
  EXPECT_GE(model->cache_entry->hits, 1);
  EXPECT_EQ(object3d_table[0]->last_drawn, 5000);

  // A model whose file went bad meanwhile is left out, and not read at every frame.
  strip_o3d_model(model);
  model->file_name[2] = 'X';
  gfx_test::LogWatch log;
  draw_from_above();
  draw_from_above();
  EXPECT_EQ(square_faults(read_view(), BACKGROUND), 0);
  EXPECT_EQ(log.count("Can't open file './Xdobjects/cube_normals.o3d'!"), 1u) << log.text();
  EXPECT_EQ(model->read_failed, 1);
  model->file_name[2] = '3';
}

TEST_F(ObjectsDraw, HiddenObjectsAreNeitherDrawnNorOfferedToThePicking) {
  const rgb orange = {demo::CUBE_TEXTURE_RGB[0], demo::CUBE_TEXTURE_RGB[1], demo::CUBE_TEXTURE_RGB[2]};
  ASSERT_EQ(add_3d_object_at_id(9, "./3dobjects/cube_plain.o3d", 0, 0, 1, ORIGIN, ORIGIN, WHITE), 9);
  read_mouse_now = 1;
  set_3d_objects_shown(0, nullptr, 0);
  draw_from_above();
  EXPECT_EQ(square_faults(read_view(), BACKGROUND), 0);
  EXPECT_EQ(selection_entry_count(), 0);
  set_3d_objects_shown(1, nullptr, 0);
  draw_from_above();
  EXPECT_EQ(square_faults(read_view(), orange), 0);
  ASSERT_EQ(selection_entry_count(), 1);
  EXPECT_EQ(selection_entries()[0].id, 9);
  EXPECT_EQ(selection_entries()[0].type, SELECTION_3D_OBJECT);
}

TEST_F(ObjectsDraw, SelfLitObjectsShowTheirColourWhileTheSunIsDown) {
  const float blue[3] = {0, 0, 1};
  ASSERT_EQ(add_3d_object_at_id(0, "./3dobjects/cube_normals.o3d", 1, 0, 1, ORIGIN, ORIGIN, blue), 0);
  sun_is_up = 0;
  draw_from_above();
  EXPECT_EQ(square_faults(read_view(), {0, 0, demo::CUBE_TEXTURE_RGB[2]}), 0);
  sun_is_up = 1;
  draw_from_above();
  EXPECT_EQ(square_faults(read_view(), {demo::CUBE_TEXTURE_RGB[0], demo::CUBE_TEXTURE_RGB[1], demo::CUBE_TEXTURE_RGB[2]}),
            0);
}

TEST_F(ObjectsDraw, BlendedObjectsAddTheirColourToWhatIsThere) {
  ASSERT_EQ(add_3d_object_at_id(0, "./3dobjects/cube_normals.o3d", 0, 1, 1, ORIGIN, ORIGIN, WHITE), 0);
  draw_from_above();
  const rgb sum = {std::min(255, BACKGROUND[0] + demo::CUBE_TEXTURE_RGB[0]),
                   std::min(255, BACKGROUND[1] + demo::CUBE_TEXTURE_RGB[1]),
                   std::min(255, BACKGROUND[2] + demo::CUBE_TEXTURE_RGB[2])};
  EXPECT_EQ(square_faults(read_view(), sum), 0);
}

// The picking pass draws an object's materials textured or not by their alpha test; the
// second material of the same model must get its texture coordinates back.
TEST_F(ObjectsDraw, EachMaterialDrawGetsTheArraysItsFlagsAskFor) {
  ASSERT_EQ(add_3d_object_at_id(0, "./3dobjects/house1.o3d", 0, 0, 1, ORIGIN, ORIGIN, WHITE), 0);
  draw_from_above(3.0f);  // sets up the view; then the two materials by hand
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  draw_3d_object_material(object3d_table[0], 0, 0, 0, 0);  // walls, untextured
  draw_3d_object_material(object3d_table[0], 1, 0, 1, 0);  // roof, textured
  end_3d_object_drawing();
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glFinish();
  // The roof's tiles and their joints: more than one colour under the roof.
  const std::vector<uint8_t> view = read_view();
  int joints = 0, tiles = 0;
  for (int y = 12; y < 52; ++y)
    for (int x = 12; x < 52; ++x) {
      const rgb c = pixel(view, x, y);
      ASSERT_FALSE(near(c, BACKGROUND)) << x << " " << y;
      (c[0] < 130 ? joints : tiles)++;
    }
  EXPECT_GT(joints, 40);
  EXPECT_GT(tiles, 400);
}

// The demo's house and tree seen from above, for their colours where the roof and the crown
// are: the house's roof is red tiles, the tree's crown green leaves.
TEST_F(ObjectsDraw, TheDemoHouseAndTreeShowTheirRoofAndCrown) {
  const float house_at[3] = {-3, 0, 0}, tree_at[3] = {3, 0, 0};
  ASSERT_EQ(add_3d_object_at_id(0, "./3dobjects/house1.o3d", 0, 0, 1, house_at, ORIGIN, WHITE), 0);
  ASSERT_EQ(add_3d_object_at_id(1, "./3dobjects/tree1.o3d", 0, 0, 1, tree_at, ORIGIN, WHITE), 1);
  draw_from_above(6.0f);
  const std::vector<uint8_t> view = read_view();
  save_png(view, "house_and_tree.png");
  // One unit is 64 / 12 pixels; the origin is the view's middle.
  auto at = [&](float x, float y) {
    return pixel(view, static_cast<int>(VIEW / 2 + x * VIEW / 12), static_cast<int>(VIEW / 2 + y * VIEW / 12));
  };
  for (float dy : {-1.5f, 0.0f, 1.5f})
    for (float dx : {-1.5f, 1.5f}) {
      const rgb roof = at(-3 + dx, dy);
      EXPECT_GT(roof[0], roof[1] + 40) << dx << " " << dy;
      EXPECT_GT(roof[0], roof[2] + 40) << dx << " " << dy;
      const rgb crown = at(3 + dx * 0.5f, dy * 0.5f);
      EXPECT_GT(crown[1], crown[0] + 30) << dx << " " << dy;
      EXPECT_GT(crown[1], crown[2] + 30) << dx << " " << dy;
    }
  EXPECT_TRUE(near(at(0, 0), BACKGROUND));
  EXPECT_TRUE(near(at(0, 5), BACKGROUND));
}

}  // namespace
