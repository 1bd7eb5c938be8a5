// Session statistics: the session's start, continuation across a reconnection without the
// time offline, the restart on a change of server, the gains and their console line, the
// tab's rows (the overall row's "Total", Session Time, Exp/Min, Distance), the distance walked
// and the Reset button's confirmed double click. The clocks are the test's own.
#include "windows/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "chat/text_buffer.h"
#include "config/translations.h"
#include "core/events.h"
#include "gfx/font_fixture.h"
#include "hud/game_window.h"
#include "hud/hud.h"
#include "net/connection.h"
#include "ui/widgets.h"
#include "ui/windows.h"
#include "windows/range_stats.h"
#include "windows/stats.h"

namespace {

// Milliseconds, moved only by the tests: adding 60000 is one minute of session time. Both fixtures
// set it afresh in SetUp.
uint32_t now = 0;
uint32_t test_clock() { return now; }

constexpr int YOU = 9;

// A layout of round numbers: rows 10 pixels apart from y 20, value columns ending at 200,
// 300 and 400.
session_tab_layout plain_layout() {
  // Fields not set below, such as gap and name_width, stay zero.
  session_tab_layout l{};
  l.margin = 10;
  l.top = 20;
  l.row_step = 10;
  l.right[0] = 100, l.right[1] = 200, l.right[2] = 300, l.right[3] = 400;
  l.width = 410;
  l.height = 20 + 19 * 10;
  return l;
}

// The texts of the row that starts with `name`, left to right.
std::vector<std::string> row(const std::string& name) {
  const auto texts = session_tab_texts(plain_layout());
  std::vector<std::string> out;
  // Stays -1 until the name is found, so an unknown name gives an empty vector. Callers that index
  // the result rely on the row being there.
  int y = -1;
  for (const auto& t : texts) {
    // Only a left-aligned text can be the name, so a value with the same text does not match. Once
    // y is set, the name and the texts after it at that height are collected.
    if (y < 0 && t.halign == 0 && t.text == name) y = t.y;
    if (t.y == y) out.push_back(t.text);
  }
  return out;
}

// Gives an empty string when the buffer holds no line yet. The first byte is the colour, so the
// text starts one further on.
std::string newest_console_line() {
  if (last_text_line < 0 || !text_buffer[last_text_line].text) return "";
  return std::string(text_buffer[last_text_line].text + 1);
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    init_text_buffer();
    log_chat = 0;
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    player_stats = player_stats_record{.researching = NO_RESEARCH};
    init_skill_display_table();
    clear_session();
    session_clock = test_clock;
    now = 1000000;
    set_connection_server("demo.example", 2001, 0);
    // The threshold is a global setting, so it is kept here and put back in TearDown. The value
    // 5000 is the limit that the gain cases are built around.
    kept_threshold = exp_log_threshold;
    exp_log_threshold = 5000;
    ranging_stats = {};
  }
  void TearDown() override {
    clear_session();
    exp_log_threshold = kept_threshold;
    destroy_all_actors();
    // The id is cleared before refresh_your_actor, so the next test does not start with the actor
    // destroyed just above.
    your_actor_id = -1;
    refresh_your_actor();
    cleanup_text_buffers();
  }
  int kept_threshold = 0;
};

// One minute online, five offline and one second online again make 361 seconds on the clock, of
// which 61 count: 00:01:01. Attack is still measured from the first start value, 150 - 100 = 50.
TEST_F(Session, FiveMinutesOfflineAreLeftOut) {
  player_stats.attack_exp = 100;
  begin_or_continue_session();
  now += 60000;
  last_disconnect_time = now;  // lost
  now += 5 * 60000;            // back on the same server after five minutes
  begin_or_continue_session();
  // The note is used up when the session continues, so a later block cannot take the same time off
  // twice.
  EXPECT_EQ(last_disconnect_time, 0u);
  now += 1000;
  EXPECT_EQ(row("Session Time"), (std::vector<std::string>{"Session Time", "00:01:01"}));
  player_stats.attack_exp = 150;
  EXPECT_EQ(row("Attack")[1], "50") << "the start values stay";
}

// The note is 60 seconds older than the session. If it outlived the start, the second call would
// take 180 seconds for time offline, and the two minutes played would not show in full.
TEST_F(Session, AnOfflineNoteFromBeforeTheSessionIsNotTakenOffLater) {
  last_disconnect_time = now;
  now += 60000;
  begin_or_continue_session();  // the first block starts the session
  now += 120000;
  begin_or_continue_session();  // a block resent without a disconnection
  EXPECT_EQ(row("Session Time")[1], "00:02:00");
}

TEST_F(Session, AnotherServerStartsAgain) {
  player_stats.attack_exp = 100;
  begin_or_continue_session();
  player_stats.attack_exp = 180;
  record_exp_gain(SKILL_ATTACK, 80);
  // Only the host name differs from the one in SetUp; the port is the same, and this still counts
  // as another server.
  set_connection_server("other.example", 2001, 0);
  now += 3000;
  begin_or_continue_session();
  EXPECT_EQ(newest_console_line(), "Server changed so resetting session stats");
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[last_text_line].text[0]), 127 + 7);
  // The new start value is 180, the experience at the restart, so the 80 gained before it no
  // longer shows, nor does the recorded gain.
  EXPECT_EQ(row("Attack"), (std::vector<std::string>{"Attack", "0", "0", "0"}));
  EXPECT_EQ(row("Session Time")[1], "00:00:00");
}

TEST_F(Session, GainsAtTheThresholdPrintAndOverallNever) {
  begin_or_continue_session();
  const struct {
    int skill, gain;
    bool prints;
  } cases[] = {
      {SKILL_ATTACK, 4999, false},
      {SKILL_ATTACK, 5000, true},
      {SKILL_RANGING, 7000, true},
      {SKILL_OVERALL, 9000, false},
  };
  // The threshold itself prints and one below it does not: 5000 against 4999. The overall skill
  // stays silent even at 9000, which is above the threshold.
  for (const auto& c : cases) {
    const int before = last_text_line;
    record_exp_gain(c.skill, c.gain);
    EXPECT_EQ(last_text_line != before, c.prints) << c.skill << " " << c.gain;
    if (c.prints) {
      const std::string want = "You gained " + std::to_string(c.gain) + " exp for " +
                               skill_display_table[c.skill].name->name + ".";
      EXPECT_EQ(newest_console_line(), want);
      EXPECT_EQ(static_cast<unsigned char>(text_buffer[last_text_line].text[0]), 127 + 10);
    }
  }
  exp_log_threshold = 0;
  const int before = last_text_line;
  record_exp_gain(SKILL_ATTACK, 100000);
  EXPECT_EQ(last_text_line, before) << "threshold 0 prints nothing";
  // SKILL_OVERALL is 12, the last row, so 13 must be ignored; the attack figures checked next
  // still hold the 100000 recorded before it.
  record_exp_gain(13, 5);  // no such row
  EXPECT_EQ(max_exp_gain[SKILL_ATTACK], 100000);
  EXPECT_EQ(last_exp_gain[SKILL_ATTACK], 100000);
  record_exp_gain(SKILL_ATTACK, 20);
  EXPECT_EQ(max_exp_gain[SKILL_ATTACK], 100000) << "the largest stays";
  EXPECT_EQ(last_exp_gain[SKILL_ATTACK], 20);
}

TEST_F(Session, TheOverallRowReadsTotalWhenTheSkillsSumToMore) {
  begin_or_continue_session();
  player_stats.attack_exp += 30;
  player_stats.magic_exp += 20;
  player_stats.overall_exp += 40;
  // The skills gained 30 + 20 = 50, more than the overall gain of 40, so the row shows their sum
  // under another name, with dashes for the other two figures. With 20 more the overall gain is
  // 60, and the row is "Overall" again.
  EXPECT_EQ(row(totalxp_str), (std::vector<std::string>{totalxp_str, "50", "-", "-"}));
  player_stats.overall_exp += 20;
  EXPECT_EQ(row("Overall"), (std::vector<std::string>{"Overall", "60", "0", "0"}));
}

TEST_F(Session, ExpPerMinuteRightAfterResetDividesByOneMillisecond) {
  begin_or_continue_session();
  now += 60000;
  player_stats.attack_exp += 30;
  EXPECT_EQ(row("Exp/Min")[1], "30.00");
  reset_session();
  // No time has passed since the reset, so the elapsed time is taken as 1 millisecond instead of
  // dividing by zero. One point then reads as 1 * 60000 / 1 = 60000.00 a minute.
  EXPECT_EQ(row("Exp/Min")[1], "0.00");
  player_stats.attack_exp += 1;
  EXPECT_EQ(row("Exp/Min")[1], "60000.00");
}

TEST_F(Session, ResetClearsTheRangingCountersAndTheDistanceAndTakesNewStarts) {
  your_actor_id = YOU;
  add_actor_to_registry(create_actor_record(YOU, 0, 10.0, 10.0, 0.0, 0.0f, 1.0f), nullptr);
  refresh_your_actor();
  begin_or_continue_session();
  // The first call counts 1 although the actor has not been moved; the second finds the same tile
  // and adds nothing. The distance is therefore 1 before the step below and 2 after it.
  count_tile_moves();
  count_tile_moves();  // standing still
  EXPECT_EQ(session_distance(), 1);
  actor_record* you = nullptr;
  release_actor_registry(acquire_registry_actor_by_id(YOU, &you));
  {
    actor_registry_token token = acquire_registry_actor_by_id(YOU, &you);
    ASSERT_TRUE(you);
    // The actor is changed while the registry token is held, and the token is given back before
    // count_tile_moves runs.
    you->tile_x += 1;
    release_actor_registry(token);
  }
  count_tile_moves();
  EXPECT_EQ(row("Distance")[1], "2");
  player_stats.ranging_exp += 40;
  count_ranging_shot(2);
  EXPECT_EQ(ranging_stats.exp_at_last_shot, 40u) << "the session's ranging experience";
  EXPECT_EQ(ranging_session_exp(), 40u);
  reset_session();
  EXPECT_EQ(ranging_stats.shots, 0u);
  EXPECT_EQ(ranging_stats.hits, 0u);
  EXPECT_EQ(ranging_stats.critical_hits, 0u);
  EXPECT_EQ(session_distance(), 0);
  // The player still has the 40 points of ranging experience; the session figure is 0 because the
  // reset took 40 as the new start.
  EXPECT_EQ(ranging_session_exp(), 0u);
}

TEST_F(Session, RowsAreFoundByTheirPlace) {
  const session_tab_layout l = plain_layout();
  EXPECT_EQ(session_row_at(l, 50, 39), -1) << "the header";
  EXPECT_EQ(session_row_at(l, 50, 40), 0);
  // The rows begin at y 40, two steps below the top, and each takes 10 pixels. Row 12 covers 160
  // to 169, so 169 is its last pixel and 170 belongs to no row.
  EXPECT_EQ(session_row_at(l, 50, 40 + 12 * 10 + 9), SKILL_OVERALL);
  EXPECT_EQ(session_row_at(l, 50, 40 + 13 * 10), -1);
  session_selected_row = 2;
  session_hovered_row = 3;
  for (const auto& t : session_tab_texts(l)) {
    // Texts outside the skill rows, such as the header, give -1 here and so must be white.
    const int r = session_row_at(l, 50, t.y);
    EXPECT_EQ(t.colour, r == 2 ? SESSION_SELECTED : r == 3 ? SESSION_HOVERED : SESSION_WHITE) << t.text;
  }
}

// The tab in a real window: measured columns and the Reset button's double click.
class SessionTab : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    ASSERT_TRUE(font_load_all());
    static const bool strings_ready = (init_localised_strings(), true);
    (void)strings_ready;
    init_text_buffer();
    win_free_all();
    player_stats = player_stats_record{.researching = NO_RESEARCH};
    init_skill_display_table();
    clear_session();
    session_clock = test_clock;
    // The window code's clock is the test's too, so the time between two clicks is set by moving
    // now.
    win_clock = test_clock;
    now = 500000;
    kept_disable = disable_double_click;
    // The Reset button's double click is under test, so the setting that turns double clicks off
    // must be off itself. The old value returns in TearDown.
    disable_double_click = 0;
    tab = win_create("Session", -1, 0, 0, 0, 100, 100, WF_UI_SCALED);
    ASSERT_GE(tab, 0);
    init_session_tab(tab);
  }
  void TearDown() override {
    disable_double_click = kept_disable;
    win_free_all();
    clear_session();
    cleanup_text_buffers();
    FontFixture::TearDown();
  }
  // Finds the button as the first widget with a click handler; null if the tab has none, which the
  // test checks before using it.
  ui_widget* reset_button() {
    for (ui_widget* w = win_get(tab)->widgets; w; w = w->next)
      if (w->on_click) return w;
    return nullptr;
  }
  int tab = -1;
  int kept_disable = 0;
};

TEST_F(SessionTab, ColumnsHoldTheirWidestTextsAndResetNeedsADoubleClick) {
  const ui_window* win = win_get(tab);
  // Built from the window's own font, zoom, scale and line height, so it must match the size that
  // init_session_tab gave the window in place of 100 by 100.
  const session_tab_layout l = make_session_tab_layout(win->font_category, win->small_zoom, win->scale, win->line_height);
  EXPECT_EQ(win->width, l.width);
  EXPECT_EQ(win->height, l.height);
  const int widest_name = font_text_width(reinterpret_cast<const unsigned char*>("Session Time"), 12,
                                          win->font_category, win->small_zoom);
  EXPECT_GE(l.name_width, widest_name);
  for (int c = 1; c < 4; ++c) EXPECT_GT(l.right[c] - l.right[c - 1], l.gap);
  ui_widget* reset = reset_button();
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->x + reset->width, l.right[3]);
  EXPECT_EQ(reset->y, l.reset_top);

  begin_or_continue_session();
  now += 1000;
  player_stats.attack_exp += 10;
  wgt_send_click(reset, 1, 1, CLICK_FLAG_LEFT);
  EXPECT_EQ(row("Attack")[1], "10") << "one click resets nothing";
  // 600 milliseconds is too long for a pair, but the late click counts as the first of a new one:
  // the third, 300 later, completes it and resets.
  now += 600;
  wgt_send_click(reset, 1, 1, CLICK_FLAG_LEFT);
  EXPECT_EQ(row("Attack")[1], "10") << "too slow for a double click";
  now += 300;
  wgt_send_click(reset, 1, 1, CLICK_FLAG_LEFT);
  EXPECT_EQ(row("Attack")[1], "0");
  // rfind from position 0 can only match at the start, so 0 means that the help text begins with
  // these words.
  EXPECT_EQ(std::string(session_reset_help_str).rfind("Double-click", 0), 0u) << "the help line says what resets";
}

}  // namespace
