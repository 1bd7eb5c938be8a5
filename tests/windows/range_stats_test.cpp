// The Ranging window's figures and its summary on the console: no shots read 0, a critical
// hit is a hit, and "Print To Console" writes the title and the six rows at the next drawing.
#include "windows/range_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/font_fixture.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/session.h"
#include "windows/stats.h"

namespace {

// Gathers the rows' texts in row order, so one comparison checks a whole case.
std::vector<std::string> values() {
  std::vector<std::string> out;
  for (int i = 0; i < RANGING_ROWS; ++i) out.push_back(ranging_row_value(i));
  return out;
}

class Ranging : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma expression runs init_localised_strings while the static is initialised, so it
    // happens once however many tests call this SetUp.
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    player_stats = player_stats_record{.researching = NO_RESEARCH};
    init_skill_display_table();
    clear_session();
    ranging_stats = {};
  }
  void TearDown() override { ranging_stats = {}; }
};

TEST_F(Ranging, TheFiguresOfTheShots) {
  // A shot is 0 for a miss, 1 for a hit and 2 for a critical hit. The critical rate is a share of
  // the hits, not of the shots: in the mix 3 of 4 shots hit, 75.00 %, and 1 of those 3 is
  // critical, 33.33 %.
  const struct {
    const char* name;
    std::vector<int> shots;
    uint32_t exp;
    std::vector<std::string> want;
  } cases[] = {
      {"no shots", {}, 0, {"0", "0", "0", "0.00 %", "0.00 %", "0.00 exp"}},
      {"one critical", {2}, 30, {"1", "1", "0", "100.00 %", "100.00 %", "30.00 exp"}},
      {"misses only", {0, 0}, 0, {"2", "0", "2", "0.00 %", "0.00 %", "0.00 exp"}},
      {"a mix", {1, 0, 2, 1}, 50, {"4", "3", "1", "75.00 %", "33.33 %", "12.50 exp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ranging_stats = {};
    player_stats.ranging_exp = 0;
    for (size_t i = 0; i < c.shots.size(); ++i) {
      // The experience must be in place before the last shot, since count_ranging_shot notes it as
      // it stands at that call. In the mix the fourth call sees 50, and 50 / 4 shots gives 12.50
      // exp.
      if (i + 1 == c.shots.size()) player_stats.ranging_exp = c.exp;
      count_ranging_shot(c.shots[i]);
    }
    EXPECT_EQ(values(), c.want);
  }
  EXPECT_STREQ(ranging_row_label(1), "Successful hits");
  EXPECT_STREQ(ranging_row_label(5), "Exp/arrows");
}

class RangingWindow : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    init_text_buffer();
    log_chat = 0;
    win_free_all();
    ctxmenu_free_all();
    // With no ids left from freed windows, open_ranging_window has to make a new window.
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    player_stats = player_stats_record{.researching = NO_RESEARCH};
    init_skill_display_table();
    clear_session();
    ranging_stats = {};
  }
  void TearDown() override {
    win_free_all();
    ctxmenu_free_all();
    for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i) mwin_set_id(i, -1);
    cleanup_text_buffers();
    ranging_stats = {};
    FontFixture::TearDown();
  }
};

TEST_F(RangingWindow, PrintToConsoleWritesTheSummaryAtTheNextDrawing) {
  open_ranging_window();
  const int id = ranging_window_id();
  ASSERT_GE(id, 0);
  EXPECT_EQ(mwin_get_id(MW_RANGE), id);
  ui_window* win = win_get(id);
  EXPECT_EQ(ctxmenu_line_count(win->title_menu), 8);
  count_ranging_shot(2);

  // "Print To Console", the menu's last line: the first line a click finds from the bottom up.
  ASSERT_EQ(ctxmenu_open(win->title_menu, id, -1), 1);
  ui_window* menu = win_get(ctxmenu_menu_window());
  ASSERT_TRUE(menu);
  // Clicks upwards from the menu's bottom pixel until a line takes the click, so no line height is
  // needed here. The successful click is also the choice itself; ending in the lower half shows
  // that the loop did not just run out at the top.
  int y = menu->height - 1;
  while (y > 0 && !ctxmenu_window_click(menu, menu->width / 2, y, CLICK_FLAG_LEFT)) --y;
  ASSERT_GT(y, menu->height / 2);
  // Taken after the choice and before the drawing, so the 7 new lines can only come from win_draw.
  const int before = last_text_line;
  win_draw(win);
  ASSERT_EQ(last_text_line - before, 7);
  auto line = [](int i) { return std::string(text_buffer[i].text + 1); };
  // The first byte of a line is 127 plus its colour. Without the cast a signed char would turn
  // 137, colour 10, into a negative number.
  auto colour = [](int i) { return static_cast<unsigned char>(text_buffer[i].text[0]) - 127; };
  EXPECT_EQ(line(before + 1), "Ranging");
  EXPECT_EQ(colour(before + 1), 10);
  // Labels are padded to 16 characters, and row i stands at before + 2 + i, after the title.
  EXPECT_EQ(line(before + 2), "Total shots     1");
  EXPECT_EQ(line(before + 5), "Success rate    100.00 %");
  EXPECT_EQ(line(before + 6), "Critical rate   100.00 %");
  EXPECT_EQ(line(before + 7), "Exp/arrows      0.00 exp");
  EXPECT_EQ(colour(before + 7), 3);
  win_draw(win);
  EXPECT_EQ(last_text_line - before, 7) << "once per choice";

  win_hide(id);
  open_ranging_window();
  EXPECT_EQ(ranging_window_id(), id) << "shown again, not made again";
  EXPECT_TRUE(win_is_shown(id));
}

}  // namespace
