// Tile highlight markers: which slot a marker takes, and the arrow heads as drawn from above
// on a real GL context under the test X server, fading out with the main loop's clock.
#include "world/highlight.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/main_loop.h"
#include "gfx/gfx_test_support.h"

namespace {

void clear_markers() {
  for (tile_highlight& h : tile_highlights) h = tile_highlight{};
}
int active_markers() {
  int n = 0;
  for (const tile_highlight& h : tile_highlights) n += h.active;
  return n;
}

TEST(TileHighlights, ASecondClickRestartsItsMarkerAndAnEleventhIsNotShown) {
  clear_markers();
  mark_tile_highlight(5, 6, 1);
  tile_highlights[0].time_left = 100;
  mark_tile_highlight(5, 6, 3);
  EXPECT_EQ(active_markers(), 1) << "the same cell keeps its slot";
  EXPECT_EQ(tile_highlights[0].time_left, TILE_HIGHLIGHT_MS);
  EXPECT_EQ(tile_highlights[0].type, 3);
  // Cells compare as the slots keep them, in 16 bits.
  mark_tile_highlight(5 + 65536, 6, 2);
  EXPECT_EQ(active_markers(), 1);
  for (int i = 1; i < TILE_HIGHLIGHT_SLOTS; ++i) mark_tile_highlight(10 + i, 6, 4);
  EXPECT_EQ(active_markers(), TILE_HIGHLIGHT_SLOTS);
  mark_tile_highlight(40, 40, 5);
  for (const tile_highlight& h : tile_highlights) EXPECT_FALSE(h.x == 40 && h.y == 40) << "an eleventh marker";
  // A faded slot is free again.
  tile_highlights[3].active = 0;
  mark_tile_highlight(40, 40, 5);
  EXPECT_EQ(tile_highlights[3].x, 40);
  clear_markers();
}

constexpr int VIEW = 100;

class TileHighlightDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl.open("highlight", VIEW, VIEW); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    clear_markers();
  }
  void TearDown() override { clear_markers(); }

  // Two world units round the centre of cell (8, 8), 50 pixels a unit, seen from above; no
  // map, so the ground is at 0. Returns the pixels, bottom row first.
  static std::vector<uint8_t> draw(uint32_t now) {
    glViewport(0, 0, VIEW, VIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(3.25, 5.25, 3.25, 5.25, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    previous_loop_time_ms = loop_time_ms;
    loop_time_ms = now;
    render_tile_highlights();
    glFinish();
    std::vector<uint8_t> pixels(VIEW * VIEW * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, VIEW, VIEW, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  static const uint8_t* at(const std::vector<uint8_t>& p, int x, int y) { return &p[(y * VIEW + x) * 3]; }

  static gfx_test::hidden_gl_window gl;
};
gfx_test::hidden_gl_window TileHighlightDraw::gl;

TEST_F(TileHighlightDraw, FourArrowHeadsCloseInAndAreGoneAfterHalfASecond) {
  loop_time_ms = 10000;
  mark_tile_highlight(8, 8, 1);
  // A fresh marker: its arrow heads lie about 18 pixels out along each diagonal, the cell's
  // centre stays dark.
  std::vector<uint8_t> p = draw(10000);
  const int c = VIEW / 2;
  for (const auto& d : {std::pair{-18, -18}, std::pair{18, -18}, std::pair{18, 18}, std::pair{-18, 18}}) {
    const uint8_t* px = at(p, c + d.first, c + d.second);
    EXPECT_GT(px[1], 200) << "green at " << d.first << "," << d.second;
    EXPECT_LT(px[0] + px[2], 20);
  }
  EXPECT_LT(at(p, c, c)[1], 20) << "the centre";
  // Half its time later it has faded and closed in: dimmer, and nearer the centre.
  p = draw(10250);
  EXPECT_LT(at(p, c - 18, c - 18)[1], 20) << "moved in from the old place";
  int brightest = 0;
  for (int d = 6; d < 16; ++d) brightest = std::max(brightest, static_cast<int>(at(p, c - d, c - d)[1]));
  EXPECT_GT(brightest, 60);
  EXPECT_LT(brightest, 200);
  // 600 ms after the start the marker is gone and nothing is drawn.
  p = draw(10600);
  EXPECT_EQ(tile_highlights[0].active, 0);
  int lit = 0;
  for (size_t i = 0; i < p.size(); ++i) lit += p[i] > 10;
  EXPECT_EQ(lit, 0);
}

}  // namespace
