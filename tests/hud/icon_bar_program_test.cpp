// The real client in the demo world with the demo data's icon bar, driven by real clicks on a
// private X server: the bar's pictures along the bottom left, the help text of the icon under
// the pointer, the stats icon opening the statistics, the sit icon seating you and turning
// into "stand", and the command icon's "Greet" line coming back from the world as chat.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_keys.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The icon tiles: action modes blue, windows brown, the sit and stand keys green.
bool mode_blue(int r, int g, int b) { return b > r + 50 && b > g + 30; }
bool window_brown(int r, int g, int b) { return r > g + 25 && g > b + 20 && r < 200; }
bool key_green(int r, int g, int b) { return g > r + 40 && g > b + 40; }
// Help text and the icons' labels.
bool white(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }
// The tan of a window's frame and title.
bool window_tan(int r, int g, int b) { return r > 170 && g > 120 && g < 170 && b < 130 && r - b > 70; }

class IconBarProgram : public DemoClientProgram {
 protected:
  IconBarProgram() : DemoClientProgram(201) {}

  // The demo file's bar: 20 icons of 32 pixels from the bottom left.
  static constexpr int ICON = 32;
  static constexpr int BAR_Y = HEIGHT - ICON;
  static constexpr int SIT = 1, STATS = 15, COMMAND = 19;
  static int centre_x(int icon) { return icon * ICON + ICON / 2; }
  void save_as(const std::string& name) { write_file(dir + "/" + name, read_file(dir + "/shot.png")); }

  // The pixels of one icon's cell, for comparing pictures.
  static std::vector<uint8_t> cell(const screenshot& s, int icon) {
    std::vector<uint8_t> out;
    for (int y = BAR_Y; y < HEIGHT; ++y)
      for (int x = icon * ICON; x < (icon + 1) * ICON; ++x)
        out.insert(out.end(), &s.rgba[(static_cast<size_t>(y) * s.w + x) * 4], &s.rgba[(static_cast<size_t>(y) * s.w + x) * 4 + 3]);
    return out;
  }
  static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
      n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 60;
    return n;
  }
};

TEST_F(IconBarProgram, IconsOpenWindowsSeatYouAndRunTheirMenuLines) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::add_key_answers(world, server);
  ASSERT_TRUE(start_and_log_in(server, "Iconist"));

  // The bar: blue action modes, the green sit key, brown windows, one icon a cell.
  auto bar_drawn = [](const screenshot& s) {
    return s.count(0, BAR_Y, ICON, ICON, mode_blue) > 200 && s.count(SIT * ICON, BAR_Y, ICON, ICON, key_green) > 200 &&
           s.count(STATS * ICON, BAR_Y, ICON, ICON, window_brown) > 200;
  };
  move_to(400, 200);
  screenshot s = capture_when(bar_drawn);
  save_as("bar.png");
  ASSERT_TRUE(bar_drawn(s)) << "no icon bar";
  EXPECT_GT(s.count(2 * ICON, BAR_Y, 5 * ICON, ICON, mode_blue), 5 * 200) << "look, use, use with, trade, attack";
  EXPECT_LT(s.count(COMMAND * ICON + ICON, BAR_Y, ICON, ICON, window_brown), 50) << "nothing right of the last icon";
  const std::vector<uint8_t> sit_picture = cell(s, SIT);

  // The help text of the stats icon right of it, in white over the next icons (whose labels
  // are white too, so the text is what the bar alone did not have).
  const int help_x = (STATS + 1) * ICON + 2;
  const int white_before = s.count(help_x, BAR_Y, 120, 16, white);
  auto help_shown = [&](const screenshot& s) { return s.count(help_x, BAR_Y, 120, 16, white) > white_before + 40; };
  move_to(centre_x(STATS), BAR_Y + 16);
  s = capture_when(help_shown);
  save_as("help_text.png");
  EXPECT_TRUE(help_shown(s)) << "no help text beside the hovered icon";

  // The stats icon opens the statistics window in the middle of the view.
  auto statistics_shown = [](const screenshot& s) { return s.count(250, 200, 240, 70, window_tan) > 200; };
  EXPECT_FALSE(statistics_shown(s));
  click_at(centre_x(STATS), BAR_Y + 16);
  s = capture_when(statistics_shown);
  save_as("statistics.png");
  EXPECT_TRUE(statistics_shown(s)) << "no statistics window";
  click_at(centre_x(STATS), BAR_Y + 16);
  s = capture_when([&](const screenshot& s) { return !statistics_shown(s); });
  EXPECT_FALSE(statistics_shown(s)) << "the stats icon did not close it again";

  // The sit icon asks to sit; seated, the icon shows "stand".
  click_at(centre_x(SIT), BAR_Y + 16);
  auto sit = server.wait_for(7, 10000);
  ASSERT_TRUE(sit) << "no SET_SITTING";
  EXPECT_EQ(sit->payload, std::vector<uint8_t>{1});
  move_to(400, 200);
  s = capture_when([&](const screenshot& s) { return differing(cell(s, SIT), sit_picture) > 40; });
  save_as("stand.png");
  EXPECT_GT(differing(cell(s, SIT), sit_picture), 40) << "the sit icon did not turn into stand";
  EXPECT_GT(s.count(SIT * ICON, BAR_Y, ICON, ICON, key_green), 200) << "still a key icon";

  // The command icon's menu: the right click opens it over the bar; its first line greets.
  const screenshot before = capture();
  move_to(centre_x(COMMAND), BAR_Y + 16);
  x.xdotool("click 3");
  // Pixels that changed from `before` in the rectangle, left of the right strip.
  auto changed = [&](const screenshot& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int xx = std::max(0, x0); xx < std::min(WIDTH - 64, x1); ++xx) {
        const size_t at = (static_cast<size_t>(y) * s.w + xx) * 4;
        n += std::abs(s.rgba[at] - before.rgba[at]) + std::abs(s.rgba[at + 1] - before.rgba[at + 1]) > 80;
      }
    return n;
  };
  auto menu_changed = [&](const screenshot& s) {
    return changed(s, COMMAND * ICON - 100, BAR_Y - 120, COMMAND * ICON + 200, BAR_Y) > 300;
  };
  s = capture_when(menu_changed, 10);
  save_as("menu.png");
  ASSERT_TRUE(menu_changed(s)) << "no menu over the command icon";
  // The menu's box: the rows above the bar that changed.
  int top = HEIGHT, bottom = -1, left = WIDTH, right = -1;
  for (int y = BAR_Y - 120; y < HEIGHT; ++y)
    for (int xx = std::max(0, COMMAND * ICON - 100); xx < WIDTH - 64; ++xx) {
      if (y >= BAR_Y && xx < (COMMAND + 1) * ICON) continue;  // the bar's own highlight
      const size_t at = (static_cast<size_t>(y) * s.w + xx) * 4;
      if (std::abs(s.rgba[at] - before.rgba[at]) + std::abs(s.rgba[at + 1] - before.rgba[at + 1]) <= 80) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, xx);
      right = std::max(right, xx);
    }
  ASSERT_GT(bottom, top);
  click_at((left + right) / 2, top + (bottom - top) / 4);
  // The client's own lines of the log-in ("#il" and the like) went out before.
  bool greeted = false;
  for (auto said = server.wait_for(0, 10000); said && !greeted; said = server.wait_for(0, 10000))
    greeted = std::string(said->payload.begin(), said->payload.end()) == "hello there";
  ASSERT_TRUE(greeted) << "the greeting was not sent";
  // The world says it back as your local chat, which the chat log keeps.
  const std::string chat_log = dir + "/home/.local/share/Orvane/demo/chat_log.txt";
  bool echoed = false;
  for (int tries = 0; tries < 100 && !echoed; ++tries) {
    echoed = read_file(chat_log).find("Iconist: hello there") != std::string::npos;
    if (!echoed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  capture_after_two_frames();
  save_as("greeting.png");
  EXPECT_TRUE(echoed) << "the greeting did not come back as chat:\n" << read_file(chat_log);

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
