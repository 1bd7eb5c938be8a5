// The password box: what a frame draws in each form (never a hidden character), the view that
// follows the cursor, typing within the buffer, selection in the shown form, and the
// clipboard, which a hidden box never feeds.
#include "ui/password_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/test_support.h"
#include "text_widget_fixture.h"
#include "ui/clipboard.h"
#include "ui/text_box.h"
#include "xclip_support.h"

using namespace text_widget_test;

namespace {

// 11 pixels a character at scale 1; the usable width is the width less 2 x 2 pixels.
constexpr int CHAR = 11;

class PasswordBoxTest : public TextWidgetTest {
 protected:
  void SetUp() override {
    TextWidgetTest::SetUp();
    if (IsSkipped()) return;
    std::memset(buffer, 0, sizeof(buffer));
  }
  // A box whose usable width holds `chars` characters and the cursor after them.
  uint32_t box(int status, int chars = 10, int size = 32) {
    uint32_t id = wgt_add_password_box_full(win, 3, nullptr, 10, 10, (chars + 1) * CHAR + 4, 0, 1.0f, status, buffer,
                                            size);
    EXPECT_EQ(id, 3u);
    point_at(id, 2, 2);
    return id;
  }
  password_box_data* data() { return wgt_password_box_data(win, 3); }
  int key(uint32_t k, uint32_t character = 0, uint16_t modifiers = 0) {
    return wgt_send_key(wgt_find(win, 3), 0, 0, k, character, modifiers);
  }

  char buffer[64];
};

}  // namespace

TEST_F(PasswordBoxTest, AHiddenBoxDrawsOnlyStarsAndItsViewFollowsTheCursor) {
  box(PASSWORD_HIDDEN);
  EXPECT_EQ(wgt_height(win, 3), 19 + 2 * 2) << "height 0 fits one line";
  type("abcdefghijKLMNOPQRST");  // 20 characters into a box 10 "*" wide
  EXPECT_STREQ(buffer, "abcdefghijKLMNOPQRST");
  EXPECT_EQ(data()->cursor, 20);
  EXPECT_EQ(data()->first_visible, 10);
  EXPECT_EQ(data()->last_visible, 20) << "the last ten while the cursor is at the end";

  now = 100200;  // the cursor's half second on
  draw_frame();
  EXPECT_EQ(recorder.text(), std::string(10, '*') + "_");
  for (const DrawnGlyph& g : recorder.glyphs) EXPECT_TRUE(g.byte == '*' || g.byte == '_');

  key(SDLK_HOME);
  EXPECT_EQ(data()->first_visible, 0);
  EXPECT_EQ(data()->last_visible, 11) << "Home shows the first ones, the cursor's room too";
  now = 100700;  // the other half second: no cursor
  draw_frame();
  EXPECT_EQ(recorder.text(), std::string(11, '*'));
  key(SDLK_END);
  EXPECT_EQ(data()->first_visible, 10);

  // The password never reaches what is drawn, whatever the frame.
  for (int frame = 0; frame < 4; ++frame) {
    now += 250;
    draw_frame();
    EXPECT_EQ(recorder.text().find_first_not_of("*_"), std::string::npos);
  }
}

TEST_F(PasswordBoxTest, WidgetIdZeroMakesAWorkingBoxAndAnAddThatLosesItsWindowGivesZero) {
  const uint32_t id = wgt_add_password_box_full(win, 0, nullptr, 10, 10, 200, 0, 1.0f, PASSWORD_SHOWN, buffer, 32);
  EXPECT_EQ(id, 0u);
  ASSERT_NE(wgt_password_box_data(win, 0), nullptr) << "id 0 is a made box, its data kept";
  point_at(0, 2, 2);
  type("ab");
  EXPECT_STREQ(buffer, "ab");

  // The init handler takes the window away: the class frees the data once, the add gives 0.
  const int doomed = win_create("D", -1, 0, 0, 0, 100, 100, 0);
  auto close_window = [](ui_widget* w, void*) -> int {
    win_destroy(w->window_id);
    return 1;
  };
  EXPECT_EQ(wgt_add_password_box_full(doomed, 5, close_window, 0, 0, 80, 0, 1.0f, PASSWORD_HIDDEN, buffer, 32), 0u);
  EXPECT_EQ(win_get(doomed), nullptr);
}

TEST_F(PasswordBoxTest, TypingEditsWithinTheBufferAndALockedBoxRefusesKeys) {
  box(PASSWORD_SHOWN, 20, 8);
  type("abcdefghij");
  EXPECT_STREQ(buffer, "abcdefg") << "a buffer of 8 holds 7";
  key(SDLK_LEFT);
  key(SDLK_LEFT);
  key(SDLK_BACKSPACE);
  EXPECT_STREQ(buffer, "abcdfg");
  key(SDLK_DELETE);
  EXPECT_STREQ(buffer, "abcdg");
  type("E");
  EXPECT_STREQ(buffer, "abcdEg");
  key(SDLK_HOME);
  key(SDLK_DELETE);
  EXPECT_STREQ(buffer, "bcdEg");
  EXPECT_EQ(key(SDLK_a, 'a', KMOD_LCTRL), 0) << "keys with control are not the box's";
  EXPECT_EQ(key(SDLK_F4), 0);

  wgt_find(win, 3)->flags |= TEXT_FIELD_LOCKED;
  EXPECT_EQ(key(0, 'z'), 0);
  EXPECT_STREQ(buffer, "bcdEg");

  // The owner feeds keys with the lock lifted for the call, as the login window does.
  ui_widget* w = wgt_find(win, 3);
  w->flags &= ~TEXT_FIELD_LOCKED;
  EXPECT_EQ(password_box_wclass.key(w, 0, 0, 0, 'z', 0), 1);
  EXPECT_STREQ(buffer, "zbcdEg");

  EXPECT_EQ(wgt_password_box_set_text(win, 3, "longer than the buffer", 22), 1);
  EXPECT_STREQ(buffer, "longer ");
  EXPECT_EQ(data()->cursor, 0);
  EXPECT_EQ(wgt_password_box_set_text(win, 3, "abcdef", 3), 1);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(wgt_password_box_clear(win, 3), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(wgt_password_box_clear(win, 99), 0);
  EXPECT_EQ(wgt_password_box_set_text(win, 99, "x", 1), 0);
}

TEST_F(PasswordBoxTest, NoInputDrawsNotAvailableAndLeavesEveryKeyToTheWindow) {
  static int widget_handler_runs = 0, window_handler_runs = 0;
  widget_handler_runs = window_handler_runs = 0;
  std::strcpy(buffer, "kept");
  box(PASSWORD_NO_INPUT);
  wgt_set_key_handler(win, 3, [](ui_widget*, int, int, uint32_t, uint32_t, uint16_t, void*) {
    ++widget_handler_runs;
    return 1;
  });
  win_key_handler window_keys = [](ui_window*, int, int, uint32_t, uint32_t, uint32_t) {
    ++window_handler_runs;
    return 1;
  };
  win_set_handler(win, WHK_KEY, window_keys);
  type("x");
  press(SDLK_BACKSPACE);
  EXPECT_STREQ(buffer, "kept");
  EXPECT_EQ(widget_handler_runs, 0);
  EXPECT_EQ(window_handler_runs, 2);
  draw_frame();
  EXPECT_EQ(recorder.text(), "N/A");
}

TEST_F(PasswordBoxTest, TheShownFormSelectsByShiftAndByDragging) {
  box(PASSWORD_SHOWN);
  type("abcdef");
  key(SDLK_LEFT, 0, KMOD_LSHIFT);
  key(SDLK_LEFT, 0, KMOD_LSHIFT);
  EXPECT_EQ(data()->selection_start, 4);
  EXPECT_EQ(data()->selection_end, 6);
  type("X");  // replaces the selection
  EXPECT_STREQ(buffer, "abcdX");
  EXPECT_FALSE(data()->selection_start >= 0 && data()->selection_start < data()->selection_end);

  // Dragging from "b" to the right leaves "b" out; to the left takes it in.
  auto drag_over = [&](int index) { return password_box_wclass.drag(wgt_find(win, 3), 2 + index * CHAR + 5, 5, 0, 1, 0); };
  EXPECT_EQ(drag_over(1), 1);
  EXPECT_EQ(data()->selection_start, 1);
  EXPECT_EQ(data()->selection_end, 2);
  drag_over(3);
  EXPECT_EQ(data()->selection_start, 2);
  EXPECT_EQ(data()->selection_end, 4);
  drag_over(0);
  EXPECT_EQ(data()->selection_start, 0);
  EXPECT_EQ(data()->selection_end, 2);
  // A click puts the cursor down and drops the selection.
  EXPECT_EQ(password_box_wclass.click(wgt_find(win, 3), 2 + 2 * CHAR + 8, 5, CLICK_FLAG_LEFT), 1);
  EXPECT_EQ(data()->cursor, 3);
  EXPECT_FALSE(data()->selection_start >= 0 && data()->selection_start < data()->selection_end);

  data()->status = PASSWORD_HIDDEN;
  EXPECT_EQ(drag_over(1), 0) << "no selection in the hidden form";
}

namespace {

class PasswordClipboardTest : public xclip_test::WithClipboard<PasswordBoxTest> {
 protected:
  static std::string clipboard() { return xclip_test::xclip_output(); }
};

}  // namespace

TEST_F(PasswordClipboardTest, AHiddenPasswordNeverReachesTheClipboard) {
  box(PASSWORD_HIDDEN);
  type("secret");
  put_text_on_clipboard("sentinel");
  // Whatever the player tries: a selection by shift, copy, cut, the text-edit menu's keys.
  key(SDLK_HOME, 0, KMOD_LSHIFT);
  data()->selection_start = 0;  // even with a selection forced on it
  data()->selection_end = 6;
  EXPECT_EQ(key(SDLK_INSERT, 0, KMOD_LCTRL), 0) << "#K_COPY_ALT";
  key(SDLK_c, 0, KMOD_LGUI);
  key(SDLK_x, 0, KMOD_LGUI);
  EXPECT_EQ(clipboard(), "sentinel");
  EXPECT_STREQ(buffer, "secret");
  EXPECT_EQ(textedit_menu_id(), -1) << "no text-edit menu on a password box";
}

TEST_F(PasswordClipboardTest, TheShownFormCopiesAndCutsAndAnyFormTakesAPasteWithinItsBuffer) {
  box(PASSWORD_SHOWN, 20, 12);
  type("username");
  key(SDLK_HOME, 0, KMOD_LSHIFT);
  key(SDLK_INSERT, 0, KMOD_LCTRL);  // #K_COPY_ALT
  EXPECT_EQ(clipboard(), "username");
  key(SDLK_END);
  key(SDLK_LEFT, 0, KMOD_LSHIFT);
  key(SDLK_LEFT, 0, KMOD_LSHIFT);
  key(SDLK_x, 0, KMOD_LGUI);  // #K_CUT
  EXPECT_EQ(clipboard(), "me");
  EXPECT_STREQ(buffer, "userna");

  // A paste goes in at the cursor once it arrives, cut to the buffer.
  data()->status = PASSWORD_HIDDEN;
  put_text_on_clipboard("0123456789");
  key(SDLK_HOME);
  key(SDLK_INSERT, 0, KMOD_LSHIFT);  // #K_PASTE_ALT
  EXPECT_STREQ(buffer, "userna");
  run_user_events();
  EXPECT_STREQ(buffer, "01234userna") << "11 characters fit 12 bytes";
  EXPECT_EQ(data()->cursor, 5);

  // Pasting into a box that went meanwhile changes nothing.
  key(SDLK_INSERT, 0, KMOD_LSHIFT);
  wgt_destroy(win, 3);
  run_user_events();
  EXPECT_STREQ(buffer, "01234userna");
}
