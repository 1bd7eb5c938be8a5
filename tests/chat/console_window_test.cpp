// The console window's view of the buffer: scrolling by keys and the wheel, the view staying
// put while lines arrive or the buffer drops its oldest lines, and "find".
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/console.h"
#include "chat/input_line.h"
#include "chat_fixture.h"

using namespace chat_test;

namespace {

// Feeds key presses and wheel clicks straight to a console window, adds lines to the text buffer
// and reads the scroll offset back. The offset counts lines up from the newest, so 0 is the bottom
// and a view that is to stay put needs a larger offset with each new line. SetUp must have built
// the window before a key is pressed, since the presses go to the id it stores.
class ConsoleWindowTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    console = build_console_window(800, 600);
    ASSERT_GE(console, 0);
    win_show(console);
    register_console_commands("commands.lst");
  }

  // Short lines take one wrapped line each.
  static void add_lines(int n, const std::string& prefix = "line ") {
    for (int i = 0; i < n; ++i) add_text_line(CHAT_LOCAL, (prefix + std::to_string(i)).c_str(), -1);
  }
  int press(uint32_t key, uint32_t modifiers = 0) { return win_key(console, 400, 300, key, 0, modifiers); }
  static int fit() { return console_lines_fitting(); }
  // The largest offset the view can reach, as long as the buffer holds at least a page: with 80
  // lines and 30 fitting, it is 50.
  static int top() { return get_total_console_lines() - fit(); }
  // The text follows "#find" directly, so a caller brings its own blanks, and an empty text types
  // the bare command. The line is a local string because the call takes a writable buffer.
  void find(const std::string& what) {
    std::string line = "#find" + what;
    process_typed_line(line.data(), static_cast<int>(line.size()));
  }

  int console = -1;
};

}  // namespace

TEST_F(ConsoleWindowTest, KeysAndTheWheelScrollWithinTheBuffer) {
  add_lines(100);
  ASSERT_EQ(get_total_console_lines(), 100);
  // These bounds leave at least 41 of the 100 lines outside the view, so there is room to scroll.
  ASSERT_GT(fit(), 5);
  ASSERT_LT(fit(), 60);
  struct Step {
    const char* why;
    uint32_t key;
    uint32_t modifiers;
    int offset;
  };
  // The steps build on each other. With 30 lines fitting, Page Up moves from 1 by 29 to 30, the
  // top is 70, and Page Down from there gives 70 - 29 = 41.
  const std::vector<Step> steps = {
      {"Page Down at the bottom does nothing", SDLK_PAGEDOWN, 0, 0},
      {"Down at the bottom does nothing", SDLK_DOWN, 0, 0},
      {"Up: one line", SDLK_UP, 0, 1},
      {"Page Up: a page with one line kept", SDLK_PAGEUP, 0, fit()},
      {"Alt Page Up: the top", SDLK_PAGEUP, KMOD_LALT, 100 - fit()},
      {"Page Up at the top does nothing", SDLK_PAGEUP, 0, 100 - fit()},
      {"Up at the top does nothing", SDLK_UP, 0, 100 - fit()},
      {"Page Down: a page back", SDLK_PAGEDOWN, 0, 100 - fit() - (fit() - 1)},
      {"Alt Page Down: the bottom", SDLK_PAGEDOWN, KMOD_LALT, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    // The key counts as handled even when the view is already at the end and can't move.
    EXPECT_EQ(press(s.key, s.modifiers), 1);
    EXPECT_EQ(console_scroll_offset(), s.offset);
  }
  // The last step left the view at the bottom, so two clicks up and one down leave one line.
  win_click(console, 300, 200, CLICK_FLAG_WHEEL_UP);
  win_click(console, 300, 200, CLICK_FLAG_WHEEL_UP);
  win_click(console, 300, 200, CLICK_FLAG_WHEEL_DOWN);
  EXPECT_EQ(console_scroll_offset(), 1);
}

TEST_F(ConsoleWindowTest, TheViewStaysPutWhileLinesComeAndGo) {
  add_lines(100);
  press(SDLK_UP);
  press(SDLK_UP);
  add_lines(3, "new ");
  EXPECT_EQ(console_scroll_offset(), 5) << "scrolled up: the text in view stays where it is";
  press(SDLK_PAGEDOWN, KMOD_LALT);
  add_lines(3, "newer ");
  EXPECT_EQ(console_scroll_offset(), 0) << "at the bottom: new lines scroll in";

  // The buffer is full; the next line drops the 100 oldest lines.
  add_lines(TEXT_BUFFER_LINES - 106);
  // 100 + 3 + 3 lines came before, so the fill makes exactly TEXT_BUFFER_LINES and the last index
  // is one less.
  ASSERT_EQ(last_text_line, TEXT_BUFFER_LINES - 1);
  struct Case {
    const char* why;
    int offset_before;
    int offset_after;
  };
  const std::vector<Case> cases = {
      {"scrolled up less than the dropped lines: back to the bottom", 50, 0},
      {"scrolled up further: down by the dropped lines, up by the new one", 3000, 2901},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    press(SDLK_PAGEDOWN, KMOD_LALT);
    for (int i = 0; i < c.offset_before; ++i) press(SDLK_UP);
    ASSERT_EQ(console_scroll_offset(), c.offset_before);
    const int total = get_total_console_lines();
    add_text_line(CHAT_LOCAL, "one more", -1);
    // Dropping 100 lines moves the last index from TEXT_BUFFER_LINES - 1 to TEXT_BUFFER_LINES -
    // 101, and the new line adds one. An offset of 3000 follows the same way: 3000 - 100 + 1 =
    // 2901.
    EXPECT_EQ(last_text_line, TEXT_BUFFER_LINES - 100);
    EXPECT_EQ(get_total_console_lines(), total - 100 + 1);
    EXPECT_EQ(console_scroll_offset(), c.offset_after);
    // Fills the buffer to the brim again, so that the next case's single line also causes a drop.
    add_lines(99);
  }
}

TEST_F(ConsoleWindowTest, FindStepsUpThroughTheMatches) {
  add_text_line(CHAT_LOCAL, "the oldest NEEDLE", -1);
  add_lines(39, "hay ");
  add_text_line(CHAT_LOCAL, "a newer needle here", -1);
  add_lines(39, "straw ");
  ASSERT_EQ(get_total_console_lines(), 80);
  ASSERT_LT(fit(), 40) << "the matches lie apart by more than a page";

  struct Step {
    const char* typed;
    int offset;
  };
  // The expected offset is the 80 lines less the index of the match: the newer needle has index
  // 40, which gives 40. The oldest has index 0, and its 80 is cut to the top of the buffer.
  const std::vector<Step> steps = {
      {"", 0},  // nothing to find
      {"   ", 0},
      {" nothing like it", 0},
      {"  needle", 40},                  // the newer match: the 40th line from the bottom
      {" needle", std::min(top(), 80)},  // the next one up
      {" newer", std::min(top(), 80)},   // only below the view: nothing changes
      {" STRAW 5", std::min(top(), 80)},
  };
  // Each search starts from the view the one before left, so the order of the steps matters.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    find(s.typed);
    EXPECT_EQ(console_scroll_offset(), s.offset);
  }
  // The search only goes up, so the view must return to the bottom before straw 5, at index 46,
  // can be found.
  press(SDLK_PAGEDOWN, KMOD_LALT);
  find(" STRAW 5");
  EXPECT_EQ(console_scroll_offset(), 34) << "any case: straw 5 is the 34th line from the bottom";
}

TEST_F(ConsoleWindowTest, ClearingTheBufferEmptiesTheView) {
  add_lines(80);
  press(SDLK_PAGEUP);
  ASSERT_GT(console_scroll_offset(), 0);
  std::string cls = "#cls";
  process_typed_line(cls.data(), static_cast<int>(cls.size()));
  EXPECT_EQ(get_total_console_lines(), 0);
  EXPECT_EQ(console_scroll_offset(), 0);
  add_lines(2);
  EXPECT_EQ(get_total_console_lines(), 2);
}
