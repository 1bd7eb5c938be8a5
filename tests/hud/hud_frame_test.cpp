// The HUD frame's sizes and layout, its logo corner, the opening of windows by index, the
// experience table with the "exp" command, and the game window's frame-rate sample and its
// low-frame-rate switch on a clock the test moves.
#include <gtest/gtest.h>

#include <string>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/events.h"
#include "core/main_loop.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "hud/action_modes.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "render/scene.h"
#include "support/test_support.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/stats.h"

namespace {

std::string newest_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text, text_buffer[last_text_line].length);
}

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    init_text_buffer();
    win_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    game_root_window_id = -1;
    hud_x = 64;
    hud_y = 49;
    update_hud_strip_sizes(1.0f);
    reset_game_window_state();
  }
  void TearDown() override {
    win_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    update_hud_strip_sizes(1.0f);
    cleanup_text_buffers();
  }
};

TEST_F(HudTest, ExperienceTableGrowsByTheRatesOfItsLevelBands) {
  fill_experience_table();
  struct row {
    int level;
    uint32_t exp;
  };
  for (const row& r : {row{0, 0}, row{1, 140}, row{2, 196}, row{10, 2881}, row{179, 2063709481u}})
    EXPECT_EQ(experience_table[r.level], r.exp) << "level " << r.level;
  // Level 11 is the first at 30 %: 2881 + 864.
  EXPECT_EQ(experience_table[11], 2881u + 2881u * 30 / 100);
  for (int i = 1; i < EXPERIENCE_TABLE_SIZE; ++i) EXPECT_GT(experience_table[i], experience_table[i - 1]) << "level " << i;
}

TEST_F(HudTest, ExpCommandListsEverySkillInTheDisplayOrder) {
  // The statistics of a new character, whatever an earlier test gave you.
  player_stats = player_stats_record{.researching = NO_RESEARCH};
  init_skill_display_table();
  *skill_display_table[0].exp = 150;
  *skill_display_table[0].next_exp = 196;
  skill_display_table[0].level->base = 2;
  const int before = last_text_line;
  char none[] = "";
  EXPECT_EQ(command_exp(none, 0), 1);
  EXPECT_EQ((last_text_line - before + TEXT_BUFFER_LINES) % TEXT_BUFFER_LINES, SKILL_COUNT);
  const text_line& first = text_buffer[(before + 1) % TEXT_BUFFER_LINES];
  EXPECT_EQ(std::string(first.text, first.length), "\x82" "Attack: level 2, 150/196 exp (46 to go)");
  EXPECT_EQ(first.channel, 3);
  EXPECT_EQ(newest_line(), "\x82" "Overall: level 0, 0/0 exp (0 to go)");
  *skill_display_table[0].exp = *skill_display_table[0].next_exp = 0;
  skill_display_table[0].level->base = 0;
}

TEST_F(HudTest, StripsFollowTheUiScaleAndStayOffOnceSwitchedOff) {
  update_hud_strip_sizes(1.5f);
  EXPECT_EQ(hud_x, 96);
  EXPECT_EQ(hud_y, 74) << "ceil(73.5)";
  EXPECT_EQ(hud_default_width(), 96);

  // F6 switched both strips off: a new scale and the in-game layout leave them off.
  hud_x = hud_y = 0;
  update_hud_strip_sizes(2.0f);
  EXPECT_EQ(hud_x, 0);
  EXPECT_EQ(hud_y, 0);
  set_hud_layout(HUD_LAYOUT_IN_GAME);
  EXPECT_EQ(hud_x, 0);
  EXPECT_EQ(current_hud_layout(), HUD_LAYOUT_IN_GAME);
  EXPECT_EQ(hud_strip_width, 128);
  EXPECT_EQ(hud_strip_height, 98);
  set_hud_layout(HUD_LAYOUT_LAST);
  EXPECT_EQ(current_hud_layout(), HUD_LAYOUT_IN_GAME);
}

TEST_F(HudTest, TheLogoCornerLeavesOutItsLowerAndLeftBands) {
  const int id = win_create("Game", -1, -1, 0, 0, 800, 600, WF_BOTTOM_LAYER | WF_UI_SCALED);
  ui_window* win = win_get(id);
  ASSERT_NE(win, nullptr);
  logo_click_to_url = 1;
  // The corner is 64 - 10 = 54 pixels: x above 746, y below 54.
  struct probe {
    int x, y, over_logo;
  };
  for (const probe& p : {probe{790, 10, 1}, probe{747, 53, 1}, probe{746, 10, 0}, probe{790, 54, 0}}) {
    pending_cursor = -1;
    EXPECT_EQ(hud_logo_click(win, p.x, p.y), p.over_logo) << p.x << "," << p.y;
    EXPECT_EQ(hud_frame_mouseover(win, p.x, p.y), 1) << "the strip or the logo";
    EXPECT_EQ(pending_cursor, p.over_logo ? CURSOR_USE : CURSOR_ARROW) << p.x << "," << p.y;
  }
  // Over the 3D view nothing of the HUD's.
  EXPECT_EQ(hud_frame_mouseover(win, 400, 300), 0);
  EXPECT_EQ(hud_logo_click(win, 400, 300), 0);
  // Without the link option the logo is still clicked, but points like the strip.
  logo_click_to_url = 0;
  EXPECT_EQ(hud_logo_click(win, 790, 10), 1);
  pending_cursor = -1;
  EXPECT_EQ(hud_frame_mouseover(win, 790, 10), 1);
  EXPECT_EQ(pending_cursor, CURSOR_ARROW);
}

int opened_index = -1;
void record_opener(int index) { opened_index = index; }

TEST_F(HudTest, SpellsAndManufactureDoNotOpenDuringATrade) {
  const int trade = win_create("Trade", -1, 0, 10, 10, 100, 100, WF_GAME_WINDOW);
  mwin_set_id(MW_TRADE, trade);
  win_show(trade);
  for (int index : {MW_SPELL, MW_MANU, MW_INVENT}) mwin_set_opener(index, record_opener);

  for (int index : {MW_SPELL, MW_MANU}) {
    opened_index = -1;
    toggle_window_by_index(index);
    EXPECT_EQ(opened_index, -1) << index;
    EXPECT_EQ(newest_line(), "\x86You can't open this window while on trade.");
  }
  toggle_window_by_index(MW_INVENT);
  EXPECT_EQ(opened_index, MW_INVENT) << "other windows open";
  opened_index = -1;
  toggle_window_by_index(MANAGED_WINDOW_COUNT);
  EXPECT_EQ(opened_index, -1);

  win_hide(trade);
  toggle_window_by_index(MW_SPELL);
  EXPECT_EQ(opened_index, MW_SPELL) << "after the trade";
  for (int index : {MW_SPELL, MW_MANU, MW_INVENT}) mwin_set_opener(index, nullptr);
}

TEST_F(HudTest, FrameRateSampleFollowsTheClock) {
  // The first frame finds the sample due: 1 frame in 1000 + 1000 ms.
  count_frame_for_sample(1000);
  EXPECT_EQ(current_fps(), 0);
  // 51 frames 20 ms apart; the one at 2020 ms passes the next sample's time.
  for (uint32_t t = 1020; t <= 2000; t += 20) count_frame_for_sample(t);
  EXPECT_EQ(current_fps(), 0) << "not yet due at 2000 ms";
  count_frame_for_sample(2020);
  EXPECT_EQ(current_fps(), 51 * 1000 / 1020);
  EXPECT_FLOAT_EQ(average_fps(), 50.0f / 5) << "the four older samples are 0";
  // Five more seconds at 50 frames: the five newest samples are all 50.
  uint32_t t = 2020;
  for (int second = 0; second < 5; ++second)
    for (int frame = 0; frame < 50; ++frame) count_frame_for_sample(t += 20);
  EXPECT_EQ(current_fps(), 50);
  EXPECT_NEAR(average_fps(), 50.0f, 0.5f);
}

TEST_F(HudTest, PickingReadsThePixelLessOftenAtLowFrameRates) {
  const int saved = mouse_limit;
  mouse_limit = 15;
  struct row {
    int fps, interval;
  };
  for (const row& r : {row{0, 1}, row{4, 1}, row{5, 3}, row{12, 6}, row{25, 10}, row{39, 15}, row{60, 15}})
    EXPECT_EQ(picking_interval(r.fps), r.interval) << r.fps << " fps";
  mouse_limit = 100;
  EXPECT_EQ(picking_interval(60), 20);
  mouse_limit = 3;
  EXPECT_EQ(picking_interval(2), 5) << "a limit below 6 gives 5";
  mouse_limit = saved;
}

TEST_F(HudTest, SlowFramesSwitchShadowsAndEyeCandyOffUntilFramesAreFastAgain) {
  const int saved_shadows = shadows_on, saved_candy = use_eye_candy, saved_limit = current_frame_limit;
  shadows_on = 1;
  use_eye_candy = 1;
  no_adjust_shadows = 0;
  current_frame_limit = limit_fps;
  const int before = last_text_line;

  // The average is 0 (below 5): ten low frames do nothing, the eleventh switches both off.
  for (int frame = 0; frame < 10; ++frame) adapt_to_frame_rate();
  EXPECT_EQ(shadows_on, 1);
  EXPECT_EQ(last_text_line, before);
  adapt_to_frame_rate();
  EXPECT_EQ(shadows_on, 0);
  EXPECT_EQ(use_eye_candy, 0);
  EXPECT_EQ(newest_line(), "\x7fLow framerate detected, shadows and eye candy disabled!");
  for (int frame = 0; frame < 30; ++frame) adapt_to_frame_rate();
  EXPECT_EQ((last_text_line - before + TEXT_BUFFER_LINES) % TEXT_BUFFER_LINES, 1) << "printed once";

  // Fast frames again (five samples of 50): both come back.
  uint32_t t = 1000;
  for (int second = 0; second < 6; ++second)
    for (int frame = 0; frame < 50; ++frame) count_frame_for_sample(t += 20);
  ASSERT_GE(average_fps(), 5.0f);
  adapt_to_frame_rate();
  EXPECT_EQ(shadows_on, 1);
  EXPECT_EQ(use_eye_candy, 1);

  // A reduced frame limit (the window lost focus) switches them off at once, silently.
  const int lines = last_text_line;
  current_frame_limit = limit_fps + 3;
  adapt_to_frame_rate();
  EXPECT_EQ(shadows_on, 0);
  EXPECT_EQ(use_eye_candy, 0);
  EXPECT_EQ(last_text_line, lines);
  current_frame_limit = limit_fps;
  adapt_to_frame_rate();
  EXPECT_EQ(shadows_on, 1);

  // Switched off by the player, they stay off.
  shadows_on = 0;
  current_frame_limit = limit_fps + 3;
  adapt_to_frame_rate();
  current_frame_limit = limit_fps;
  adapt_to_frame_rate();
  EXPECT_EQ(shadows_on, 0);

  shadows_on = saved_shadows;
  use_eye_candy = saved_candy;
  current_frame_limit = saved_limit;
}

}  // namespace
