// The stats bar without a GL context: the layout on screens from wide to narrow with and
// without the action points, the gauges' lengths (the 1.1 x L cap, the food gauge, bases of 0,
// experience bars inside a level's range), the last health loss and gain kept for two minutes,
// and the watched skills with their repair, the lock and the window's place.
#include "hud/stats_bar.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "core/main_loop.h"
#include "gfx/gl_window.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "ui/context_menus.h"
#include "ui/windows.h"
#include "windows/stats.h"

namespace {

std::vector<std::string> sounds;
void record_sound(const char* name) { sounds.emplace_back(name); }

std::vector<int> watched() {
  int w[WATCHED_STAT_COUNT];
  get_watched_stats(w);
  return std::vector<int>(w, w + WATCHED_STAT_COUNT);
}

TEST(StatsBarLayout, NarrowScreensDropExperienceBarsBeforeTheGaugesShrinkBelow50) {
  struct Case {
    const char* what;
    int screen_width, watched, action_bar;
    int length, bars, exp_x;
  };
  // Scale 1, 7-pixel characters and digits, a 64-pixel right strip, four digits to go:
  // g = 31.5, e = 38.5.
  const Case cases[] = {
      {"wide: the gauges stop at 100", 1024, 1, 0, 100, 1, 858},
      {"one bar of five does not fit", 800, 5, 0, 56, 4, 394},
      {"two of three do not fit", 500, 3, 0, 54, 1, 380},
      {"no bar fits", 400, 3, 0, 52, 0, 372},
      {"the gauges keep 50 on a tiny screen", 300, 1, 0, 50, 0, 272},
      {"with the action points", 1024, 2, 1, 100, 2, 719},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const stats_bar_layout l = compute_stats_bar_layout({c.screen_width, 64, 1.0f, 7, 7, c.watched, 4, c.action_bar});
    EXPECT_FLOAT_EQ(l.gap, 31.5f);
    EXPECT_FLOAT_EQ(l.exp_gap, 38.5f);
    EXPECT_EQ(l.length, c.length);
    EXPECT_EQ(l.exp_bars, c.bars);
    EXPECT_EQ(l.exp_x, c.exp_x);
    EXPECT_EQ(l.gauges, 4 + c.action_bar);
    for (int i = 0; i < l.gauges; ++i) EXPECT_EQ(l.stat_x[i], static_cast<int>((i + 1) * 31.5f) + i * c.length) << i;
    EXPECT_EQ(l.gauge_height, 8);
  }
  // At scale 2 the gauges may grow to 200.
  const stats_bar_layout big = compute_stats_bar_layout({3000, 128, 2.0f, 14, 14, 1, 4, 0});
  EXPECT_EQ(big.length, 200);
  EXPECT_EQ(big.gauge_height, 16);
}

TEST(StatsBarGauges, LengthsStayWithinTheirLimits) {
  // Ethereal points above their base draw longer than L, but never beyond 1.1 x L.
  EXPECT_FLOAT_EQ(stats_bar_capped_length(stats_bar_ratio_length(105, 100, 100), 100), 105.0f);
  EXPECT_FLOAT_EQ(stats_bar_capped_length(stats_bar_ratio_length(200, 100, 100), 100), 110.0f);
  EXPECT_FLOAT_EQ(stats_bar_ratio_length(30, 60, 100), 50.0f);
  // A base of 0 (no statistics yet, or a broken value) draws nothing, for every gauge.
  EXPECT_FLOAT_EQ(stats_bar_ratio_length(30, 0, 100), 0.0f);
  EXPECT_FLOAT_EQ(stats_bar_ratio_length(0, 60, 100), 0.0f);
  EXPECT_FLOAT_EQ(stats_bar_ratio_length(-5, 60, 100), 0.0f);

  struct Food {
    int food, max_food;
    float length;
  };
  const Food foods[] = {{50, 45, 100.0f}, {45, 45, 100.0f}, {18, 36, 50.0f}, {0, 45, 0.0f}, {-3, 45, 0.0f}, {10, 0, 0.0f}};
  for (const Food& f : foods)
    EXPECT_FLOAT_EQ(stats_bar_food_length(f.food, f.max_food, 100), f.length) << f.food << " of " << f.max_food;

  // Level 1 runs from 140 to 196 experience.
  fill_experience_table();
  const uint32_t start = experience_table[1];
  ASSERT_EQ(start, 140u);
  struct Exp {
    uint32_t exp, next, start;
    float length;
  };
  const Exp exps[] = {
      {168, 196, start, 50.0f}, {140, 196, start, 0.0f},  {196, 196, start, 100.0f},  // at next: full, no division by 0
      {100, 196, start, 0.0f},  {0, 196, start, 0.0f},    {150, 0, start, 0.0f},      {150, 140, start, 0.0f},
  };
  for (const Exp& e : exps)
    EXPECT_FLOAT_EQ(stats_bar_experience_length(e.exp, e.next, e.start, 100), e.length) << e.exp << " of " << e.next;
}

TEST(StatsBarHealth, ALossAndAGainAreKeptForTwoMinutesEach) {
  loop_time_ms = 1000;
  note_health_loss(12);
  loop_time_ms = 5000;
  note_health_gain(7);
  expire_health_changes(1000 + HEALTH_CHANGE_SHOW_MS - 1);
  EXPECT_EQ(last_health_loss().amount, 12);
  EXPECT_EQ(last_health_gain().amount, 7);
  expire_health_changes(1000 + HEALTH_CHANGE_SHOW_MS + 1);
  EXPECT_EQ(last_health_loss().amount, 0) << "120,001 ms old: cleared";
  EXPECT_EQ(last_health_gain().amount, 7);
  expire_health_changes(5000 + HEALTH_CHANGE_SHOW_MS);
  EXPECT_EQ(last_health_gain().amount, 0);
  loop_time_ms = 0;
}

class StatsBarWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    win_free_all();
    ctxmenu_free_all();
    destroy_stats_bar_window();
    game_root_window_id = -1;
    window_width = 800;
    window_height = 600;
    init_skill_display_table();
    watched_stats_locked = 0;
    const int first_only[WATCHED_STAT_COUNT] = {13, 0, 0, 0, 0};
    set_watched_stats(first_only);
    stats_bar_sound = record_sound;
    sounds.clear();
  }
  void TearDown() override {
    destroy_stats_bar_window();
    win_free_all();
    ctxmenu_free_all();
    watched_stats_locked = 0;
    const int first_only[WATCHED_STAT_COUNT] = {13, 0, 0, 0, 0};
    set_watched_stats(first_only);
    stats_bar_sound = [](const char*) {};
  }
};

TEST_F(StatsBarWindow, WatchedSkillsAreRepairedLockedAndNeedTheBar) {
  const int given[WATCHED_STAT_COUNT] = {0, 5, 20, 3, 0};
  set_watched_stats(given);
  EXPECT_EQ(watched(), (std::vector<int>{13, 5, 0, 3, 0}));
  EXPECT_EQ(skill_display_table[SKILL_OVERALL].watched, 1);
  EXPECT_EQ(skill_display_table[SKILL_MAGIC].watched, 1);
  EXPECT_EQ(skill_display_table[SKILL_ATTACK].watched, 0);

  // Before the bar exists, and while the selection is locked, nothing changes.
  toggle_watched_stat(1, 0);
  EXPECT_EQ(watched(), (std::vector<int>{13, 5, 0, 3, 0}));
  open_stats_bar_window();
  ASSERT_NE(win_get(stats_bar_window_id), nullptr);
  watched_stats_locked = 1;
  toggle_watched_stat(1, 0);
  EXPECT_EQ(watched(), (std::vector<int>{13, 5, 0, 3, 0}));
  EXPECT_EQ(sounds, (std::vector<std::string>{"alert1", "alert1"}));

  watched_stats_locked = 0;
  sounds.clear();
  toggle_watched_stat(1, KMOD_LSHIFT);
  EXPECT_EQ(watched(), (std::vector<int>{13, 5, 1, 3, 0})) << "shift adds into the first free entry";
  toggle_watched_stat(13, 0);
  EXPECT_EQ(watched(), (std::vector<int>{5, 1, 3, 0, 0})) << "a watched skill goes, the rest move up";
  toggle_watched_stat(9, 0);
  EXPECT_EQ(watched(), (std::vector<int>{9, 1, 3, 0, 0})) << "a plain click takes the first place";
  EXPECT_EQ(sounds, (std::vector<std::string>{"Button Click", "Button Click", "Button Click"}));
}

TEST_F(StatsBarWindow, TheBarLiesAboveTheIconRowLeftOfTheRightStrip) {
  open_stats_bar_window();
  const ui_window* win = win_get(stats_bar_window_id);
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "Stats Bar");
  EXPECT_EQ(win->flags & (WF_BOTTOM_LAYER | WF_UI_SCALED), WF_BOTTOM_LAYER | WF_UI_SCALED);
  EXPECT_EQ(win->x, 0);
  EXPECT_EQ(win->y, 1 + 600 - hud_strip_height);
  EXPECT_EQ(win->width, 800 - hud_default_width());
  EXPECT_GT(win->height, 0);
  // A wider screen lays it out again when the HUD asks.
  window_width = 1024;
  open_stats_bar_window();
  EXPECT_EQ(win_get(stats_bar_window_id)->width, 1024 - hud_default_width());
  // cleanup_hud's share: the window goes.
  destroy_stats_bar_window();
  EXPECT_EQ(stats_bar_window_id, -1);
}

}  // namespace
