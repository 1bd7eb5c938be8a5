// Copy and paste through the X server's CLIPBOARD selection, with xclip as the other program:
// what the client copies is read back by xclip, and what xclip holds pastes into a widget or
// the chat input line, accents intact.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "core/events.h"
#include "gfx/gl_test_window.h"
#include "support/test_support.h"
#include "ui/clipboard.h"
#include "ui/context_menus.h"
#include "ui/widgets.h"
#include "ui/windows.h"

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

// Runs a command to its end while this thread keeps SDL's events flowing, so that the
// selection the client owns is served to it. Its standard output.
std::string run_serving(const std::string& command) {
  std::atomic<bool> done{false};
  std::string output;
  std::thread reader([&] {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
      pclose(pipe);
    }
    done = true;
  });
  const uint32_t start = SDL_GetTicks();
  while (!done && SDL_GetTicks() - start < 10000) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::this_thread::yield();
  }
  reader.join();
  return output;
}

std::string xclip_output() { return run_serving("xclip -o -selection clipboard 2>/dev/null"); }

// Hands the bytes to xclip, which keeps the selection from then on, and waits until it
// serves them (its parent returns before the X server may have heard of the new owner).
bool xclip_holds(const std::string& utf8) {
  std::string path = orvane_test::test_home() + "/clipboard_in.txt";
  orvane_test::write_file(path, utf8);
  if (std::system(("xclip -i -selection clipboard < '" + path + "' >/dev/null 2>&1").c_str()) != 0) return false;
  for (int attempt = 0; attempt < 50; ++attempt)
    if (xclip_output() == utf8) return true;
  return false;
}

// Runs the queued events as the main loop would.
void run_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    if (event.type == SDL_USEREVENT) dispatch_sdl_event(&event);
}
}  // namespace

class ClipboardTest : public orvane_test::GameWindowTest {
 protected:
  int win = -1;
  std::unique_ptr<orvane_test::ClipboardLock> lock;
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xclip";
    lock = std::make_unique<orvane_test::ClipboardLock>();
    open_with_mode(4);
    win_free_all();
    ctxmenu_free_all();
    win = win_create("W", -1, 0, 10, 10, 200, 100, WF_OPEN_AT_CREATE);
    wgt_add(win, 3, nullptr, 0, 0, 100, 20, 1.0f, 0, &paste_class, nullptr, nullptr);
    pasted.clear();
    pastes = 0;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      put_text_on_clipboard("");  // takes the selection back: a waiting xclip ends
      win_free_all();
    }
    GameWindowTest::TearDown();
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
