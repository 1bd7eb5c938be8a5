// The HUD timer's record without a window: the half-second count of both modes with the end
// of a countdown, the wheel's steps and clamps, the clicks, the mode changes with and without
// `keep_state`, and the "Set Time" prompt's text.
#include "hud/hud_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events.h"
#include "hud/hud.h"

namespace {

// Names handed to the timer's sound hook land here in call order. The tests compare the whole
// vector, so an extra, missing or reordered sound fails them.
std::vector<std::string> sounds;
void record_sound(const char* name) { sounds.emplace_back(name); }

// Modifier bits that the tests OR into the click flags. They have to match the bits timer_click()
// tests for, or a case with a modifier would run as a plain click.
constexpr int CTRL = 0x40, ALT = 0x100, SHIFT = 0x1;

class HudTimer : public ::testing::Test {
 protected:
  // The timer, its sound hook and keep_state are globals, so each test starts from the same state.
  // The hook is saved before it is replaced, and sounds is cleared last so that nothing played
  // during the set-up is counted.
  void SetUp() override {
    reset_hud_timer();
    saved_sound = hud_timer_sound;
    hud_timer_sound = record_sound;
    hud_timer_keep_state = 0;
    sounds.clear();
  }
  void TearDown() override {
    reset_hud_timer();
    hud_timer_sound = saved_sound;
    hud_timer_keep_state = 0;
  }
  void (*saved_sound)(const char*) = nullptr;
};

// Two ticks make one second, and the tick that finds the phase set is the one that counts. From 3
// with the phase set, ticks 1, 3 and 5 count down, which gives 5; with it clear, ticks 2, 4 and 6
// do, which gives 6.
TEST_F(HudTimer, ACountdownFromThreeEndsOnTheFifthOrSixthTickWithOneAlert) {
  for (bool phase : {false, true}) {
    SCOPED_TRACE(phase ? "phase set at the start" : "phase clear at the start");
    reset_hud_timer();
    sounds.clear();
    hud_timer.start = hud_timer.current = 3;
    hud_timer.phase = phase;
    hud_timer.running = true;
    int ticks = 0;
    // The limit of 20 ticks turns a countdown that never reaches 0 into a failed count instead of
    // an endless loop.
    while (hud_timer.current > 0 && ticks < 20) {
      tick_hud_timer();
      ++ticks;
    }
    EXPECT_EQ(ticks, phase ? 5 : 6);
    // Ten further ticks show that the value stays at 0 and that the alert is not repeated.
    for (int i = 0; i < 10; ++i) tick_hud_timer();
    EXPECT_EQ(hud_timer.current, 0);
    EXPECT_EQ(sounds, std::vector<std::string>{"alert1"});
  }
}

TEST_F(HudTimer, AStopwatchWrapsAndAStoppedTimerOnlyFlipsItsPhase) {
  hud_timer.countdown = false;
  hud_timer.current = 599;
  hud_timer.running = true;
  // With the phase set the very next tick counts, so 599 wraps to 0 at once. The following second
  // needs two ticks.
  hud_timer.phase = true;
  tick_hud_timer();
  EXPECT_EQ(hud_timer.current, 0);
  tick_hud_timer();
  tick_hud_timer();
  EXPECT_EQ(hud_timer.current, 1);
  hud_timer.running = false;
  const bool phase = hud_timer.phase;
  tick_hud_timer();
  EXPECT_EQ(hud_timer.current, 1);
  EXPECT_NE(hud_timer.phase, phase);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(HudTimer, TheWheelStepsTheCountdownStartWithinItsLimits) {
  struct Case {
    const char* what;
    int start, flags, expected;
  } cases[] = {
      {"wheel up lowers by 5", 90, CLICK_FLAG_WHEEL_UP, 85},
      {"wheel down raises by 5", 90, CLICK_FLAG_WHEEL_DOWN, 95},
      {"alt steps 30 and clamps at 0", 20, CLICK_FLAG_WHEEL_UP | ALT, 0},
      {"ctrl steps 1 and clamps at 599", 599, CLICK_FLAG_WHEEL_DOWN | CTRL, 599},
      {"ctrl wins over alt", 50, CLICK_FLAG_WHEEL_DOWN | CTRL | ALT, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_hud_timer();
    hud_timer.start = c.start;
    // A current value unlike every start value, together with a running timer, proves that each
    // wheel step copies the new start into current and stops the timer, even where the clamp
    // leaves start at 599.
    hud_timer.current = 7;
    hud_timer.running = true;
    EXPECT_EQ(timer_click(c.flags), 1);
    EXPECT_EQ(hud_timer.start, c.expected);
    EXPECT_EQ(hud_timer.current, c.expected);
    EXPECT_FALSE(hud_timer.running);
  }
  // In stopwatch mode the wheel does nothing.
  reset_hud_timer();
  hud_timer.countdown = false;
  hud_timer.current = 12;
  EXPECT_EQ(timer_click(CLICK_FLAG_WHEEL_UP), 1);
  EXPECT_EQ(hud_timer.current, 12);
  EXPECT_EQ(hud_timer.start, 90);
}

TEST_F(HudTimer, ClicksStartStopResetAndChangeTheMode) {
  timer_click(CLICK_FLAG_LEFT);
  EXPECT_TRUE(hud_timer.running);
  // Moved away from the start value so that the middle click's reset to 90 can be seen. That reset
  // leaves the timer running.
  hud_timer.current = 40;
  timer_click(CLICK_FLAG_MIDDLE);
  EXPECT_EQ(hud_timer.current, 90);
  EXPECT_EQ(timer_click(CLICK_FLAG_RIGHT), 1);  // only the sound
  EXPECT_TRUE(hud_timer.running);
  timer_click(CLICK_FLAG_LEFT | SHIFT);
  EXPECT_FALSE(hud_timer.countdown);
  EXPECT_FALSE(hud_timer.running);
  EXPECT_EQ(hud_timer.current, 0);
  // Four clicks leave four sounds, and the one that changes the mode comes last.
  EXPECT_EQ(sounds, (std::vector<std::string>{"Button Click", "Button Click", "Button Click", "Window Close"}));
  // Back to a countdown without keep_state: the start value again.
  hud_timer_change_mode();
  EXPECT_TRUE(hud_timer.countdown);
  EXPECT_EQ(hud_timer.current, 90);
}

TEST_F(HudTimer, KeepStateCarriesAStopwatchValueIntoTheCountdown) {
  hud_timer_keep_state = 1;
  hud_timer.countdown = false;
  hud_timer.current = 75;  // 1:15, stopped
  hud_timer_change_mode();
  EXPECT_TRUE(hud_timer.countdown);
  EXPECT_EQ(hud_timer.start, 75);
  EXPECT_EQ(hud_timer.current, 75);
  // From a running countdown to a stopwatch the value and the running state stay.
  hud_timer.running = true;
  hud_timer_change_mode();
  EXPECT_FALSE(hud_timer.countdown);
  EXPECT_TRUE(hud_timer.running);
  EXPECT_EQ(hud_timer.current, 75);
}

// Leading digits are read and the rest is ignored, so "12x" gives 12. Text without a number gives
// 0, and results are clamped to 0..599. An empty text changes nothing, which is why start is still
// 90 after it.
TEST_F(HudTimer, SetTimeReadsADecimalNumberInCountdownModeOnly) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"1000", 599}, {"abc", 0}, {"45", 45}, {"-3", 0}, {"12x", 12}};
  for (const Case& c : cases) {
    reset_hud_timer();
    hud_timer.running = true;
    hud_timer_set_time(c.text);
    EXPECT_EQ(hud_timer.start, c.expected) << c.text;
    EXPECT_EQ(hud_timer.current, c.expected) << c.text;
    EXPECT_FALSE(hud_timer.running) << c.text;
  }
  reset_hud_timer();
  hud_timer_set_time("");
  EXPECT_EQ(hud_timer.start, 90);
  hud_timer.countdown = false;
  hud_timer.current = 5;
  hud_timer_set_time("30");
  EXPECT_EQ(hud_timer.current, 5);
  EXPECT_EQ(hud_timer.start, 90);
}

}  // namespace
