// The text popup: its size for known texts and buttons, the row of buttons, a text taller
// than the screen with its scrollbar, the mouse wheel, font changes, clicks that reach the
// buttons' actions, the window's lifetime, and its window drawn under Xvfb.
#include "ui/text_popup.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gfx/fonts.h"
#include "gfx/gl_test_window.h"
#include "gfx/text.h"
#include "hud/hud.h"
#include "ui/basic_widgets.h"
#include "ui/cppwindows.h"
#include "ui/extended_exception.h"
#include "ui/scrollbar.h"
#include "ui/text_box.h"
#include "ui/widgets.h"
#include "drawing_support.h"
#include "window_fixture.h"

using orvane::TextPopup;

namespace {

// The built-in font: 11 pixels a character, lines 19 high and 18 apart, at every category's
// scale 1; window scale 1: gaps of 5, box size 20.
class TextPopupTest : public WindowTest {
 protected:
  // hud_x and hud_y are globals, so their values are kept here and put back in TearDown. With 64
  // and 48 taken off the 800 by 600 screen, a popup has 736 by 552 to sit in.
  void SetUp() override {
    WindowTest::SetUp();
    saved_hud = {hud_x, hud_y};
    hud_x = 64;
    hud_y = 48;
  }
  void TearDown() override {
    hud_x = saved_hud.first;
    hud_y = saved_hud.second;
    WindowTest::TearDown();
  }
  std::pair<int, int> saved_hud;
};

}  // namespace

TEST_F(TextPopupTest, APopupFitsAKnownTextAndCentresInTheFreeScreen) {
  TextPopup popup("Greeting", "Hello");
  ui_window* win = win_get(popup.window_id());
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "Greeting");
  EXPECT_TRUE(popup.shown());
  EXPECT_EQ(popup.gap_width(), 5);
  // "_" + gaps + the text's width + gaps; one line of text with its gaps.
  EXPECT_EQ(win->width, 11 + 10 + 55 + 10);
  EXPECT_EQ(win->height, 19 + 2 * 5 + 1);
  // The width is 86 and the height 30, so x = (736 - 86) / 2 = 325 and y = (552 - 30) / 2 = 261.
  EXPECT_EQ(win->screen_x, (800 - 64 - win->width) / 2);
  EXPECT_EQ(win->screen_y, (600 - 48 - win->height) / 2);
  EXPECT_FALSE(win->flags & WF_TITLE) << "no title bar while everything fits";

  // The text wraps at the width limit.
  popup.set_max_width(100);
  // No update_layout call follows: adding a text must lay the window out by itself, and under the
  // limit set just before.
  popup.add_text("and a longer line of words");
  EXPECT_EQ(popup.text(), "Hello\n\nand a longer line of words") << "a blank line between the texts";
  EXPECT_LE(win->width, 100);
  // The first line counts its full 19 pixels and the six after it 18 each: 19 + 108 + 11 = 138.
  EXPECT_EQ(win->height, 19 + 18 * 6 + 10 + 1) << "seven lines: Hello, blank, five wrapped";
}

TEST_F(TextPopupTest, WithoutTextOrButtonsThePopupTakesItsMinimumSize) {
  TextPopup popup("Empty", "");
  ui_window* win = win_get(popup.window_id());
  ASSERT_NE(win, nullptr);
  // The same sum as for the row of buttons in the next test, with 55 in place of the row's width:
  // 85. An empty text still takes the height of one line.
  EXPECT_EQ(win->width, 2 * 5 + 20 + 55);
  EXPECT_EQ(win->height, 19 + 2 * 5 + 1);
}

TEST_F(TextPopupTest, ButtonsMakeACentredRowUnderTheTextAndCallTheirActions) {
  TextPopup popup("Invalid certificate", "Short text");
  int close_pressed = 0, continue_pressed = 0;
  popup.add_button("Close connection", [&] { return ++close_pressed > 0; })
      .add_button("Continue", [&] { return ++continue_pressed > 0; })
      .add_button("Third", [] { return true; });
  ASSERT_EQ(popup.button_count(), 3u);
  EXPECT_EQ(popup.button_text(1), "Continue");
  const int win_id = popup.window_id();
  // The buttons have widget ids 2, 3 and 4 in the order they were added. Fixed widths make the
  // row's sums independent of the labels, and update_layout has to run after the resizing to place
  // the buttons by them.
  const int widths[] = {60, 70, 80};
  for (int i = 0; i < 3; ++i) wgt_button_resize(win_id, static_cast<uint32_t>(2 + i), widths[i], 0, 1.0f);
  popup.update_layout();
  ui_window* win = win_get(win_id);
  // 60 + 5 + 70 + 5 + 80: the gaps lie between the buttons, none at the ends. In a window 250 wide
  // the row starts at x = 15 and the third button at 155.
  EXPECT_EQ(popup.buttons_width(), 220);
  ui_widget* first = wgt_find(win_id, 2);
  ui_widget* last = wgt_find(win_id, 4);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(first->x, (win->width - 220) / 2);
  EXPECT_EQ(last->x, first->x + 60 + 5 + 70 + 5);
  EXPECT_EQ(first->y, win->height - first->height - 5);
  EXPECT_EQ(win->width, 2 * 5 + 20 + 220) << "the row is wider than the text";

  // A left click on a button runs its action; the wheel over it does not.
  win_draw_all(1);
  // Aims at the button's centre in screen coordinates and goes through the window manager, so the
  // path from window to widget to action is tested as a whole.
  auto click = [&](ui_widget* button, int flags) {
    return win_click_all(win->screen_x + button->x + button->width / 2, win->screen_y + button->y + button->height / 2,
                         flags);
  };
  ui_widget* second = wgt_find(win_id, 3);
  EXPECT_EQ(click(second, CLICK_FLAG_WHEEL_DOWN), win_id) << "the popup takes every click";
  EXPECT_EQ(continue_pressed, 0);
  EXPECT_EQ(click(second, CLICK_FLAG_LEFT), win_id);
  EXPECT_EQ(continue_pressed, 1);
  click(first, CLICK_FLAG_LEFT);
  EXPECT_EQ(close_pressed, 1);
  // press_button counts from 0, so 1 is "Continue", whose widget id is 3. An index past the last
  // button gives false.
  EXPECT_TRUE(popup.press_button(1));
  EXPECT_EQ(continue_pressed, 2);
  EXPECT_FALSE(popup.press_button(7));
  popup.hide();
  EXPECT_FALSE(popup.shown());
}

TEST_F(TextPopupTest, ATextTallerThanTheScreenScrollsInsideAWindowWithATitle) {
  std::string tall;
  // Sixty lines need at least 19 + 59 * 18 = 1081 pixels, about twice the 542 that are free.
  for (int i = 0; i < 60; ++i) tall += "line " + std::to_string(i) + "\n";
  TextPopup popup("Tall", tall);
  ui_window* win = win_get(popup.window_id());
  const int free_height = 600 - 48 - 2 * 5;
  EXPECT_EQ(win->height, free_height);
  EXPECT_TRUE(win->flags & WF_TITLE);
  EXPECT_TRUE(win->flags & WF_RESIZABLE);
  const auto bar = static_cast<uint32_t>(popup.scrollbar_widget_id());
  ui_widget* scrollbar = wgt_find(popup.window_id(), bar);
  ASSERT_NE(scrollbar, nullptr);
  EXPECT_FALSE(scrollbar->flags & WIDGET_INVISIBLE);
  EXPECT_EQ(scrollbar->x, win->width - 20);
  EXPECT_GT(wgt_scrollbar_get_pos(popup.window_id(), bar), -1);

  // The layout done at construction took the whole 542. Now that the window carries its title
  // flag, a further layout leaves the title bar's height out.
  popup.update_layout();
  EXPECT_EQ(win->height, free_height - win->title_height) << "room for the title bar";

  // The wheel scrolls the text by the scrollbar's step.
  win_draw_all(1);
  const auto text_id = static_cast<uint32_t>(popup.text_widget_id());
  text_box_data* text = wgt_textbox_data(popup.window_id(), text_id);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(win_click_all(win->screen_x + win->width / 2, win->screen_y + 3, CLICK_FLAG_WHEEL_DOWN),
            popup.window_id());
  EXPECT_EQ(wgt_scrollbar_get_pos(popup.window_id(), bar), 1);
  EXPECT_EQ(text->first_shown_offset, 7) << "from \"line 1\" on";
}

TEST_F(TextPopupTest, TheWheelOverAPopupWithoutScrollbarChangesNothingAndTheClickIsTaken) {
  TextPopup popup("Short", "two\nlines");
  win_draw_all(1);
  ui_window* win = win_get(popup.window_id());
  text_box_data* text = wgt_textbox_data(popup.window_id(), static_cast<uint32_t>(popup.text_widget_id()));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(win_click_all(win->screen_x + 2, win->screen_y + 2, CLICK_FLAG_WHEEL_DOWN), popup.window_id());
  EXPECT_EQ(text->first_shown_offset, 0);
  EXPECT_EQ(wgt_scrollbar_get_pos(popup.window_id(), static_cast<uint32_t>(popup.scrollbar_widget_id())), 0);
}

TEST_F(TextPopupTest, OnlyTheChatFontAndTheWindowsOwnFontLayItOutAgain) {
  TextPopup popup("Fonts", "Some text");
  // The result tells whether the popup was laid out again: 0 for a category that does not concern
  // it, 1 for one that does.
  EXPECT_EQ(popup.on_font_change(FONT_CATEGORY_BOOK), 0);
  EXPECT_EQ(popup.on_font_change(FONT_CATEGORY_CHAT), 1);
  EXPECT_EQ(popup.on_font_change(win_get(popup.window_id())->font_category), 1);
  // The UI scale refits the buttons and lays the window out again.
  popup.add_button("OK", [] { return true; });
  ui_window* win = win_get(popup.window_id());
  const int width = wgt_width(popup.window_id(), 2);
  // Writing the scale straight into the window refits nothing, so the width read before stays
  // valid for the comparison until on_ui_scale runs.
  win->scale = 2.0f;
  EXPECT_EQ(popup.on_ui_scale(), 1);
  EXPECT_GT(wgt_width(popup.window_id(), 2), width);
}

TEST_F(TextPopupTest, TheWindowGoesWithThePopup) {
  int id = -1;
  {
    TextPopup popup("Title", "Some text");
    id = popup.window_id();
    ASSERT_NE(win_get(id), nullptr);
  }
  EXPECT_EQ(win_get(id), nullptr);

  // A popup whose window was already destroyed (all windows at shutdown) leaves a window
  // made later in the same slot alone.
  auto popup = std::make_unique<TextPopup>("Title", "Some text");
  id = popup->window_id();
  win_destroy(id);
  int other = win_create("Other", -1, 0, 0, 0, 10, 10, 0);
  // The test rests on the new window taking the freed id. With another id, its survival would say
  // nothing about what the popup's destructor does with a stale one.
  ASSERT_EQ(other, id);
  popup.reset();
  EXPECT_NE(win_get(other), nullptr);

  // An action that destroys its own popup does not pull the ground from under itself.
  std::unique_ptr<TextPopup> self = std::make_unique<TextPopup>("Self", "text");
  // The reset runs the popup's destructor while press_button is still on the stack. After the
  // action returns, press_button may not touch the popup's members, and the action's own function
  // object must outlive the button it belonged to, yet its result still has to reach the caller.
  self->add_button("Go", [&] {
    self.reset();
    return true;
  });
  EXPECT_TRUE(self->press_button(0));
  EXPECT_EQ(self, nullptr);
}

TEST_F(TextPopupTest, BindingAnObjectToAWindowThatDoesNotExistThrows) {
  // The binding asks for no base class, just an object with an id and these handlers. No window
  // has the id 77, and the exception must name both that id and the function that refused it.
  struct Object {
    int window_id() const { return 77; }
    int on_click(int) { return 0; }
    int on_resize(int, int) { return 0; }
    int on_ui_scale() { return 0; }
    int on_font_change(int) { return 0; }
  } object;
  try {
    check_and_set_handlers(object);
    FAIL() << "no exception";
  } catch (const orvane::ExtendedException& e) {
    EXPECT_EQ(e.code(), orvane::ExtendedException::ec_invalid_parameter);
    EXPECT_EQ(e.message(), "Invalid window id 77");
    EXPECT_EQ(e.function(), "check_and_set_handlers");
  }
}

namespace {

// Adds nothing to its base. TEST_F takes the suite's name from the class, which keeps the tests
// that need a real drawing surface apart from TextPopupTest.
class TextPopupDrawingTest : public ShownGameWindowTest {};

}  // namespace

TEST_F(TextPopupDrawingTest, ButtonsAreFramedInTheirColourInsideTheWindow) {
  square_buttons = 1;
  TextPopup popup("Hostname mismatch", "Short text");
  popup.add_button("Close connection", [] { return true; }).add_button("Continue", [] { return true; });
  orvane_test::draw_windows_frame();

  ui_window* win = win_get(popup.window_id());
  // The two buttons have the ids 2 and 3. The point examined is on the left edge, half way down,
  // away from the frame's corners.
  for (uint32_t id : {2u, 3u}) {
    ui_widget* button = wgt_find(popup.window_id(), id);
    ASSERT_NE(button, nullptr);
    EXPECT_LE(button->x + button->width, win->width);
    EXPECT_LE(button->y + button->height, win->height);
    EXPECT_TRUE(near_somewhere_around(win->screen_x + button->x, win->screen_y + button->y + button->height / 2, border))
        << "button " << id;
  }
}
