// The marks' labels in the 3D view, in the real game window: which marks are near enough,
// how a long text is cut, the filter, where a label sits, and the columns of squares in the
// mark's colour (blue for the server's marks).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "config/string_utils.h"
#include "core/main_loop.h"
#include "gfx/text.h"
#include "ui/text_widget_fixture.h"
#include "world/map_marks.h"
#include "world/tile_map.h"

namespace {

constexpr int CELLS = 120;            // a 20 x 20 tile map
constexpr float PIXELS_PER_UNIT = 20;  // the view looks straight down, 40 x 30 units

// Records the glyphs drawn into the world with their place.
class WorldRecorder : public text_widget_test::GlyphRecorder {
 public:
  struct quad {
    char byte;
    float x0, x1, y;
  };
  void world_quad(float x0, float y0, float x1, float, float, const FontGlyph& glyph) override {
    const long index = face ? &glyph - face->glyphs : -1;
    quads.push_back({index >= 0 && index < 95 ? static_cast<char>(32 + index) : '?', x0, x1, y0});
  }
  std::string world_text() const {
    std::string out;
    for (const quad& q : quads) out += q.byte;
    return out;
  }
  std::vector<quad> quads;
};

class MapMarkLabels : public text_widget_test::TextWidgetTest {
 protected:
  void SetUp() override {
    TextWidgetTest::SetUp();
    if (IsSkipped()) return;
    win_destroy(win);
    map_width = map_height = CELLS / 6;
    tile_map = static_cast<uint8_t*>(malloc(static_cast<size_t>(map_width) * map_height));
    height_map = static_cast<uint8_t*>(malloc(static_cast<size_t>(CELLS) * CELLS));
    memset(tile_map, 1, static_cast<size_t>(map_width) * map_height);
    memset(height_map, 11, static_cast<size_t>(CELLS) * CELLS);  // the ground at z 0
    your_actor_id = 7;
    add_actor_to_registry(create_actor_record(7, 0, 10.7, 10.2, 0.0, 0.0f, 1.0f), nullptr);
    refresh_your_actor();
    map_mark_count = 0;
    mark_filter_active = 0;
    filter_3d_map_markers = 0;
    loop_time_ms = 5000;
    text_set_draw_target(&world);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      destroy_all_actors();
      your_actor_id = -1;
      free_tile_map();
      map_mark_count = 0;
      mark_filter_active = 0;
      mark_filter_text[0] = 0;
      filter_3d_map_markers = 0;
    }
    TextWidgetTest::TearDown();
  }

  static void mark(int x, int y, const char* text, int server_id = -1, mark_rgb colour = {255, 0, 0}) {
    map_mark& m = map_marks[map_mark_count++];
    m = map_mark{};
    m.x = x;
    m.y = y;
    strcpy_capped(m.text, text, sizeof(m.text));
    m.server_side = server_id >= 0;
    m.server_id = server_id;
    m.r = colour.r;
    m.g = colour.g;
    m.b = colour.b;
  }

  // The scene from straight above, one world unit 20 pixels, and the labels over it.
  void draw() {
    world.quads.clear();
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 40, 0, 30, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_map_mark_labels();
    glFinish();
  }

  // The strongest red and blue around a window point (y up).
  static void colour_near(int x, int y, int* red, int* blue) {
    unsigned char pixels[7 * 7 * 3];
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x - 3, y - 3, 7, 7, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    *red = *blue = 0;
    for (int i = 0; i < 7 * 7; ++i) {
      *red = std::max(*red, static_cast<int>(pixels[3 * i]));
      *blue = std::max(*blue, static_cast<int>(pixels[3 * i + 2]));
    }
  }

  WorldRecorder world;
};

TEST_F(MapMarkLabels, NearMarksGetTheirCutLabelsAndColumns) {
  // You stand at world x 10.7, y 10.2: the integer parts 10, 10 count.
  mark(59, 20, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc");  // 19.75 units away on x: drawn, cut
  mark(60, 22, "Beyond");                         // 20.25 away on x: not drawn
  mark(20, 59, "NineteenCharacters!");            // 19.75 away on y: drawn whole
  mark(20, 60, "AlsoBeyond");                     // the larger distance decides
  mark(-1, -1, "Deleted");
  mark(30, 30, "Tower", 5);
  draw();
  EXPECT_EQ(world.world_text(), "ABCDEFGHIJKLMNOPQRST...NineteenCharacters!Tower");
  EXPECT_STREQ(map_marks[0].text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc") << "the stored text is kept";

  // "Tower" sits centred over its cell's middle, (15.25, 15.25) units.
  const size_t tower = world.world_text().find("Tower");
  ASSERT_NE(tower, std::string::npos);
  const float left = world.quads[tower].x0, right = world.quads.back().x1;
  EXPECT_NEAR((left + right) / 2, 15.25f * PIXELS_PER_UNIT, 8.0f);
  EXPECT_NEAR(world.quads[tower].y, 15.25f * PIXELS_PER_UNIT, 2.0f);

  // Columns: the own mark in its red, the server's mark in blue, nothing at the far mark.
  int red, blue;
  colour_near(static_cast<int>(29.75f * PIXELS_PER_UNIT), static_cast<int>(10.25f * PIXELS_PER_UNIT), &red, &blue);
  EXPECT_GT(red, 100);
  EXPECT_LT(blue, 30);
  colour_near(static_cast<int>(15.25f * PIXELS_PER_UNIT), static_cast<int>(15.25f * PIXELS_PER_UNIT), &red, &blue);
  EXPECT_GT(blue, 100);
  EXPECT_LT(red, 30);
  colour_near(static_cast<int>(30.25f * PIXELS_PER_UNIT), static_cast<int>(11.25f * PIXELS_PER_UNIT), &red, &blue);
  EXPECT_EQ(red + blue, 0);
}

TEST_F(MapMarkLabels, TheMapWindowsFilterCountsOnlyWhenItsOptionIsOn) {
  mark(22, 22, "Tower", 5);
  mark(24, 24, "Bank");
  mark_filter_active = 1;
  strcpy_capped(mark_filter_text, "TOW", sizeof(mark_filter_text));
  draw();
  EXPECT_EQ(world.world_text(), "TowerBank");
  filter_3d_map_markers = 1;
  draw();
  EXPECT_EQ(world.world_text(), "Tower");

  // Without your actor nothing is drawn.
  destroy_all_actors();
  draw();
  EXPECT_EQ(world.world_text(), "");
}

}  // namespace
