// The real client in the demo world with the demo's user menus and the status indicators,
// driven by real clicks on a private X server: the "User Menus" bar names "Greetings" before
// "channels" (the data folder in byte order), "Join" of "channels" asks for the channel
// number and sends "#jc 3", the special day lights the "S" indicator and Mira's message the
// "M" indicator until a click on it zeroes the count.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_status.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// An indicator's letter while its state is on (0.95, 0.76, 0.52).
bool lit(int r, int g, int b) { return r > 200 && g > 150 && g < 230 && b > 90 && b < 180; }
// The tan of a window's border.
bool window_tan(int r, int g, int b) { return r > 170 && g > 120 && g < 170 && b < 130 && r - b > 70; }
// A context menu's frame: the same tan, blended over whatever lies below it.
bool frame_brown(int r, int g, int b) { return r > 70 && r > g + 20 && g > b + 15 && r - b > 35; }

class UserMenusProgram : public DemoClientProgram {
 protected:
  UserMenusProgram() : DemoClientProgram(236) {}

  void save_as(const std::string& name) { write_file(dir + "/" + name, read_file(dir + "/shot.png")); }

  // At the UI scale 0.75 the demo's icon bar leaves room for the indicators at 800 pixels
  // (at scale 1 the client hides their letters rather than overlap the bar).
  static constexpr const char* SCALE = "--ui_scale=0.75";
  // The user menus window opens at (100, 100) below its title bar; its names are one line.
  static constexpr int BAR_X = 100, BAR_Y = 100, BAR_HEIGHT = 14;
  // The indicators: one row along the bottom, left of the right strip (48 pixels at 0.75).
  static constexpr int STRIP = 48, ROW_HEIGHT = 14;

  // The columns of the indicators' row holding lit pixels, as runs [first, last].
  static std::vector<std::pair<int, int>> lit_runs(const screenshot& s) {
    std::vector<std::pair<int, int>> runs;
    for (int x = WIDTH - STRIP - 250; x < WIDTH - STRIP; ++x) {
      if (s.count(x, HEIGHT - ROW_HEIGHT, 1, ROW_HEIGHT, lit) == 0) continue;
      if (!runs.empty() && x <= runs.back().second + 2)
        runs.back().second = x;
      else
        runs.emplace_back(x, x);
    }
    return runs;
  }

  // The box of a context menu opened under the bar near x: its frame, drawn where `before`
  // had none, whose sides are the columns below the bar with a long run of new frame pixels
  // and whose top and bottom are the ends of the left side's run.
  static bool menu_box(const screenshot& before, const screenshot& s, int near_x, int* left, int* top, int* right,
                       int* bottom) {
    auto new_frame = [&](int x, int y) {
      const size_t at = (static_cast<size_t>(y) * s.w + x) * 4;
      return frame_brown(s.rgba[at], s.rgba[at + 1], s.rgba[at + 2]) &&
             !frame_brown(before.rgba[at], before.rgba[at + 1], before.rgba[at + 2]);
    };
    const int y0 = BAR_Y + BAR_HEIGHT - 2, y1 = BAR_Y + 200;
    *left = WIDTH, *right = -1;
    for (int x = std::max(0, near_x - 150); x < std::min(WIDTH, near_x + 200); ++x) {
      int n = 0;
      for (int y = y0; y < y1; ++y) n += new_frame(x, y);
      if (n < 20) continue;
      *left = std::min(*left, x);
      *right = std::max(*right, x);
    }
    if (*right - *left < 20) return false;
    // The top may lie on the bar's own frame: the left side's run gives both ends.
    *top = -1, *bottom = -1;
    for (int y = y0; y < y1; ++y) {
      if (!new_frame(*left, y)) continue;
      if (*top < 0) *top = y;
      *bottom = y;
    }
    return *top >= 0 && *bottom - *top > 20;
  }

  // Opens the menu of the name at x and gives its box below the bar.
  bool open_menu_at(int name_x, int* left, int* top, int* right, int* bottom) {
    move_to(400, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const screenshot before = capture();
    click_at(name_x, BAR_Y + BAR_HEIGHT / 2);
    auto opened = [&](const screenshot& s) {
      int l, t, r, b;
      return menu_box(before, s, name_x, &l, &t, &r, &b);
    };
    capture_when(opened, 10);
    // The same box in two pictures in a row: the menu is drawn whole.
    int l = -1, t = -1, r = -1, b = -1;
    for (int tries = 0; tries < 20; ++tries) {
      if (!menu_box(before, capture(), name_x, left, top, right, bottom)) continue;
      if (*left == l && *top == t && *right == r && *bottom == b) return true;
      l = *left, t = *top, r = *right, b = *bottom;
    }
    return false;
  }

  // The next text the client sends that is one of the wanted ones; "" when none comes.
  static std::string next_sent(test_server::Server& server, const std::vector<std::string>& wanted) {
    for (auto said = server.wait_for(0, 10000); said; said = server.wait_for(0, 10000)) {
      const std::string text(said->payload.begin(), said->payload.end());
      for (const std::string& w : wanted)
        if (text == w) return text;
    }
    return "";
  }
};

TEST_F(UserMenusProgram, MenusSendTheirLinesAndIndicatorsShowTheDay) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::add_status_news(world, nullptr);
  ASSERT_TRUE(start_and_log_in(server, "Menuist", {"--enable_user_menus=1", "--show_indicators=1", SCALE}));

  // The special day's "S" and the message count's "M" light: two lit letters in the row.
  auto two_lit = [](const screenshot& s) { return lit_runs(s).size() == 2; };
  move_to(400, 300);
  screenshot s = capture_when(two_lit, 20);
  save_as("indicators.png");
  std::vector<std::pair<int, int>> runs = lit_runs(s);
  ASSERT_EQ(runs.size(), 2u) << "the S and M indicators are not both lit";

  // A click on "M" zeroes the count: only "S" stays lit.
  click_at((runs[1].first + runs[1].second) / 2, HEIGHT - ROW_HEIGHT / 2);
  move_to(400, 300);
  s = capture_when([](const screenshot& s) { return lit_runs(s).size() == 1; }, 10);
  save_as("messages_read.png");
  runs = lit_runs(s);
  ASSERT_EQ(runs.size(), 1u) << "the M indicator stayed lit after its click";

  // A click on "S" asks the server about the day.
  click_at((runs[0].first + runs[0].second) / 2, HEIGHT - ROW_HEIGHT / 2);
  EXPECT_EQ(next_sent(server, {"#day"}), "#day");

  // The bar: the names' left part is "Greetings", whose second line says good day.
  int left, top, right, bottom;
  ASSERT_TRUE(open_menu_at(BAR_X + 20, &left, &top, &right, &bottom)) << "no menu under the first name";
  save_as("greetings.png");
  click_at((left + right) / 2, top + 3 * (bottom - top) / 4);
  EXPECT_EQ(next_sent(server, {"good day to you all", "hello everyone"}), "good day to you all")
      << "the first name is not \"Greetings\"";

  // Right of it "channels": a separator, Hello, Join and Twice; Join asks for the number.
  // The window's right border (its tan line) ends the second name, less the margin.
  const screenshot bar = capture();
  int bar_right = -1;
  for (int x = BAR_X + 400; x > BAR_X && bar_right < 0; --x)
    if (bar.count(x, BAR_Y + 2, 1, BAR_HEIGHT - 4, window_tan) >= BAR_HEIGHT - 6) bar_right = x;
  ASSERT_GT(bar_right, BAR_X + 40) << "no user menus window";
  ASSERT_TRUE(open_menu_at(bar_right - 20, &left, &top, &right, &bottom)) << "no menu under the second name";
  save_as("channels.png");
  click_at((left + right) / 2, top + 4 * (bottom - top) / 7);
  // The prompt opens centred with the next frames; keys go to the window under the pointer.
  move_to(WIDTH / 2, HEIGHT / 2);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  capture_after_two_frames();
  save_as("prompt.png");
  type("3");
  key("Return");
  EXPECT_EQ(next_sent(server, {"#jc 3"}), "#jc 3");

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
