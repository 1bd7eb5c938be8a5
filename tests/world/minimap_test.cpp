// The minimap: zooming by wheel and keys within its limits, where a click in the disc walks
// to (turned back by the camera when the view turns), which points lie far enough inside the
// disc to be drawn, and the window drawn on a real GL context under the test X server with
// and without a stencil buffer: the disc cut out of the map picture, your point at its
// centre, a mine's point, and no point too near the edge.
#include "world/minimap.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "config/option_handlers.h"
#include "config/translations.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/gfx_test_support.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "render/camera.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/map_window.h"
#include "ui/named_colours.h"
#include "ui/windows.h"
#include "world/mines.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"
#include "config/string_utils.h"
#include "io/ovpathwrapper.h"

namespace {

constexpr int YOUR_ID = 3;
constexpr int YOU_X = 192, YOU_Y = 192;

void stand_at(int x, int y) {
  destroy_all_actors();
  actor_record* you = create_actor_record(YOUR_ID, 0, x * 0.5, y * 0.5, 0.0, 0.0f, 1.0f);
  you->tile_x = x;
  you->tile_y = y;
  add_actor_to_registry(you, nullptr);
  your_actor_id = YOUR_ID;
  refresh_your_actor();
}

class Minimap : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    saved_scale = minimap_effective_scale;
    saved_rotate = rotate_minimap;
    minimap_effective_scale = 1.0f;
    minimap_settings = {48.0f, 0};
    rotate_minimap = 0;
    camera_rotation = 0;
    show_minimap_window(MW_MINIMAP);
    win = win_get(mwin_get_id(MW_MINIMAP));
    ASSERT_NE(win, nullptr);
  }
  void TearDown() override {
    win_destroy(mwin_get_id(MW_MINIMAP));
    mwin_set_id(MW_MINIMAP, -1);
    destroy_all_actors();
    for (ground_mine& m : ground_mines) m = ground_mine{0, 0, 0, -1};
    minimap_effective_scale = saved_scale;
    rotate_minimap = saved_rotate;
    camera_rotation = 0;
    dispatch_state.left_count = 0;
  }
  int handler_click(int x, int y, int flags) {
    auto handler = reinterpret_cast<win_click_handler>(win_get_handler(win, WHK_CLICK));
    return handler(win, x, y, flags);
  }
  int handler_key(int x, int y, uint32_t key) {
    auto handler = reinterpret_cast<win_key_handler>(win_get_handler(win, WHK_KEY));
    return handler(win, x, y, key, 0, 0);
  }
  // The middle of the view disc, in window coordinates.
  int mid_x() const { return minimap_view_size() / 2; }
  int mid_y() const { return win->title_height + minimap_view_size() / 2; }

  ui_window* win = nullptr;
  float saved_scale = 0;
  int saved_rotate = 0;
};

TEST_F(Minimap, IsMadeAtItsScaleWithItsOwnMenuLines) {
  EXPECT_EQ(minimap_view_size(), 256);
  EXPECT_EQ(win->width, 256);
  EXPECT_EQ(win->height, 256 + win->title_height);
  EXPECT_EQ(win->keep_on_screen, 1);
  ASSERT_GE(win->title_menu, 0);
  EXPECT_EQ(ctxmenu_line_count(win->title_menu), 10);
  EXPECT_EQ(ctxmenu_line_bool(win->title_menu, 7), &rotate_minimap);
  EXPECT_EQ(ctxmenu_line_bool(win->title_menu, 8), &pin_minimap);
  EXPECT_EQ(ctxmenu_line_bool(win->title_menu, 9), &minimap_settings.open_on_start);
}

TEST_F(Minimap, ANewScaleRebuildsTheWindowAtItsSize) {
  struct Case {
    float scale;
    int side;
  } cases[] = {{0.7f, 179}, {1.0f, 256}};
  for (const Case& c : cases) {
    float value = c.scale;
    change_minimap_scale(&minimap_scale, &value);
    win = win_get(mwin_get_id(MW_MINIMAP));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(minimap_view_size(), c.side);
    EXPECT_EQ(win->width, c.side);
    EXPECT_EQ(win->height, c.side + win->title_height);
    EXPECT_EQ(win_is_shown(win->id), 1);
  }
}

TEST_F(Minimap, WheelAndKeysZoomInStepsOfEightBetween48And144) {
  struct Case {
    float before;
    const char* how;  // "up", "down": the wheel; else the key's name
    uint32_t key;
    float after;
  } cases[] = {
      {48, "up", 0, 48},     {144, "down", 0, 144},   {100, "up", 0, 92},  {100, "down", 0, 108},
      {100, "PageUp", SDLK_PAGEUP, 92}, {100, "keypad +", SDLK_KP_PLUS, 92}, {144, "PageDown", SDLK_PAGEDOWN, 144},
      {56, "keypad -", SDLK_KP_MINUS, 64},
  };
  for (const Case& c : cases) {
    minimap_settings.tiles_distance = c.before;
    int taken;
    if (c.key == 0)
      taken = handler_click(mid_x(), mid_y(), std::strcmp(c.how, "up") == 0 ? CLICK_FLAG_WHEEL_UP : CLICK_FLAG_WHEEL_DOWN);
    else
      taken = handler_key(mid_x(), mid_y(), c.key);
    EXPECT_EQ(taken, 1) << c.how;
    EXPECT_FLOAT_EQ(minimap_settings.tiles_distance, c.after) << c.how << " from " << c.before;
  }
  // Over the window's corner, outside the disc, the wheel and the keys go to the window below.
  minimap_settings.tiles_distance = 100;
  EXPECT_EQ(handler_click(2, win->height - 2, CLICK_FLAG_WHEEL_UP), 0);
  EXPECT_EQ(handler_key(2, win->height - 2, SDLK_PAGEUP), 0);
  EXPECT_EQ(handler_key(mid_x(), mid_y(), SDLK_a), 0);
  EXPECT_FLOAT_EQ(minimap_settings.tiles_distance, 100);
}

TEST(MinimapClicks, AClickWalksToTheCellUnderItTurnedBackByTheCamera) {
  struct Case {
    float a, b;  // from the view's bottom-left corner
    float rotation;
    int rotate;
    int x, y;
  } cases[] = {
      {193, 130, 0, 0, 124, 100},   // right of the centre: higher x
      {128.5f, 200, 0, 0, 100, 127},  // above the centre: higher y
      {193, 130, 90, 0, 124, 100},  // not turned while the view does not turn
      {193, 130, 180, 1, 75, 99},   // turned half round
      {193, 130, 90, 1, 100, 75},   // turned a quarter
  };
  for (const Case& c : cases) {
    int x = -1, y = -1;
    minimap_click_cell(c.a, c.b, 256, 48, 100, 100, c.rotation, c.rotate, &x, &y);
    EXPECT_EQ(x, c.x) << c.a << "," << c.b << " at " << c.rotation;
    EXPECT_EQ(y, c.y) << c.a << "," << c.b << " at " << c.rotation;
  }
}

TEST(MinimapPoints, APointIsDrawnOnlyFifteenPixelsOrMoreInsideTheEdge) {
  // A view of 256 pixels (radius 128) at 0.5 picture pixels a screen pixel.
  const float f = 0.5f;
  struct Case {
    float inside;  // screen pixels from the disc's edge
    int shown;
  } cases[] = {{14, 0}, {15, 1}, {60, 1}, {-3, 0}};
  for (const Case& c : cases) {
    const float d = (128 - c.inside) * f;
    EXPECT_EQ(minimap_point_inside(40 + d, 50, 40, 50, 256, f), c.shown) << c.inside;
    EXPECT_EQ(minimap_point_inside(40, 50 - d, 40, 50, 256, f), c.shown) << c.inside;
  }
}

// ---- drawn ----

constexpr int VIEW_W = 256, VIEW_H = 300;

bool near(const uint8_t* p, int r, int g, int b, int tolerance) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

class MinimapDraw : public Minimap, public ::testing::WithParamInterface<int> {
 protected:
  static void SetUpTestSuite() { gl.open("minimap", VIEW_W, VIEW_H, 8); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    static const bool colours_ready = (load_named_colours(), true);
    (void)colours_ready;
    saved_stencil = have_stencil;
    have_stencil = GetParam();
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    map_width = map_height = 64;
    strcpy_capped(current_map_file_name, "./maps/demo.ovm", sizeof(current_map_file_name));
    Minimap::SetUp();
    stand_at(YOU_X, YOU_Y);
  }
  void TearDown() override {
    if (!gl.context) return;
    Minimap::TearDown();
    have_stencil = saved_stencil;
    map_width = map_height = 0;
    current_map_file_name[0] = '\0';
    free_texture_cache();
    cache_delete(cache_system);
    strcpy_capped(data_dir, "./", sizeof(data_dir));
  }

  // The window drawn at the top left of the GL window; pixels top row first.
  std::vector<uint8_t> draw() {
    glViewport(0, 0, VIEW_W, VIEW_H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, VIEW_W, VIEW_H, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_minimap(win);
    glFinish();
    std::vector<uint8_t> bottom_up(VIEW_W * VIEW_H * 3), pixels(VIEW_W * VIEW_H * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, VIEW_W, VIEW_H, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    for (int y = 0; y < VIEW_H; ++y)
      memcpy(&pixels[y * VIEW_W * 3], &bottom_up[(VIEW_H - 1 - y) * VIEW_W * 3], VIEW_W * 3);
    return pixels;
  }
  // Pixels of the disc's frame: x right, y up from the disc's centre.
  const uint8_t* at(const std::vector<uint8_t>& p, int dx, int dy) const {
    return &p[((mid_y() - dy) * VIEW_W + mid_x() + dx) * 3];
  }
  int mine_pixels(const std::vector<uint8_t>& p, int dx, int dy) const {
    int n = 0;
    for (int y = -2; y <= 2; ++y)
      for (int x = -2; x <= 2; ++x) n += near(at(p, dx + x, dy + y), 38, 166, 115, 12);
    return n;
  }

  int saved_stencil = 0;
  static gfx_test::hidden_gl_window gl;
};
gfx_test::hidden_gl_window MinimapDraw::gl;

TEST_P(MinimapDraw, TheMapShowsInTheDiscWithYouAtItsCentreAndTheMinesInside) {
  // One cell is 256 / 96 pixels at the view radius of 48 cells. A mine 30 cells east and one
  // 44 cells out to the north-east-east, beyond the 15-pixel margin.
  ground_mines[0] = ground_mine{YOU_X + 30, YOU_Y + 6, 1, 10};
  ground_mines[1] = ground_mine{YOU_X + 41, YOU_Y + 16, 1, 11};
  const std::vector<uint8_t> p = draw();
  const float cell = 256.0f / 96;
  // Outside the disc, in the view's corners, the window below shows through.
  for (const auto& corner : {std::pair{-126, 126}, std::pair{125, 126}, std::pair{-126, -125}, std::pair{125, -125}})
    EXPECT_TRUE(near(at(p, corner.first, corner.second), 128, 128, 128, 3)) << corner.first << "," << corner.second;
  // Inside it, the map's picture everywhere between the centre and the edge.
  int grey_inside = 0;
  for (int a = 0; a < 360; a += 15)
    for (int r = 20; r < 120; r += 10)
      grey_inside += near(at(p, static_cast<int>(r * std::cos(a * M_PI / 180)),
                             static_cast<int>(r * std::sin(a * M_PI / 180))), 128, 128, 128, 3);
  EXPECT_EQ(grey_inside, 0);
  EXPECT_TRUE(near(at(p, 0, 0), 0, 255, 0, 10)) << "your point at the centre";
  EXPECT_GT(mine_pixels(p, static_cast<int>(30 * cell), static_cast<int>(6 * cell)), 5) << "the mine inside";
  EXPECT_EQ(mine_pixels(p, static_cast<int>(41 * cell), static_cast<int>(16 * cell)), 0) << "the mine by the edge";
}

TEST_P(MinimapDraw, TheWalksGoalHasACrossUnlessItIsYourOwnCell) {
  // A flat height map under the 64 x 64-tile map, for the path finder.
  std::vector<uint8_t> flat(36u * 64 * 64, 11);
  height_map = flat.data();
  ASSERT_EQ(build_path_nodes(), 1);
  auto cross_pixels = [&](const std::vector<uint8_t>& p, int dx, int dy) {
    int n = 0;
    for (int y = -8; y <= 8; ++y)
      for (int x = -8; x <= 8; ++x) n += near(at(p, dx + x, dy + y), 255, 0, 255, 40);
    return n;
  };
  const float cell = 256.0f / 96;
  struct Case {
    int goal_dx, goal_dy;
    bool crossed;
  } cases[] = {{20, 10, true}, {0, 0, false}};
  for (const Case& c : cases) {
    actor_record* you = nullptr;
    actor_registry_token token = acquire_registry_your_actor(&you);
    ASSERT_EQ(plan_walk_path_to_cell(you, YOU_X + c.goal_dx, YOU_Y + c.goal_dy), 1);
    release_actor_registry(token);
    const std::vector<uint8_t> p = draw();
    const int n = cross_pixels(p, static_cast<int>(c.goal_dx * cell), static_cast<int>(c.goal_dy * cell));
    if (c.crossed)
      EXPECT_GT(n, 8) << "the cross on the goal";
    else
      EXPECT_EQ(n, 0) << "no cross on your own cell";
    cancel_walk_path();
  }
  free_path_nodes();
  height_map = nullptr;
}

INSTANTIATE_TEST_SUITE_P(StencilOrNot, MinimapDraw, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param ? "StencilBuffer" : "NoStencilBuffer");
                         });

}  // namespace
