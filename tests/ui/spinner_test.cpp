// The spin box: typing within its limits, the arrows and the wheel, and what it shows.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "ui/spinner.h"
#include "widget_fixture.h"

namespace {
constexpr uint32_t SPIN = 6;
}

// The spinner is given the address of one of the two values here and writes accepted edits
// straight into it, so the tests check the stored value beside the typed text.
class SpinnerTest : public WidgetClassTest {
 protected:
  int whole = 10;
  float real = 1.0f;
  // 100 x 30 at (20, 150), scale 1: the arrows take the right 20 pixels.
  void make(uint8_t kind, float minimum, float maximum, float step, void* value) {
    ASSERT_EQ(wgt_add_spinner_full(win, SPIN, nullptr, 20, 150, 100, 30, minimum, maximum, kind, step, 1.0f, value),
              SPIN);
  }
  std::string text() { return wgt_spinner_text(win, SPIN); }
  // The text as drawn, which can differ from the typed text; a result of 1 from the spinner marks
  // it as red.
  std::string shown(bool* red = nullptr) {
    char out[256];
    int r = wgt_spinner_shown_text(win, SPIN, out, sizeof(out));
    if (red) *red = r == 1;
    return out;
  }
  // Sends characters as key codes with no text character, and '\b' as the backspace key. Other
  // calls put the digit in the character argument instead, the way text input brings it.
  void type(const char* keys) {
    for (const char* k = keys; *k; ++k) {
      if (*k == '\b')
        key_widget(SPIN, SDLK_BACKSPACE, 0);
      else
        key_widget(SPIN, static_cast<uint32_t>(*k), 0);
    }
  }
};

TEST_F(SpinnerTest, AnIntBoxShowsATextBelowItsMinimumInRedAndStoresNothing) {
  make(SPINNER_INT, 1, 50, 1.5f, &whole);
  EXPECT_EQ(text(), "10");
  type("\b");
  EXPECT_EQ(whole, 1) << "every edit that reads within the limits is stored";
  // The text goes from "1" to empty to "0"; neither step changes the stored 1.
  type("\b0");
  EXPECT_EQ(text(), "0");
  EXPECT_EQ(whole, 1) << "0 is below the minimum";
  bool red = false;
  EXPECT_EQ(shown(&red), "0");
  EXPECT_TRUE(red);
  type("5");
  EXPECT_EQ(text(), "05");
  EXPECT_EQ(whole, 5);
  // The typed "05" is drawn from the number it reads as, without the leading 0.
  EXPECT_EQ(shown(&red), "5");
  EXPECT_FALSE(red);
  // "059" reads as 59, above 50, so both text and value become 50.
  type("9");
  EXPECT_EQ(text(), "50") << "above the maximum the text becomes the maximum";
  EXPECT_EQ(whole, 50);

  EXPECT_EQ(key_widget(SPIN, 'a', 0), -1) << "not a digit";
  EXPECT_EQ(key_widget(SPIN, '.', 0), -1) << "an int has no decimals";
  EXPECT_EQ(key_widget(SPIN, '4', 0, KMOD_LCTRL), -1);
  EXPECT_EQ(key_widget(SPIN, 0, '4', KMOD_LALT), -1);
  EXPECT_EQ(text(), "50");

  // A typed row of digits longer than any int is held at the maximum, not overflowed.
  type("\b\b");
  // From the emptied text the value goes 1, 11, then 111 is replaced by 50. After that each
  // further digit makes "501", which is cut back to "50", so the text does not grow with the
  // typing.
  for (int i = 0; i < 300; ++i) key_widget(SPIN, 0, '1');
  EXPECT_EQ(whole, 50);
  EXPECT_EQ(text(), "50");
}

TEST_F(SpinnerTest, AFloatBoxTakesOneSeparatorAndNoDigitAfterALeadingZero) {
  make(SPINNER_FLOAT, 0, 2, 0.25f, &real);
  EXPECT_EQ(text(), "1.00");
  type("\b\b\b\b0");
  EXPECT_EQ(text(), "0");
  EXPECT_FLOAT_EQ(real, 0.0f);
  type("5");
  EXPECT_EQ(text(), "0") << "no digit after a leading 0 before the separator";
  key_widget(SPIN, ',', 0);
  EXPECT_EQ(text(), "0.") << "a comma is a point";
  EXPECT_EQ(shown(), "0.");
  // The first point is refused because "0." has one already, the 5 is taken, and the last point is
  // refused again.
  type(".5.");
  EXPECT_EQ(text(), "0.5");
  EXPECT_FLOAT_EQ(real, 0.5f);
  EXPECT_EQ(shown(), "0.5") << "as many decimals as typed";
  // Three backspaces empty the box, then 3 exceeds the maximum of 2, which is written with two
  // decimals.
  type("\b\b\b3");
  EXPECT_EQ(text(), "2.00");
  EXPECT_FLOAT_EQ(real, 2.0f);
  EXPECT_EQ(shown(), "2.00");
  key_widget(SPIN, 0, '7');  // a character from text input
  EXPECT_EQ(text(), "2.00") << "2.007 is above the maximum";
}

TEST_F(SpinnerTest, ArrowsAndWheelStepWithinTheLimits) {
  whole = 49;
  make(SPINNER_INT, 1, 50, 1.9f, &whole);
  ui_widget* w = wgt_find(win, SPIN);
  // x = 90 is in the arrows' strip from 80 to 100, and y = 5 is in the upper half of the 30
  // pixels, which increases.
  EXPECT_EQ(wgt_send_click(w, 90, 5, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(whole, 50);
  EXPECT_EQ(wgt_send_click(w, 90, 5, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(whole, 50) << "an int at its maximum ignores the increase";
  // The click that could not raise the value still made its sound.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(wgt_send_click(w, 90, 25, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(whole, 49) << "the lower half decreases, by the step cut to 1";
  EXPECT_EQ(text(), "49");
  EXPECT_EQ(wgt_send_click(w, 30, 5, CLICK_FLAG_WHEEL_UP), 1) << "the wheel works over the whole box";
  EXPECT_EQ(whole, 50);
  EXPECT_EQ(clicks, 3) << "silently";
  EXPECT_EQ(wgt_send_click(w, 30, 5, CLICK_FLAG_LEFT), 0) << "left of the arrows";
  EXPECT_EQ(wgt_send_drag(w, 90, 25, CLICK_FLAG_LEFT, 0, 1), 1);
  EXPECT_EQ(wgt_send_drag(w, 90, 25, CLICK_FLAG_LEFT, 0, 1), 1);
  EXPECT_EQ(whole, 48) << "dragging over an arrow repeats it";
  // The next spinner uses the same id, so this one has to go first.
  wgt_destroy(win, SPIN);

  real = 1.9f;
  make(SPINNER_FLOAT, 0, 2, 0.25f, &real);
  w = wgt_find(win, SPIN);
  // 1.9 + 0.25 would be 2.15; the float is set to its limit of 2.
  wgt_send_click(w, 90, 5, CLICK_FLAG_LEFT);
  EXPECT_FLOAT_EQ(real, 2.0f) << "a float is held at its maximum";
  wgt_send_click(w, 90, 5, CLICK_FLAG_LEFT);
  EXPECT_FLOAT_EQ(real, 2.0f);
  EXPECT_EQ(text(), "2.00");
}

TEST_F(SpinnerTest, AnUnknownKindShowsNothingAndItsArrowsOnlySound) {
  // With kind 7 the spinner does not touch the value behind the pointer: keys are refused, and the
  // arrow click is taken but leaves the 10 alone.
  make(7, 0, 100, 1, &whole);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(key_widget(SPIN, '5', 0), -1);
  EXPECT_EQ(wgt_send_click(wgt_find(win, SPIN), 90, 5, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(whole, 10);
  // A missing spinner gives null rather than an empty text, so the call is made directly: text()
  // would build a std::string from null.
  EXPECT_EQ(wgt_spinner_text(win, 99), nullptr);
}
