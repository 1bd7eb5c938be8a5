// The server message window: its size for a short text, texts joined by an empty line, a
// text taller than the screen with scrollbar, title bar, resize corner and the wheel, "OK"
// and a fresh window after it, channel 255 with the option off and on, and the text's cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "chat/server_message_window.h"
#include "chat_fixture.h"
#include "core/events.h"
#include "gfx/fonts.h"
#include "gfx/text.h"
#include "ui/scrollbar.h"
#include "ui/text_box.h"

using namespace chat_test;

namespace {

// Drives the server message window from outside: a test posts texts with post_server_message, or
// hands the dispatcher a RAW_TEXT frame, and reads back the window, its text and its widgets. The
// window is looked up by its current id, since "OK" ends it and a later text opens a new one; an
// id of -1 stands for no window. SetUp turns the option on and gives the HUD 64 by 48 pixels,
// which the expected positions subtract from an 800 by 600 screen.
class ServerMessageWindowTest : public ChatTest {
 protected:
  // The base set-up runs first, so that nothing it sets can overwrite the values below.
  void SetUp() override {
    ChatTest::SetUp();
    hud_x = 64;
    hud_y = 48;
    serverpopup = 1;
  }
  void TearDown() override {
    hud_x = hud_y = 0;
    ChatTest::TearDown();
  }

  static ui_window* window() { return win_get(server_message_window_id()); }
  // The text without the soft breaks of its wrapping.
  static std::string text() {
    // Only '\r' is taken out. The '\n' characters belong to the posted text and stay, so a test
    // can compare with what it posted wherever the wrapping fell.
    std::string t = server_message_text();
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    return t;
  }
  static void click_ok() {
    ui_window* win = window();
    // ASSERT returns from this helper alone; after a failure here the calling test goes on.
    ASSERT_NE(win, nullptr);
    ui_widget* ok = wgt_find(win->id, SERVER_MESSAGE_OK_ID);
    ASSERT_NE(ok, nullptr);
    // Widget positions are relative to the window and win_click wants screen coordinates, so the
    // window's position is added; half the button's size aims at its middle.
    win_click(win->id, win->screen_x + ok->x + ok->width / 2, win->screen_y + ok->y + ok->height / 2,
              CLICK_FLAG_LEFT);
  }
  static void receive_raw_text(uint8_t channel, const std::string& text) {
    // The length is little-endian and counts the channel byte, the text and one more: a text of 13
    // bytes gives 15 in a frame of 17 bytes.
    bytes frame = {RAW_TEXT, static_cast<uint8_t>((text.size() + 2) & 0xFF), static_cast<uint8_t>((text.size() + 2) >> 8),
                   channel};
    frame.insert(frame.end(), text.begin(), text.end());
    dispatch_server_message(frame.data(), static_cast<uint32_t>(frame.size()));
  }
  static int ok_height() { return wgt_height(server_message_window_id(), SERVER_MESSAGE_OK_ID); }
};

}  // namespace

TEST_F(ServerMessageWindowTest, AShortTextGetsAWindowFittedToItCentredBesideTheHud) {
  EXPECT_EQ(server_message_window_id(), -1);
  post_server_message("");
  EXPECT_EQ(server_message_window_id(), -1) << "an empty text opens nothing";

  const std::string notice = "The server restarts in ten minutes.";
  post_server_message(notice.c_str());
  ui_window* win = window();
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win_is_shown(win->id));
  EXPECT_STREQ(win->name, "");
  EXPECT_FALSE(win->flags & (WF_TITLE | WF_RESIZABLE | WF_CLOSE_BUTTON)) << "borderless while the text fits";
  EXPECT_EQ(text(), notice);
  const int widest = font_text_width(reinterpret_cast<const unsigned char*>(notice.data()), notice.size(),
                                     FONT_CATEGORY_CHAT, 1.0f);
  // Measured with the font in use, so the test holds for whichever font is loaded: the text, one
  // underscore's width and 20 pixels.
  EXPECT_EQ(win->width, widest + font_char_width('_', FONT_CATEGORY_CHAT, 1.0f) + 20);
  // The lines of text take 11 pixels more than their own height and the button 15 more than its
  // own. The tests below use the same sum with other line counts.
  EXPECT_EQ(win->height, font_height_of_lines(1, FONT_CATEGORY_CHAT, 1.0f) + 11 + ok_height() + 15);
  // The window is centred in what the HUD leaves, with 5 pixels kept at each side. A window 300
  // wide would start at (800 - 64 - 300 - 10) / 2 + 5 = 218.
  EXPECT_EQ(win->screen_x, (800 - 64 - win->width - 10) / 2 + 5);
  EXPECT_EQ(win->screen_y, (600 - 48 - win->height - 10) / 2 + 5);
  ui_widget* ok = wgt_find(win->id, SERVER_MESSAGE_OK_ID);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->x, (win->width - ok->width) / 2);
  EXPECT_EQ(ok->y, win->height - ok->height - 5);
  EXPECT_EQ(wgt_find(win->id, SERVER_MESSAGE_SCROLLBAR_ID), nullptr);
}

TEST_F(ServerMessageWindowTest, TwoTextsShowAsOneSeparatedByAnEmptyLine) {
  post_server_message("First notice");
  const int id = server_message_window_id();
  post_server_message("Second notice");
  EXPECT_EQ(server_message_window_id(), id) << "the open window takes the text";
  EXPECT_EQ(text(), "First notice\n\nSecond notice");
  // Three lines: the two notices and the empty one between them.
  EXPECT_EQ(window()->height, font_height_of_lines(3, FONT_CATEGORY_CHAT, 1.0f) + 11 + ok_height() + 15);
}

TEST_F(ServerMessageWindowTest, OkClosesAndTheNextTextOpensAFreshWindow) {
  post_server_message("Old news");
  click_ok();
  EXPECT_EQ(server_message_window_id(), -1);
  EXPECT_STREQ(server_message_text(), "");
  post_server_message("Fresh news");
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(text(), "Fresh news") << "only the new text";
}

TEST_F(ServerMessageWindowTest, ATallTextScrollsWithATitleBarAndAResizeCorner) {
  std::string tall;
  // Sixty lines are meant to be more than the 542 pixels of height checked below can show.
  for (int i = 0; i < 60; ++i) tall += "Line " + std::to_string(i) + "\n";
  post_server_message(tall.c_str());
  ui_window* win = window();
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->flags & WF_TITLE);
  EXPECT_TRUE(win->flags & WF_RESIZABLE);
  EXPECT_LE(win->height, 600 - 48 - 10);
  ui_widget* bar = wgt_find(win->id, SERVER_MESSAGE_SCROLLBAR_ID);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->x, win->width - win->box_size);
  EXPECT_EQ(bar->width, win->box_size);
  ui_widget* box = wgt_find(win->id, SERVER_MESSAGE_TEXT_ID);
  ASSERT_NE(box, nullptr);
  // The text box gives up the scrollbar's width on top of the usual 10 pixels, so the two do not
  // overlap.
  EXPECT_EQ(box->width, win->width - 10 - win->box_size);
  EXPECT_EQ(server_message_first_line(), 0);

  // The wheel scrolls the text a line at a time, over the text too.
  const int x = win->screen_x + box->x + 20, y = win->screen_y + box->y + 20;
  win_click(win->id, x, y, CLICK_FLAG_WHEEL_DOWN);
  win_click(win->id, x, y, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(server_message_first_line(), 2);
  EXPECT_EQ(wgt_scrollbar_get_pos(win->id, SERVER_MESSAGE_SCROLLBAR_ID), 2);
  // The offset counts characters, not lines: two lines of 7 characters, newline included, put the
  // first shown character at 14.
  EXPECT_EQ(wgt_textbox_data(win->id, SERVER_MESSAGE_TEXT_ID)->first_shown_offset,
            static_cast<int>(std::string("Line 0\nLine 1\n").size()));
  win_click(win->id, x, y, CLICK_FLAG_WHEEL_UP);
  EXPECT_EQ(server_message_first_line(), 1);

  // A short window grows back to hold the scrollbar's arrows and a line.
  win_resize(win->id, win->width, 20);
  // The least height is the button with its 15 pixels plus the larger of two needs: three
  // scrollbar boxes, or one line of text with its 11 pixels.
  EXPECT_GE(win->height, ok_height() + std::max(3 * win->box_size, font_height_of_lines(1, FONT_CATEGORY_CHAT, 1.0f) + 11) + 15);

  // Without the scrollbar the clicks do nothing, and the text shows from its start.
  click_ok();
  post_server_message("Short again");
  win = window();
  ASSERT_NE(win, nullptr);
  EXPECT_FALSE(win->flags & WF_TITLE);
  // The window still takes the wheel event, hence the 1, but the first line stays where it is.
  EXPECT_EQ(win_click(win->id, win->screen_x + 5, win->screen_y + 5, CLICK_FLAG_WHEEL_DOWN), 1);
  EXPECT_EQ(server_message_first_line(), 0);
}

TEST_F(ServerMessageWindowTest, Channel255FollowsTheOption) {
  serverpopup = 0;
  // The literal is split because a hex escape takes in the hex digits that follow it; on its own,
  // \x81 stays one byte whatever the text starts with.
  receive_raw_text(255, "\x81" "Plain notice");
  EXPECT_EQ(server_message_window_id(), -1);
  EXPECT_EQ(newest_line(), "\x81" "Plain notice") << "an ordinary channel-255 line";
  EXPECT_EQ(text_buffer[last_text_line].channel, 255);

  serverpopup = 1;
  // The index of the newest line is kept so that the test can tell that the second notice added
  // none.
  const int lines = last_text_line;
  receive_raw_text(255, "\x81" "Window notice");
  EXPECT_EQ(last_text_line, lines) << "not in the buffer";
  EXPECT_EQ(text(), "\x81" "Window notice");
}

TEST_F(ServerMessageWindowTest, ScaleAndFontChangesFitTheWindowAgain) {
  post_server_message("A notice of some length for the window");
  ui_window* win = window();
  ASSERT_NE(win, nullptr);
  const int ok_before = ok_height();
  ui_scale = 2.0f;
  win_set_ui_scale_all(ui_scale);
  EXPECT_GT(ok_height(), ok_before) << "\"OK\" follows the scale";
  // The font factor stays 1.0 although the UI scale is 2: only the button's part of the height
  // grows, not the text's.
  EXPECT_EQ(win->height, font_height_of_lines(1, FONT_CATEGORY_CHAT, 1.0f) + 26 + ok_height());
  ui_scale = 1.0f;
  win_set_ui_scale_all(ui_scale);
  win_font_changed(win, FONT_CATEGORY_CHAT);
  EXPECT_EQ(win->height, font_height_of_lines(1, FONT_CATEGORY_CHAT, 1.0f) + 11 + ok_height() + 15)
      << "a chat font change fits the window to its text again";
}

TEST_F(ServerMessageWindowTest, TenLongTextsKeepTheTextWithinItsCap) {
  orvane_test::LogWatch log;
  for (int i = 0; i < 10; ++i) {
    // Each text has 8007 characters. Two of them with the empty line between make 16,016, which
    // fits the cap; a third does not.
    const std::string long_text = "Text " + std::to_string(i) + " " + std::string(8000, static_cast<char>('a' + i));
    post_server_message(long_text.c_str());
    ASSERT_NE(window(), nullptr);
    const std::string shown = text();
    EXPECT_LE(shown.size(), static_cast<size_t>(SERVER_MESSAGE_TEXT_LIMIT));
    // Room is made at the front, so the tail must be the 8000 letters just posted, in each round.
    EXPECT_EQ(shown.substr(shown.size() - 8000), std::string(8000, static_cast<char>('a' + i)))
        << "the newest text is whole at the end";
  }
  // rfind with position 0 matches at the very start only, so this checks that the text begins with
  // "Text 8 " and that older texts went whole.
  EXPECT_EQ(text().rfind("Text 8 ", 0), 0u) << "the two newest texts stay";
  EXPECT_TRUE(log.has("older text(s) dropped")) << log.text();
  // A text longer than the cap alone keeps its start.
  click_ok();
  post_server_message(std::string(SERVER_MESSAGE_TEXT_LIMIT + 500, 'z').c_str());
  EXPECT_EQ(text(), std::string(SERVER_MESSAGE_TEXT_LIMIT, 'z'));
}
