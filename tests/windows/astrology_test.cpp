// Astrology: which server lines are forecasts and what they keep, the bar values by kind and
// level with the capping warning once per forecast, the window's places, and the window with
// its console print. Text goes to a recording target; no window system is needed.
#include "windows/astrology.h"

#include <gtest/gtest.h>

#include <string>

#include "chat/text_buffer.h"
#include "config/translations.h"
#include "support/test_support.h"
#include "windows/window_fixture.h"
#include "ui/context_menus.h"
#include "ui/managed_windows.h"
#include "ui/windows.h"
#include "windows/stats.h"

namespace {

// Kept as a separate string because a hex escape takes every hex digit that follows: "\x81Att" in
// one literal would read the A as part of the escape.
const std::string C = "\x81";  // a server line's colour byte

// Each test starts with no forecast and fixed levels. The player's stats and the details option
// are globals shared with other tests, so TearDown puts the stats back and clears the option.
class Astrology : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it has to be checked here
    // before going on.
    if (HasFatalFailure()) return;
    reset_astrology();
    // Must come before the two levels below are set, or TearDown would restore the test's own
    // numbers.
    kept_stats = player_stats;
    // The amplitudes are a twentieth of the base level in whole numbers: 60 / 20 = 3 and 100 / 20
    // = 5.
    player_stats.attack.base = 60;   // A = 3
    player_stats.defense.base = 100;  // D = 5
    astro_always_show_details = 0;
  }
  void TearDown() override {
    reset_astrology();
    player_stats = kept_stats;
    astro_always_show_details = 0;
    WindowFixture::TearDown();
  }
  static int parse(const std::string& line) { return parse_astrology_text(line.c_str()); }
  // Returns only the bars the current forecast has: two for a pair (mode 0), three for a forecast
  // over time (mode 1). The array has room for the larger count.
  static std::vector<float> bars() {
    float v[3];
    const int n = astrology_bar_values(v);
    return std::vector<float>(v, v + n);
  }
  player_stats_record kept_stats{};
};

TEST_F(Astrology, ForecastLinesAreRecognisedInBothForms) {
  struct Case {
    std::string line;
    int mode;
    unsigned kind;
    std::string title, label0, label1;
    int v0, v1, v2;
    std::string details;
  };
  const std::string horizons = "Make rare, 20 Minutes: 400, 40 Minutes: -200, 60 Minutes: 800";
  // The rows run in order with no reset between them, and the "Acc: 7" row expects the -1 left by
  // the "Att/Def" row, so moving either changes the result. Details lose the colour byte in mode 1
  // and keep it in mode 0.
  const Case cases[] = {
      {C + horizons, 1, 13, "Make rare predictor", "20 Minutes: 400", "40 Minutes: -200", 400, -200, 800, horizons},
      // Without a comma the title is the whole line; without the later horizons they stay 0.
      {C + "Attack bonus 20 Minutes: 5", 1, 5, "Attack bonus 20 Minutes: 5 predictor", "20 Minutes: 5",
       "40 Minutes: 0", 5, 0, 0, "Attack bonus 20 Minutes: 5"},
      {C + "Items Degrade, 20 Minutes: 1, 40 Minutes: 2, 60 Minutes: 3", 1, 12, "Items Degrade predictor",
       "20 Minutes: 1", "40 Minutes: 2", 1, 2, 3, "Items Degrade, 20 Minutes: 1, 40 Minutes: 2, 60 Minutes: 3"},
      {C + "To hit: 4, To damage: -6", 0, 1, "Criticals indicator", "To hit: 4", "To damage: -6", 4, -6, 3,
       C + "To hit: 4, To damage: -6"},
      {C + "Att: 2, Def: -1", 0, 0, "Att/Def indicator", "Attack: 2", "Defense: -1", 2, -1, 3, C + "Att: 2, Def: -1"},
      // A pair without its second marker keeps the second value of the forecast before.
      {C + "Acc: 7", 0, 2, "Acc/magic indicator", "Accuracy: 7", "Magic: -1", 7, -1, 3, C + "Acc: 7"},
      {C + "Harvest Events Increase: 45, Degrade: 300", 0, 3, "Harvest events inc./degrade indicator",
       "Harvest events increase: 45", "Degrade: 300", 45, 300, 3, C + "Harvest Events Increase: 45, Degrade: 300"},
      {C + "Make rare: 80, Failure: 2", 0, 4, "Make rare/failure indicator", "Make rare: 80", "Failure: 2", 80, 2, 3,
       C + "Make rare: 80, Failure: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(parse(c.line), 1);
    EXPECT_EQ(astro_shown.mode, c.mode);
    EXPECT_EQ(astro_shown.kind, c.kind);
    EXPECT_EQ(astro_shown.title, c.title);
    EXPECT_EQ(astro_shown.labels[0], c.label0);
    EXPECT_EQ(astro_shown.labels[1], c.label1);
    EXPECT_EQ(astro_shown.values[0], c.v0);
    EXPECT_EQ(astro_shown.values[1], c.v1);
    // A pair has no third value of its own, so v2 is not compared for mode 0.
    if (c.mode) EXPECT_EQ(astro_shown.values[2], c.v2);
    EXPECT_EQ(astro_details(), c.details);
  }
  // The lower-case "minutes" shows that the marker is matched by case.
  for (const std::string& other : {C + "Hello there", C + "20 minutes: 5", std::string()}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(parse(other), 0);
  }
  // Called directly because the parse helper takes a std::string, which cannot carry a null
  // pointer.
  EXPECT_EQ(parse_astrology_text(nullptr), 0);
}

// 80 letters plus " predictor" make 90 characters, of which 49 stay ahead of the terminator. The
// line still counts as a forecast.
TEST_F(Astrology, ALongTitleIsCutToItsBuffer) {
  ASSERT_EQ(parse(C + std::string(80, 'x') + ", 20 Minutes: 1"), 1);
  EXPECT_EQ(std::string(astro_shown.title).size(), 49u);
}

// A bar is value / amplitude, negated for inverted kinds and held to -1..1. Def -10 over 5 gives
// -2, held at -1; Make rare 400 over 800 gives 0.5, turned to -0.5. A pair has an amplitude for
// each bar, a forecast over time one for all three.
TEST_F(Astrology, BarsScaleByTheAmplitudesOfTheirKind) {
  struct Case {
    std::string line;
    std::vector<float> want;
  };
  const Case cases[] = {
      {C + "Att: 3, Def: -10", {1.0f, -1.0f}},                     // A 3, D 5
      {C + "To hit: 4, To damage: -2", {0.5f, -0.25f}},            // 8, 8
      {C + "Acc: -3, Magic: 9", {-1.0f, 1.0f}},                    // A, 9
      {C + "Harvest Events Increase: 45, Degrade: 450", {0.5f, 0.5f}},  // 90, 900
      {C + "Make rare: 400, Failure: -9", {-0.5f, 1.0f}},          // 800 and 9, inverted
      {C + "Attack bonus, 20 Minutes: 3, 40 Minutes: 0, 60 Minutes: -6", {1.0f, 0.0f, -1.0f}},
      {C + "Defense bonus, 20 Minutes: 5, 40 Minutes: -1, 60 Minutes: 0", {1.0f, -0.2f, 0.0f}},
      {C + "Magic bonus, 20 Minutes: 9, 40 Minutes: 3, 60 Minutes: 0", {1.0f, 1.0f / 3, 0.0f}},
      {C + "Harvest events increase, 20 Minutes: 90, 40 Minutes: 0, 60 Minutes: 0", {1.0f, 0.0f, 0.0f}},
      // Make rare +800 fills the negative side: its amplitude is inverted.
      {C + "Make rare, 20 Minutes: 800, 40 Minutes: -400, 60 Minutes: 0", {-1.0f, 0.5f, 0.0f}},
      {C + "Failure, 20 Minutes: 9, 40 Minutes: 0, 60 Minutes: 0", {-1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(parse(c.line), 1);
    const std::vector<float> got = bars();
    // Fatal, since the loop below indexes both vectors by the size of the first.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6f) << "bar " << i;
  }
}

TEST_F(Astrology, AnAmplitudeOfZeroCountsAsOne) {
  // 19 / 20 is 0 in whole numbers, which would otherwise be the divisor of every bar.
  player_stats.attack.base = 19;  // A = 0: a level below 20
  ASSERT_EQ(parse(C + "Attack bonus, 20 Minutes: 1, 40 Minutes: -1, 60 Minutes: 0"), 1);
  EXPECT_EQ(bars(), (std::vector<float>{1.0f, -1.0f, 0.0f}));
  struct Case {
    int amplitude, value, invert;
    float want;
  };
  // With amplitude 0 taken as 1, 5 becomes 5 and is held at 1, while -5 inverted becomes 5 and is
  // also held at 1. The last two rows stay in range: 2 / 4 inverted and -2 / 4 both give -0.5.
  const Case cases[] = {{0, 0, 0, 0.0f}, {0, 5, 0, 1.0f}, {0, -5, 1, 1.0f}, {4, 2, 1, -0.5f}, {4, -2, 0, -0.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(astrology_value(c.amplitude, c.value, c.invert), c.want);
}

// Both bars are out of range (40 / 8 = 5, -60 / 8 = -7.5), yet only the first is logged, and
// repeated frames add nothing. Parsing a new line arms the warning again, even for the same kind.
TEST_F(Astrology, TheCappingWarningIsLoggedOncePerForecast) {
  orvane_test::LogWatch log;
  ASSERT_EQ(parse(C + "To hit: 40, To damage: -60"), 1);
  for (int frame = 0; frame < 5; ++frame) bars();
  EXPECT_EQ(log.count("Capped astro for Criticals indicator: amp=8 value=40 invert=0"), 1u);
  EXPECT_EQ(log.count("Capped astro"), 1u) << "once for the forecast, whichever bar";
  ASSERT_EQ(parse(C + "To hit: 50, To damage: -60"), 1);
  bars();
  EXPECT_EQ(log.count("Capped astro"), 2u) << "again for the next forecast";
}

TEST_F(Astrology, TheWindowPlacesItsBarsByScaleAndLineHeight) {
  const astro_layout three = compute_astro_layout(1.0f, 15, 30, 1);
  EXPECT_EQ(three.margin, 5);
  EXPECT_EQ(three.left, 30);
  EXPECT_EQ(three.half, 135);
  EXPECT_EQ(three.bar_height, 10);
  EXPECT_EQ(three.row_step, 40);
  EXPECT_EQ(three.bar_top[0], 40);
  EXPECT_EQ(three.bar_top[1], 80);
  EXPECT_EQ(three.bar_top[2], 120);
  EXPECT_EQ(three.width, 330);
  EXPECT_EQ(three.height, 10 + 120 + 20 + 30);
  // The last argument is the forecast's mode: 0 lays out two rows, 1 three.
  const astro_layout pair = compute_astro_layout(1.0f, 15, 30, 0);
  EXPECT_EQ(pair.height, three.height - 40) << "one row step less";
  const astro_layout big = compute_astro_layout(1.5f, 20, 40, 1);
  EXPECT_EQ(big.margin, 8);
  EXPECT_EQ(big.half, 203);
  EXPECT_EQ(big.width, 2 * 45 + 2 * 203);
}

TEST_F(Astrology, AForecastOpensTheWindowAndPrintsOnRequest) {
  EXPECT_EQ(astrology_window_id(), -1);
  ASSERT_EQ(parse(C + "Make rare, 20 Minutes: 400, 40 Minutes: -200, 60 Minutes: 800"), 1);
  ui_window* win = win_get(astrology_window_id());
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "Astrology");
  EXPECT_TRUE(win_is_shown(win->id));
  // The third argument can be 0 here because it does not affect the width.
  EXPECT_EQ(win->width, compute_astro_layout(win->scale, win->small_line_height, 0, 1).width);
  // Lines are counted from here, so text already in the console does not matter. Each print adds
  // two lines, the title and then the details.
  const int before = last_text_line;
  print_astro_details();
  ASSERT_EQ(last_text_line, before + 2);
  EXPECT_EQ(std::string(text_buffer[last_text_line - 1].text + 1), "Make rare predictor");
  // Compared as unsigned because 137 does not fit a signed char, and plain char may be signed.
  EXPECT_EQ(static_cast<unsigned char>(text_buffer[last_text_line - 1].text[0]), 127 + 10);
  EXPECT_EQ(std::string(text_buffer[last_text_line].text + 1),
            "Make rare, 20 Minutes: 400, 40 Minutes: -200, 60 Minutes: 800");

  // Hidden by "Ok"; the next forecast shows it again, printed at once when always asked.
  win_hide(win->id);
  // From here parsing prints by itself, which accounts for the second pair of lines in before + 4.
  astro_always_show_details = 1;
  ASSERT_EQ(parse(C + "To hit: 1, To damage: 2"), 1);
  EXPECT_TRUE(win_is_shown(win->id));
  EXPECT_EQ(last_text_line, before + 4);
  // Compared from the first byte, unlike the lines above: a pair's details still carry the
  // server's own colour byte.
  EXPECT_EQ(std::string(text_buffer[last_text_line].text), C + "To hit: 1, To damage: 2");
  win_draw(win);  // draws without GL: the texts only
}

}  // namespace
