// The basic widgets without drawing: label and button sizes, check boxes and buttons clicked
// through synthetic mouse events, the double-click guard, and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/text.h"
#include "hud/game_window.h"
#include "support/test_support.h"
#include "ui/basic_widgets.h"
#include "window_fixture.h"

using namespace ui_events;

namespace {
// Both tallies live at namespace scope and so outlast a test, which is why SetUp empties them
// before each one.
std::vector<std::string> clicks;
int sounds = 0;

// Builds one line per click, such as "box 3 at 5,10". The widget's user data must already be a C
// string, because the pointer is turned into a std::string without a null check.
int note_click(ui_widget* w, int x, int y, int, void* data) {
  clicks.push_back(std::string(static_cast<const char*>(data)) + " " + std::to_string(w->id) + " at " +
                   std::to_string(x) + "," + std::to_string(y));
  return 1;
}

// Measures with the font code itself, so the expected widths follow the loaded font instead of
// fixed pixel numbers.
int width_of(const char* text, float scale, int category = 0) {
  return font_text_width(reinterpret_cast<const unsigned char*>(text), strlen(text), category, scale);
}
}  // namespace

class BasicWidgetTest : public WindowTest {
 protected:
  int win = -1;
  void SetUp() override {
    WindowTest::SetUp();
    clicks.clear();
    sounds = 0;
    // The lambda captures nothing and can do so because the counter is a namespace variable.
    wgt_button_click_sound = [] { ++sounds; };
    disable_double_click = 0;
    // The position 100, 100 must match the offsets that click_at adds, or the clicks miss their
    // widgets.
    win = game_window_at("W", 100, 100, 400, 300);
    win_draw_all(1);  // the first frame lets ordinary windows take input
  }
  // A click at a point inside the window's content, through the event pump.
  void click_at(int x, int y, uint8_t which = SDL_BUTTON_LEFT) { click(100 + x, 100 + y, which); }
};

TEST_F(BasicWidgetTest, LabelsMeasureTheirTextOnceAndAgainWhenResizedWithZero) {
  uint32_t id = wgt_add_label_full(win, 7, nullptr, 10, 20, 0, 1.5f, "Hello");
  ASSERT_EQ(id, 7u);
  EXPECT_EQ(wgt_width(win, id), width_of("Hello", 1.5f));
  EXPECT_EQ(wgt_height(win, id), font_line_height(0, 1.5f));

  // Changing the text does not measure it again; only the resize with zeros below does.
  EXPECT_EQ(wgt_label_set_text(win, id, "Hello, traveller"), 1);
  EXPECT_EQ(wgt_width(win, id), width_of("Hello", 1.5f)) << "the size stays until resized";
  wgt_resize(win, id, 0, 0);
  EXPECT_EQ(wgt_width(win, id), width_of("Hello, traveller", 1.5f));
  // Each dimension is judged on its own: 5 is kept as the width, while -3 counts like 0 and the
  // height returns to the line height.
  wgt_resize(win, id, 5, -3);
  EXPECT_EQ(wgt_width(win, id), 5) << "a size above 0 stays";
  EXPECT_EQ(wgt_height(win, id), font_line_height(0, 1.5f));

  std::string long_text(300, 'w');
  wgt_label_set_text(win, id, long_text.c_str());
  wgt_resize(win, id, 0, 0);
  EXPECT_EQ(wgt_width(win, id), width_of(std::string(WIDGET_TEXT_MAX, 'w').c_str(), 1.5f)) << "cut to 255";

  // Without an id from the caller the widget gets one from FIRST_FREE_WIDGET_ID upwards.
  uint32_t next = wgt_add_label(win, nullptr, "x", 0, 0);
  EXPECT_GE(next, FIRST_FREE_WIDGET_ID);
  EXPECT_FLOAT_EQ(wgt_find(win, next)->text_scale, 1.0f);
  EXPECT_EQ(wgt_find(win, next)->widget_class, &label_wclass);
}

TEST_F(BasicWidgetTest, CheckBoxClicksFlipTheBoundIntSoundAndCallTheHandler) {
  int bound = 5;
  uint32_t box = wgt_add_checkbox_full(win, 3, nullptr, 50, 60, 20, 20, 1.0f, 0, &bound);
  wgt_set_click_handler(win, box, note_click);
  wgt_set_user_data(win, box, const_cast<char*>("box"));

  // Window point 55,70 is screen point 155,170, and less the box's corner at 50,60 it reaches the
  // handler as 5,10.
  click_at(55, 70);
  EXPECT_EQ(bound, 0) << "any non-zero value counts as ticked";
  EXPECT_EQ(sounds, 1);
  // Stops the test here if no click was recorded, since reading the first entry of an empty vector
  // is undefined.
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], "box 3 at 5,10");
  // The last pixel inside the box: 50 + 20 - 1 = 69 across and 60 + 20 - 1 = 79 down.
  click_at(69, 79);
  EXPECT_EQ(bound, 1);
  click_at(55, 70, SDL_BUTTON_RIGHT);
  EXPECT_EQ(bound, 0) << "every button ticks";

  // This call takes screen coordinates, hence 155,170 for the point clicked before. The window
  // still reports the turn as its own although the box ignores it.
  EXPECT_EQ(win_click_all(155, 170, CLICK_FLAG_WHEEL_UP), win);
  EXPECT_EQ(bound, 0) << "a wheel turn does not";
  EXPECT_EQ(sounds, 3);
  click_at(45, 70);
  EXPECT_EQ(bound, 0) << "beside the box";

  // With a null pointer the box keeps its state in an int of its own, which starts at 0.
  uint32_t own = wgt_add_checkbox(win, nullptr, 100, 60, 20, 20, nullptr);
  EXPECT_EQ(wgt_checkbox_get(win, own), 0);
  click_at(110, 70);
  EXPECT_EQ(wgt_checkbox_get(win, own), 1);
  EXPECT_EQ(wgt_checkbox_set(win, own, 0), 1);
  EXPECT_EQ(wgt_checkbox_get(win, own), 0);
  // Setting stores the number as given, so 7 stays 7, whereas a click leaves only 0 or 1.
  EXPECT_EQ(wgt_checkbox_set(win, box, 7), 1);
  EXPECT_EQ(bound, 7);
  // A missing widget gives -1, which can't be confused with an unticked box's 0.
  EXPECT_EQ(wgt_checkbox_get(win, 999), -1);
}

TEST_F(BasicWidgetTest, FittedButtonsFollowTheirTextAndAFontChangeGivesThemTheStandardHeight) {
  uint32_t fitted = wgt_add_button_full(win, 1, nullptr, 10, 10, 0, 0, 1.0f, 0, "Play");
  EXPECT_EQ(wgt_width(win, fitted), width_of("Play", 1.0f) + 30);
  EXPECT_EQ(wgt_height(win, fitted), font_line_height(0, 1.0f) + 12);
  EXPECT_EQ(wgt_button_size_for_text("Play", 0, 1.0f), width_of("Play", 1.0f) + 30);
  // The height padding grows with the scale: 12 at 1.0 becomes 24 at 2.0. Only the height is 0
  // here, so the width stays as given.
  uint32_t wide = wgt_add_button_full(win, 2, nullptr, 10, 60, 120, 0, 2.0f, 0, "Quit");
  EXPECT_EQ(wgt_width(win, wide), 120);
  EXPECT_EQ(wgt_height(win, wide), font_line_height(0, 2.0f) + 24);

  // After the font change the height is 30 times the scale, giving 30 for the first button and 60
  // for the one at 2.0.
  win_font_changed(win_get(win), 0);
  EXPECT_EQ(wgt_height(win, fitted), 30) << "whatever the font's line height";
  EXPECT_EQ(wgt_width(win, fitted), width_of("Play", 1.0f) + 30);
  EXPECT_EQ(wgt_width(win, wide), 120) << "a fixed width stays";
  EXPECT_EQ(wgt_height(win, wide), 60);

  // A width above 0 turns the fitted button into one of fixed width, which the next resize relies
  // on.
  wgt_button_resize(win, fitted, 200, 0, 1.0f);
  EXPECT_EQ(wgt_width(win, fitted), 200);
  EXPECT_EQ(wgt_height(win, fitted), 30);
  wgt_button_resize(win, fitted, 0, 0, 2.0f);
  EXPECT_EQ(wgt_width(win, fitted), 200) << "0 keeps the fixed width";
  EXPECT_EQ(wgt_height(win, fitted), 60);
  EXPECT_EQ(wgt_button_resize(win, 99, 10, 10, 1.0f), 0);

  uint32_t plain = wgt_add_button(win, nullptr, "Go", 0, 0);
  EXPECT_EQ(wgt_find(win, plain)->widget_class, &button_wclass);
  EXPECT_EQ(wgt_width(win, plain), width_of("Go", 1.0f) + 30);
}

TEST_F(BasicWidgetTest, ButtonClicksCallTheirHandlerAndOnlyTheRoundedOneSounds) {
  uint32_t rounded = wgt_add_button_full(win, 1, nullptr, 10, 10, 100, 30, 1.0f, 0, "Log in");
  uint32_t boxed = wgt_add_button_full(win, 2, nullptr, 10, 100, 100, 30, 1.0f, BUTTON_BOXED, "Settings");
  ASSERT_EQ(wgt_find(win, boxed)->widget_class, &boxed_button_wclass);
  for (uint32_t id : {rounded, boxed}) {
    wgt_set_click_handler(win, id, note_click);
    wgt_set_user_data(win, id, const_cast<char*>("button"));
  }
  // Both clicks land 10,10 inside their button: 20 - 10 each way here, then 20 - 10 and 110 - 100
  // for the boxed one.
  click_at(20, 20);
  EXPECT_EQ(sounds, 1);
  click_at(20, 110);
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(clicks, (std::vector<std::string>{"button 1 at 10,10", "button 2 at 10,10"}));
}

TEST_F(BasicWidgetTest, DoubleClickNeedsTwoClicksWithin500Milliseconds) {
  uint32_t last = 0;
  // Starting far above 500 keeps the initial 0 in last from passing for a recent click.
  now = 100000;
  EXPECT_EQ(double_click_confirmed(&last), 0);
  EXPECT_EQ(last, 100000u);
  now += 499;
  EXPECT_EQ(double_click_confirmed(&last), 1);
  now += 500;
  // A refused click still stores its time, so it can serve as the first of the next pair.
  EXPECT_EQ(double_click_confirmed(&last), 0);
  EXPECT_EQ(last, now);
  disable_double_click = 1;
  // A gap of 10000 would be refused without the option.
  now += 10000;
  EXPECT_EQ(double_click_confirmed(&last), 1) << "the option confirms every click";
  // The option is a global, so it is put back for whatever runs next.
  disable_double_click = 0;
}

TEST_F(BasicWidgetTest, AMissingWindowOrAWidgetOfAnotherClassIsRefused) {
  orvane_test::LogWatch log;
  // An add that fails returns id 0. Each of the five calls uses the unused window 77 and must log
  // its own message, which the count below checks.
  EXPECT_EQ(wgt_add_label_full(77, 1, nullptr, 0, 0, 0, 1.0f, "x"), 0u);
  EXPECT_EQ(wgt_add_button(77, nullptr, "x", 0, 0), 0u);
  EXPECT_EQ(wgt_add_checkbox(77, nullptr, 0, 0, 5, 5, nullptr), 0u);
  EXPECT_EQ(wgt_add_image(77, nullptr, 0, 0, 0, 5, 5, 0, 0, 1, 1), 0u);
  EXPECT_EQ(wgt_add_progress_bar(77, nullptr, 0, 0, 5, 5), 0u);
  EXPECT_EQ(log.count("window 77 is not in use"), 5u);

  uint32_t box = wgt_add_checkbox(win, nullptr, 0, 0, 5, 5, nullptr);
  uint32_t label = wgt_add_label(win, nullptr, "x", 0, 0);
  // The setters refuse a widget of the wrong class with 0, but the check box getter answers -1
  // because 0 is a real state.
  EXPECT_EQ(wgt_label_set_text(win, box, "text"), 0);
  EXPECT_EQ(wgt_progress_bar_set(win, box, 50), 0);
  EXPECT_EQ(wgt_image_set_uv(win, label, 0, 0, 1, 1), 0);
  EXPECT_EQ(wgt_checkbox_get(win, label), -1);
  EXPECT_EQ(wgt_button_resize(win, label, 10, 10, 1.0f), 0);
  // Had the progress bar call written its 50 into the box's data, it could show up here.
  EXPECT_EQ(wgt_checkbox_get(win, box), 0) << "the box's own int is untouched";
}
