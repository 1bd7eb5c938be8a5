// The stats bar drawn under Xvfb at 800 x 600, read back along the middle row of its gauges:
// an overfed food gauge exactly L long in orange, ethereal points above their base stopping at
// 1.1 x L, no health gauge over a base of 0, an experience bar half full half way through a
// level, and the last health loss in red over the health gauge while the mouse is on it, gone
// two minutes later.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/gl_window.h"
#include "gfx/text.h"
#include "gfx/textures.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "hud/stats_bar.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "ui/context_menus.h"
#include "ui/drawing_support.h"
#include "ui/windows.h"
#include "windows/stats.h"

namespace {

class StatsBarDrawing : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600
    win_free_all();
    ctxmenu_free_all();
    destroy_stats_bar_window();
    game_root_window_id = -1;
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    strcpy_capped(ttf_directory, "/usr/share/fonts/truetype/dejavu", sizeof(ttf_directory));
    font_reset_for_tests();
    ASSERT_TRUE(font_load_all());
    fill_experience_table();
    player_stats = player_stats_record{.researching = NO_RESEARCH};
    install_derived_attribute_formulas();
    init_skill_display_table();
    const int overall_only[WATCHED_STAT_COUNT] = {13, 0, 0, 0, 0};
    set_watched_stats(overall_only);
    kept_max_food = max_food_level;
    max_food_level = 45;
    loop_time_ms = 500000;
    mouse_x = mouse_y = 10;
    open_stats_bar_window();
    ASSERT_GE(stats_bar_window_id, 0);
    // In the game the HUD shows its windows with the game window.
    win_show(stats_bar_window_id);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      destroy_stats_bar_window();
      win_free_all();
      ctxmenu_free_all();
      player_stats = player_stats_record{.researching = NO_RESEARCH};
      install_derived_attribute_formulas();
      max_food_level = kept_max_food;
      note_health_loss(0);
      loop_time_ms = 0;
      free_texture_cache();
      cache_delete(cache_system);
      font_reset_for_tests();
      clear_zip_archives();
      strcpy_capped(data_dir, "./", sizeof(data_dir));
    }
    GameWindowTest::TearDown();
  }

  static const ui_window* bar() { return win_get(stats_bar_window_id); }
  static const stats_bar_layout& l() { return current_stats_bar_layout(); }
  static int middle_y() { return bar()->screen_y + bar()->height / 2; }
  // Pixels of the gauges' middle row from x on that pass a test.
  template <typename Test>
  static int run_from(int x, int width, Test test) {
    int n = 0;
    for (int px = x; px < x + width; ++px) n += test(pixel(px, middle_y())) ? 1 : 0;
    return n;
  }

  int kept_max_food = 45;
};

TEST_F(StatsBarDrawing, GaugesFillTheirShareWithinTheirCaps) {
  player_stats.food_level = 50;
  player_stats.ethereal_points = {100, 200};  // base, cur: twice the base
  player_stats.material_points = {0, 30};     // a base of 0
  player_stats.carry_capacity = {200, 50};
  player_stats.overall = {1, 1};
  player_stats.overall_exp = 168;  // half way from level 1 (140) to 196
  player_stats.overall_exp_next = 196;
  open_stats_bar_window();
  orvane_test::draw_windows_frame();
  EXPECT_TRUE(save_frame(orvane_test::test_home() + "/stats_bar.bmp"));

  const int L = l().length;
  ASSERT_GE(L, 50);
  ASSERT_EQ(l().exp_bars, 1);
  auto orange = [](rgb p) { return p.r > 150 && p.g > 40 && p.g < 140 && p.b < 40; };
  auto blue = [](rgb p) { return p.b > 80 && p.b > p.r + 50 && p.b > p.g + 50; };
  auto red = [](rgb p) { return p.r > 90 && p.r > 2 * p.g && p.r > 2 * p.b; };
  auto green = [](rgb p) { return p.g > 70 && p.g > p.r + 40 && p.g > p.b + 40; };

  // 50 of 45: the whole L in orange, and not a pixel further.
  const int food_x = l().stat_x[1];
  EXPECT_NEAR(run_from(food_x, L + 20, orange), L - 1, 2) << "the overfed food gauge";
  EXPECT_EQ(run_from(food_x + L + 2, 15, orange), 0);
  // Twice the base: 1.1 x L of blue (the food's number may cover a few of its last pixels).
  const int eth_x = l().stat_x[0];
  const int eth = run_from(eth_x, L * 2, blue);
  EXPECT_LE(eth, L * 11 / 10 + 1) << "capped at 1.1 x L";
  EXPECT_GE(eth, L + 1) << "longer than L";
  // A base of 0 draws no health.
  EXPECT_EQ(run_from(l().stat_x[2], L, red), 0);
  // Load: 50 carried of 200, a quarter.
  auto load = [](rgb p) { return p.r > 80 && p.r > p.g + 25 && p.g > p.b - 5 && p.b < p.r - 25; };
  EXPECT_NEAR(run_from(l().stat_x[3], L, load), L / 4, 3);
  // The experience bar half full.
  EXPECT_NEAR(run_from(l().exp_x, L, green), L / 2, 4);
}

TEST_F(StatsBarDrawing, TheLastLossShowsOverTheHealthGaugeForTwoMinutes) {
  player_stats.material_points = {60, 52};
  open_stats_bar_window();
  note_health_loss(3);
  const int middle = l().stat_x[2] + l().length / 2;
  // The loss stands right-aligned left of the gauge's middle, above the bar.
  auto loss_pixels = [&] {
    auto red = [](rgb p) { return p.r > 180 && p.g < 80 && p.b < 80; };
    int n = 0;
    for (int y = bar()->screen_y - 30; y < bar()->screen_y; ++y)
      for (int x = middle - 60; x < middle; ++x) n += red(pixel(x, y)) ? 1 : 0;
    return n;
  };
  orvane_test::draw_windows_frame();
  EXPECT_EQ(loss_pixels(), 0) << "only while the mouse is on the gauge";
  mouse_x = middle;
  mouse_y = middle_y();
  orvane_test::draw_windows_frame();
  EXPECT_GT(loss_pixels(), 5) << "the red loss over the gauge";
  loop_time_ms += HEALTH_CHANGE_SHOW_MS + 1;
  orvane_test::draw_windows_frame();
  EXPECT_EQ(loss_pixels(), 0);
  EXPECT_EQ(last_health_loss().amount, 0) << "cleared once older than two minutes";
}

TEST_F(StatsBarDrawing, TheExperienceBarMenuChangesAddsAndRemovesBars) {
  auto watched = [] {
    int w[WATCHED_STAT_COUNT];
    get_watched_stats(w);
    return std::vector<int>(w, w + WATCHED_STAT_COUNT);
  };
  // A right click on the first experience bar opens its menu; a line is run by a left click
  // on it, once a frame has been drawn under the pointer.
  auto open_menu = [&] {
    mouse_x = bar()->screen_x + l().exp_x + 5;
    mouse_y = bar()->screen_y + 3;
    win_click_all(mouse_x, mouse_y, CLICK_FLAG_RIGHT);
    return ctxmenu_open_id();
  };
  auto run_line = [&](int line) {
    const ui_window* menu = win_get(ctxmenu_menu_window());
    ASSERT_NE(menu, nullptr);
    const float s = menu->scale * 0.8f;
    const int d = font_line_height(menu->font_category, s);
    const int b = static_cast<int>(std::lround(15 * menu->scale * 0.8f));
    const int L = (d > b ? d : b) + 3;
    // The skills' 13 lines, then a separator of half a line's text height.
    const int separator = line > WATCHABLE_SKILL_COUNT ? font_line_height(FONT_CATEGORY_UI, s * 0.5f) - L : 0;
    mouse_x = menu->screen_x + menu->width / 2;
    mouse_y = menu->screen_y + 5 + line * L + separator + L / 2;
    win_draw_all(1);
    win_click_all(mouse_x, mouse_y, CLICK_FLAG_LEFT);
  };
  constexpr int ADD = 14, REMOVE = 15, LOCK = 16;

  int64_t menu = open_menu();
  ASSERT_GE(menu, 0);
  EXPECT_EQ(ctxmenu_line_greyed(menu, SKILL_OVERALL), 1) << "a watched skill";
  EXPECT_EQ(ctxmenu_line_greyed(menu, SKILL_ATTACK), 0);
  EXPECT_EQ(ctxmenu_line_greyed(menu, REMOVE), 1) << "the only bar";
  EXPECT_EQ(ctxmenu_line_greyed(menu, ADD), 0);
  run_line(SKILL_ATTACK);
  EXPECT_EQ(watched(), (std::vector<int>{1, 0, 0, 0, 0})) << "attack in the bar's place";

  open_menu();
  run_line(ADD);
  EXPECT_EQ(watched(), (std::vector<int>{1, 2, 0, 0, 0})) << "the first skill not watched joins";
  EXPECT_EQ(l().exp_bars, 2);

  menu = open_menu();
  EXPECT_EQ(ctxmenu_line_greyed(menu, REMOVE), 0);
  run_line(REMOVE);
  EXPECT_EQ(watched(), (std::vector<int>{2, 0, 0, 0, 0})) << "the bar under the mouse goes";

  open_menu();
  run_line(LOCK);
  EXPECT_EQ(watched_stats_locked, 1);
  watched_stats_locked = 0;
}

}  // namespace
