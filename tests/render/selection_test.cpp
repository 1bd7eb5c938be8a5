// The colour picking: the colours that encode list entries and their decoding, the scores of
// the 5 x 5 block with ties to the lowest entry, and under the test X server a cube looked at
// from above picked by both methods: the newer one a frame after the frame that collected it,
// with its block clamped to the view at the window's edge.
#include "render/selection.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <vector>

#include "../world/world_test_support.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "render/bbox_tree.h"
#include "render/scene.h"
#include "world/objects.h"

namespace {

TEST(SelectionColours, EncodeTheEntryAndDecodeBack) {
  const struct {
    int entry;
    uint8_t rgba[4];
  } cases[] = {
      {0, {0, 0, 127, 255}},    {1, {0, 2, 127, 255}},       {127, {0, 254, 127, 255}},
      {128, {2, 0, 127, 255}},  {200, {2, 144, 127, 255}},   {16383, {254, 254, 127, 255}},
  };
  for (const auto& c : cases) {
    uint8_t rgba[4];
    selection_colour(c.entry, rgba);
    EXPECT_EQ((std::array<uint8_t, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}),
              (std::array<uint8_t, 4>{c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]}))
        << "entry " << c.entry;
    EXPECT_EQ(selection_entry_of_pixel(c.rgba), c.entry);
  }
}

TEST(SelectionColours, PixelsNoEntryWasDrawnWithNameNothing) {
  const uint8_t pixels[][4] = {
      {0, 0, 0, 0},        // the cleared background
      {2, 144, 126, 255},  // blue other than 127
      {2, 144, 128, 255},
      {3, 144, 127, 255},  // odd red or green: no entry's colour
      {2, 145, 127, 255},
  };
  for (const auto& p : pixels) EXPECT_EQ(selection_entry_of_pixel(p), -1) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
}

// A 5 x 5 block (bottom row first) with the given entries at block positions.
struct painted {
  int column, row, entry;
};
std::vector<uint8_t> block_of(std::initializer_list<painted> pixels) {
  std::vector<uint8_t> block(SELECTION_BLOCK * SELECTION_BLOCK * 4, 0);
  for (const painted& p : pixels) selection_colour(p.entry, &block[(p.row * SELECTION_BLOCK + p.column) * 4]);
  return block;
}

TEST(SelectionScores, TheBestCoveredEntryWinsAndTiesGoToTheLowest) {
  const selection_entry entries[] = {{10, 3}, {11, 3}, {12, 1}, {13, 5}};
  const struct {
    const char* what;
    std::vector<uint8_t> block;
    int best;
  } cases[] = {
      {"nothing drawn", block_of({}), -1},
      {"the centre pixel", block_of({{2, 2, 2}}), 2},
      {"only the four outer corners score nothing", block_of({{0, 0, 1}, {4, 0, 1}, {0, 4, 1}, {4, 4, 1}}), -1},
      // The left column scores 0 + 12 + 16 + 12 + 0 = 40 against the centre's 16.
      {"a covered edge over a lone centre",
       block_of({{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {2, 2, 0}}), 1},
      // A diagonal neighbour scores 15, a knight's step 12.
      {"the nearer of two", block_of({{1, 1, 1}, {3, 4, 0}}), 1},
      {"equal scores: the lower entry", block_of({{1, 2, 2}, {3, 2, 1}}), 1},
      {"equal scores the other way round", block_of({{1, 2, 1}, {3, 2, 2}}), 1},
      {"an entry beyond the list is no entry", block_of({{2, 2, 40}}), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(best_selection_entry(c.block.data(), entries, 4), c.best) << c.what;

  // An entry of a type that is neither actor nor object scores nothing, and says so.
  orvane_test::LogWatch log;
  const std::vector<uint8_t> text = block_of({{2, 2, 3}});
  EXPECT_EQ(best_selection_entry(text.data(), entries, 4), -1);
  EXPECT_EQ(log.count("Invalid selection type!"), 1u) << log.text();
}

constexpr int VIEW = 64;
const float ORIGIN[3] = {0, 0, 0};
const float WHITE[3] = {1, 1, 1};
constexpr int CUBE_ID = 9;

class SelectionPass : public world_test::MapFixture {
 protected:
  static void SetUpTestSuite() { gl.open("selection", VIEW, VIEW); }
  static void TearDownTestSuite() {
    gl_extension_set = 0;
    gl.close();
  }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    MapFixture::SetUp();
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    saved = {window_width, window_height, mouse_x, mouse_y, use_new_selection, clouds_shadows};
    window_width = window_height = VIEW;
    clouds_shadows = 0;
    use_new_selection = 1;
    ASSERT_EQ(add_3d_object_at_id(CUBE_ID, "./3dobjects/cube_plain.o3d", 0, 0, 1, ORIGIN, ORIGIN, WHITE), CUBE_ID);
  }
  void TearDown() override {
    if (!gl.context) return;
    window_width = saved[0];
    window_height = saved[1];
    mouse_x = saved[2];
    mouse_y = saved[3];
    use_new_selection = saved[4];
    clouds_shadows = saved[5];
    read_mouse_now = 0;
    // Two frames without reading forget what was collected.
    frame(0);
    frame(0);
    object_under_mouse = -1;
    MapFixture::TearDown();
    free_texture_cache();
    cache_delete(cache_system);
  }

  // One frame as the game window draws it: the selection pass with the camera placed, then
  // the objects, which report themselves, looking down on `span` units around the origin (the
  // cube covers the unit square around it).
  static void frame(int read_mouse, float span = 2.0f) {
    read_mouse_now = read_mouse;
    glViewport(0, 0, VIEW, VIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-span, span, -span, span, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    main_bbox_tree->current_view = BBOX_MAIN_VIEW;
    mark_bbox_tree_dirty(main_bbox_tree);
    cull_bbox_tree_view(main_bbox_tree);
    render_selection_buffer();
    // The ground's report, after the ground (the clear here).
    register_selectable_object(0, SELECTION_GROUND);
    draw_opaque_3d_pass();
    draw_ground_3d_pass();
    draw_alpha_tested_3d_pass();
    draw_blended_3d_pass();
    glFinish();
  }
  static void point_at(int x, int y) {
    mouse_x = x;
    mouse_y = y;
  }

  static gfx_test::hidden_gl_window gl;
  std::array<int, 6> saved{};
};
gfx_test::hidden_gl_window SelectionPass::gl;

TEST_F(SelectionPass, TheNewerMethodPicksTheCubeOneFrameAfterCollectingIt) {
  point_at(VIEW / 2, VIEW / 2);
  frame(1);
  ASSERT_EQ(selection_entry_count(), 1) << "the cube reported itself";
  EXPECT_EQ(object_under_mouse, -1) << "nothing yet: the collecting frame only collects";
  frame(0);
  EXPECT_EQ(object_under_mouse, CUBE_ID) << "the frame after picks";
  EXPECT_EQ(selection_kind, SEL_OBJECT);
  EXPECT_EQ(selection_entry_count(), 0) << "the list is emptied after the pick";
  frame(0);
  EXPECT_EQ(object_under_mouse, CUBE_ID) << "frames that collected nothing keep the result";

  // Beside the cube: the ground, nothing under the mouse.
  point_at(4, 4);
  frame(1);
  frame(0);
  EXPECT_EQ(object_under_mouse, -1);
  EXPECT_EQ(selection_kind, SEL_GROUND);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SelectionPass, TheBlockIsClampedToTheViewAtTheWindowsEdge) {
  const struct {
    int x, y;
    int picked;
  } cases[] = {
      {0, 0, CUBE_ID},             // the top left corner: a quarter of the block lies inside
      {VIEW - 1, VIEW, CUBE_ID},   // the bottom right corner
      {-3, VIEW / 2, -1},          // wholly left of the window
      {VIEW / 2, VIEW + 3, -1},    // wholly below it
  };
  for (const auto& c : cases) {
    point_at(c.x, c.y);
    // The cube fills the view.
    frame(1, 0.4f);
    frame(0, 0.4f);
    EXPECT_EQ(object_under_mouse, c.picked) << c.x << ", " << c.y;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.x << ", " << c.y;
  }
}

TEST_F(SelectionPass, TheOlderMethodTakesTheLastReportThatChangedThePixel) {
  use_new_selection = 0;
  point_at(VIEW / 2, VIEW / 2);
  frame(1);
  EXPECT_EQ(object_under_mouse, CUBE_ID) << "the cube changed the pixel under the mouse";
  EXPECT_EQ(selection_kind, SEL_OBJECT);
  EXPECT_EQ(selection_entry_count(), 0) << "nothing is collected";
  // The text over the scene changes nothing that was not changed already, and is never taken.
  EXPECT_EQ(register_selectable_object(0, SELECTION_TEXT), 0);
  EXPECT_EQ(object_under_mouse, CUBE_ID);
  // A frame that does not read keeps the result.
  frame(0);
  EXPECT_EQ(object_under_mouse, CUBE_ID);
  point_at(4, 4);
  frame(1);
  EXPECT_EQ(selection_kind, SEL_GROUND) << "beside the cube only the ground changed the pixel";
}

}  // namespace
