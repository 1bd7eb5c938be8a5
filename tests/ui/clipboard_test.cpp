// Copy and paste through the X server's CLIPBOARD selection, with xclip as the other program:
// what the client copies is read back by xclip, and what xclip holds pastes into a widget or
// the chat input line, accents intact.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "core/events.h"
#include "gfx/gl_test_window.h"
#include "support/test_support.h"
#include "ui/clipboard.h"
#include "ui/context_menus.h"
#include "ui/widgets.h"
#include "ui/windows.h"
#include "xclip_support.h"

using namespace xclip_test;

namespace {
std::string pasted;
int pastes = 0;
int record_paste(ui_widget*, const char* text) {
  pasted = text;
  ++pastes;
  return 1;
}
const ui_widget_class paste_class = {nullptr, nullptr, nullptr, nullptr, nullptr,      nullptr,
                                     nullptr, nullptr, nullptr, nullptr, record_paste, nullptr};

// Runs the queued events as the main loop would.
void run_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (event.type == SDL_USEREVENT) dispatch_sdl_event(&event);
}
}  // namespace

class ClipboardTest : public WithClipboard<orvane_test::GameWindowTest> {
 protected:
  int win = -1;
  void SetUp() override {
    WithClipboard::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);
    win_free_all();
    ctxmenu_free_all();
    win = win_create("W", -1, 0, 10, 10, 200, 100, WF_OPEN_AT_CREATE);
    wgt_add(win, 3, nullptr, 0, 0, 100, 20, 1.0f, 0, &paste_class, nullptr, nullptr);
    pasted.clear();
    pastes = 0;
  }
  void TearDown() override {
    if (!IsSkipped()) win_free_all();
    WithClipboard::TearDown();
  }
};

TEST_F(ClipboardTest, CopiedTextReachesOtherProgramsAsUtf8WithoutColourCodes) {
  put_text_on_clipboard("Caf\xe9 \x85" "cr\xe8me br\xfbl\xe9" "e");
  EXPECT_EQ(xclip_output(), "Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e");
  put_text_on_clipboard("");
  EXPECT_EQ(xclip_output(), "") << "an empty text leaves an empty clipboard text";
}

TEST_F(ClipboardTest, PastedTextArrivesLaterInTheWidgetWithAccentsAndBlanksForControls) {
  ASSERT_TRUE(xclip_holds("d\xc3\xa9j\xc3\xa0 vu\tok\nend \xe2\x82\xac!"));
  request_clipboard_paste(win, 3);
  EXPECT_EQ(pastes, 0) << "nothing before the event loop runs";
  run_events();
  EXPECT_EQ(pastes, 1);
  EXPECT_EQ(pasted, "d\xe9j\xe0 vu ok end  !") << "a tab, a line feed and a euro sign become blanks";

  // A text longer than 32767 bytes comes whole.
  ASSERT_TRUE(xclip_holds(std::string(40000, 'x')));
  paste_clipboard_into(wgt_find(win, 3));
  EXPECT_EQ(pasted.size(), 40000u);

  // A widget gone before the text arrives gets nothing, and nothing breaks.
  request_clipboard_paste(win, 3);
  wgt_destroy(win, 3);
  run_events();
  EXPECT_EQ(pastes, 2);
}

TEST_F(ClipboardTest, WithoutAWidgetTheTextGoesIntoTheChatInputLine) {
  text_line_alloc(&input_text_line, INPUT_LINE_CAPACITY);
  text_line_set(&input_text_line, "say ");
  ASSERT_TRUE(xclip_holds("\xc3\xa7" "a va"));
  request_clipboard_paste(-1, 0);
  run_events();
  EXPECT_STREQ(input_text_line.text, "say \xe7" "a va");
  text_line_free(&input_text_line);
}
