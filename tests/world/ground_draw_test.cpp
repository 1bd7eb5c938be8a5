// The generated test map's ground drawn from straight above on a real GL context under the
// test X server: every tile shows its texture's colour where the tile lies, water and the
// empty tile leave the background, with and without the vertex buffer.
#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/main_loop.h"
#include "core/misc.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"
#include "render/scene.h"
#include "render/scene_draw_support.h"
#include "world/map_loader.h"
#include "world/tile_map.h"
#include "world_test_support.h"

namespace {

constexpr int PIXELS_PER_TILE = 24;
constexpr int VIEW = 4 * PIXELS_PER_TILE;  // the 4 x 4 test map fills the view

using rgb = std::array<int, 3>;

class GroundDraw : public world_test::MapFixture {
 protected:
  static void SetUpTestSuite() { gl.open("ground", VIEW, VIEW); }
  static void TearDownTestSuite() {
    // The other world tests run without a GL context: they must not see its extensions.
    scene_test::release_scene_gl();
    gl.close();
  }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    MapFixture::SetUp();
    use_data_dir(world_test::bundle_data_dir());
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    saved_clouds_shadows = clouds_shadows;
    saved_vertex_buffers = use_vertex_buffers;
    clouds_shadows = 0;
  }
  void TearDown() override {
    if (!gl.context) return;
    clouds_shadows = saved_clouds_shadows;
    use_vertex_buffers = saved_vertex_buffers;
    MapFixture::TearDown();
    free_texture_cache();
    cache_delete(cache_system);
  }

  // Looks straight down on the map: one world unit is 8 pixels, the map's corner at (0, 0).
  static void draw_from_above() {
    glViewport(0, 0, VIEW, VIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 12, 0, 12, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    main_bbox_tree->current_view = BBOX_MAIN_VIEW;
    cull_bbox_tree_view(main_bbox_tree);
    render_ground_tiles();
    glDisable(GL_TEXTURE_2D);
    glFinish();
  }

  static std::vector<uint8_t> read_view() { return world_test::read_square_view(VIEW); }


  static gfx_test::hidden_gl_window gl;
  int saved_clouds_shadows = 0;
  int saved_vertex_buffers = 0;
};
gfx_test::hidden_gl_window GroundDraw::gl;

// Base colours of the generated ground textures, and the background.
const rgb GRASS = {72, 138, 50}, DIRT = {126, 88, 52}, STONE = {132, 132, 138}, SAND = {214, 192, 128},
          BACKGROUND = {255, 0, 255};

const rgb* nearest(const rgb& c) {
  static const rgb* palette[] = {&GRASS, &DIRT, &STONE, &SAND, &BACKGROUND};
  const rgb* best = nullptr;
  int best_distance = 1 << 30;
  for (const rgb* p : palette) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d += ((*p)[i] - c[i]) * ((*p)[i] - c[i]);
    if (d < best_distance) best_distance = d, best = p;
  }
  return best;
}

TEST_F(GroundDraw, TileColoursLieWhereTheirTilesAre) {
  ASSERT_EQ(load_map_file("./maps/testmap.ovm", nullptr), 1);
  // Tile rows from y = 0 (the bottom of the view) up: grass and dirt, twice; water; stone,
  // stone, sand and the empty tile.
  const rgb* expected[4][4] = {{&GRASS, &GRASS, &DIRT, &DIRT},
                               {&GRASS, &GRASS, &DIRT, &DIRT},
                               {&BACKGROUND, &BACKGROUND, &BACKGROUND, &BACKGROUND},
                               {&STONE, &STONE, &SAND, &BACKGROUND}};
  for (int buffers : {1, 0}) {
    SCOPED_TRACE(buffers ? "vertex buffer" : "client array");
    use_vertex_buffers = buffers;
    mark_bbox_tree_dirty(main_bbox_tree);
    draw_from_above();
    const std::vector<uint8_t> view = read_view();
    if (buffers) world_test::save_square_view(view, VIEW, orvane_test::test_home() + "/ground_from_above.png");
    // Five points in each tile: its centre and four points 8 pixels towards its corners.
    const int offsets[5][2] = {{0, 0}, {-8, -8}, {8, -8}, {-8, 8}, {8, 8}};
    for (int ty = 0; ty < 4; ++ty)
      for (int tx = 0; tx < 4; ++tx)
        for (const auto& o : offsets) {
          const int px = tx * PIXELS_PER_TILE + PIXELS_PER_TILE / 2 + o[0];
          const int py = ty * PIXELS_PER_TILE + PIXELS_PER_TILE / 2 + o[1];
          const uint8_t* p = &view[(py * VIEW + px) * 3];
          const rgb c = {p[0], p[1], p[2]};
          EXPECT_EQ(nearest(c), expected[ty][tx])
              << "tile " << tx << ", " << ty << " pixel " << px << ", " << py << ": " << c[0] << " " << c[1] << " "
              << c[2];
        }
  }
}

}  // namespace
