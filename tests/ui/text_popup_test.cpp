// The text popup: its wrapped text, the row of buttons under it, clicks that reach the
// buttons' functions, and its window drawn under Xvfb.
#include "ui/text_popup.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "gfx/gl_test_window.h"
#include "gfx/text.h"
#include "ui/widgets.h"
#include "window_fixture.h"

using orvane::TextPopup;

namespace {

const std::string long_text =
    "\x7fWarning!\n\n\x85The encryption certificate sent by the server could not be verified. This could mean "
    "that someone is intercepting your connection with the game server.";

class TextPopupTest : public WindowTest {};

}  // namespace

TEST_F(TextPopupTest, TextWrapsToTheLimitAndButtonsLineUpUnderIt) {
  TextPopup popup("Invalid certificate", long_text);
  int close_pressed = 0, continue_pressed = 0;
  popup.set_max_width(300)
      .add_button("Close connection", [&] { return ++close_pressed > 0; })
      .add_button("Continue", [&] { return ++continue_pressed > 0; });

  ui_window* win = win_get(popup.window_id());
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(win->name, "Invalid certificate");
  EXPECT_TRUE(popup.shown());
  // Every wrapped line fits the limit; the text keeps its words and colour bytes.
  const std::string& wrapped = popup.wrapped_text();
  EXPECT_NE(wrapped.find('\r'), std::string::npos) << "the long line was wrapped";
  size_t start = 0;
  while (start <= wrapped.size()) {
    size_t end = wrapped.find_first_of("\r\n", start);
    if (end == std::string::npos) end = wrapped.size();
    EXPECT_LE(font_text_width(reinterpret_cast<const unsigned char*>(wrapped.data() + start), end - start,
                              win->font_category, win->scale),
              300);
    start = end + 1;
  }

  ui_widget* close_button = wgt_find(popup.window_id(), 0);
  ui_widget* continue_button = wgt_find(popup.window_id(), 1);
  ASSERT_NE(close_button, nullptr);
  ASSERT_NE(continue_button, nullptr);
  EXPECT_EQ(close_button->y, continue_button->y) << "one row";
  EXPECT_LT(close_button->x + close_button->width, continue_button->x) << "in the order added, apart";
  EXPECT_GT(continue_button->width, font_text_width(reinterpret_cast<const unsigned char*>("Continue"), 8,
                                                    win->font_category, win->scale));
  EXPECT_GT(close_button->width, continue_button->width) << "fitted to their texts";
  EXPECT_LE(continue_button->x + continue_button->width, win->width);
  EXPECT_LE(close_button->y + close_button->height, win->height);
  EXPECT_EQ(win->screen_x, (window_width - win->width) / 2) << "centred";
  EXPECT_EQ(win->screen_y, (window_height - win->height) / 2);

  // Clicks: a left click on a button runs its function; other clicks and places do nothing.
  win_draw_all(1);  // windows above the bottom layer take input once a frame drew them
  auto click = [&](ui_widget* button, int flags) {
    return win_click_all(win->screen_x + button->x + button->width / 2, win->screen_y + button->y + button->height / 2,
                         flags);
  };
  click(continue_button, CLICK_FLAG_RIGHT);
  EXPECT_EQ(continue_pressed, 0);
  EXPECT_EQ(click(continue_button, CLICK_FLAG_LEFT), popup.window_id());
  EXPECT_EQ(continue_pressed, 1);
  click(close_button, CLICK_FLAG_LEFT);
  EXPECT_EQ(close_pressed, 1);
  win_click_all(win->screen_x + 2, win->screen_y + 2, CLICK_FLAG_LEFT);
  EXPECT_EQ(close_pressed + continue_pressed, 2);
  EXPECT_FALSE(popup.press_button(2));

  popup.hide();
  EXPECT_FALSE(popup.shown());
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
  ASSERT_EQ(other, id);
  popup.reset();
  EXPECT_NE(win_get(other), nullptr);
}

namespace {

class TextPopupDrawingTest : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);  // 800 x 600
    win_free_all();
  }
  void TearDown() override {
    win_free_all();
    GameWindowTest::TearDown();
  }
};

}  // namespace

TEST_F(TextPopupDrawingTest, ButtonsAreFramedInTheirColour) {
  TextPopup popup("Hostname mismatch", "Short text");
  popup.add_button("Close connection", [] { return true; }).add_button("Continue", [] { return true; });
  orvane_test::draw_windows_frame();

  ui_window* win = win_get(popup.window_id());
  for (uint32_t id : {0u, 1u}) {
    ui_widget* button = wgt_find(popup.window_id(), id);
    ASSERT_NE(button, nullptr);
    // The middle of the button's top edge, on either pixel row of the line.
    int x = win->screen_x + button->x + button->width / 2, y = win->screen_y + button->y;
    bool framed = false;
    for (int dy = -1; dy <= 1 && !framed; ++dy) {
      unsigned char p[3] = {0, 0, 0};
      glReadPixels(x, window_height - 1 - (y + dy), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
      framed = std::abs(p[0] - 196) <= 3 && std::abs(p[1] - 145) <= 3 && std::abs(p[2] - 99) <= 3;
    }
    EXPECT_TRUE(framed) << "button " << id;
  }
}
