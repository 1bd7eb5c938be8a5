// The real client in the demo world, on a private X server: the notice the world sends on the
// server-message channel after the log-in opens in the server message window, which "OK"
// closes; "#demo popup" opens the ferryman's popup, a click on a choice answers it, the
// popup closes and the world's echo of the answer reaches the chat.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/demo_client.h"
#include "test_server/demo_popups.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool near(int v, int want, int by = 16) { return std::abs(v - want) < by; }
// The chat tab bar's current tab.
bool current_green(int r, int g, int b) { return near(r, 145) && near(g, 255) && near(b, 150); }
// The notice's text colour (colour code 128) and the popup's choices ("popup.optiontext").
bool notice_peach(int r, int g, int b) { return near(r, 247, 24) && near(g, 196, 24) && near(b, 159, 24); }
bool choice_purple(int r, int g, int b) { return near(r, 153, 30) && near(g, 77, 30) && near(b, 255, 30); }
// The popup's own text ("popup.normaltext").
bool popup_blue(int r, int g, int b) { return near(r, 77, 30) && near(g, 153, 30) && near(b, 255, 30); }

constexpr int HUD_WIDTH = 64, HUD_HEIGHT = 49;
// Where a popup opens: 250, 120 from the game window's corner, 400 wide at scale 1.
constexpr int POPUP_X = 250, POPUP_Y = 120, POPUP_WIDTH = 400;

class PopupProgram : public DemoClientProgram {
 protected:
  PopupProgram() : DemoClientProgram(640) {}

  std::string chat_log() { return read_file(dir + "/home/.local/share/Orvane/demo/chat_log.txt"); }
};

}  // namespace

TEST_F(PopupProgram, TheNoticeShowsInItsWindowAndAPopupChoiceIsAnsweredAndEchoed) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.notice_delay_ms = 500;
  test_server::DemoWorld world(server, options);
  ASSERT_TRUE(start_and_log_in(server, "Voter"));

  // The notice: a window in the middle of the free screen with the text in its colour; the
  // view around it stays the game's.
  const int free_w = WIDTH - HUD_WIDTH, free_h = HEIGHT - HUD_HEIGHT;
  auto notice_shown = [&](const screenshot& s) {
    return s.count(0, 0, 300, 40, current_green) > 20 && s.count(0, 0, free_w, free_h, notice_peach) > 300;
  };
  screenshot s = capture_when(notice_shown);
  ASSERT_TRUE(notice_shown(s)) << "no notice window";
  int x0, y0, x1, y1;
  ASSERT_TRUE(s.bounds(0, 0, free_w, free_h, notice_peach, &x0, &y0, &x1, &y1));
  EXPECT_NEAR((x0 + x1) / 2, free_w / 2, 40) << "centred left of the HUD";
  EXPECT_NEAR((y0 + y1) / 2, free_h / 2, 60) << "and above it";
  EXPECT_GT(x1 - x0, 300) << "the text's long first line";
  EXPECT_NE(chat_log().find("Notice from the demo world"), std::string::npos) << "the server log has it";

  // "OK" sits centred under the text, 5 pixels above the window's bottom edge: below the
  // text's last line.
  click_at((x0 + x1) / 2, y1 + 22);
  s = capture_when([&](const screenshot& s) { return s.count(0, 0, free_w, free_h, notice_peach) < 20; });
  ASSERT_LT(s.count(0, 0, free_w, free_h, notice_peach), 20) << "\"OK\" did not close the window";

  // "#demo popup": the ferryman's popup opens with its text and two choices.
  move_to(free_w / 2, free_h - 40);
  type("'#demo popup'");
  key("Return");
  auto popup_shown = [&](const screenshot& s) {
    return s.count(POPUP_X, POPUP_Y, POPUP_WIDTH, 150, choice_purple) > 100 &&
           s.count(POPUP_X, POPUP_Y, POPUP_WIDTH, 150, popup_blue) > 100;
  };
  s = capture_when(popup_shown);
  ASSERT_TRUE(popup_shown(s)) << "no popup";
  // The choices are the purple lines; the second one is the lower.
  ASSERT_TRUE(s.bounds(POPUP_X, POPUP_Y, POPUP_WIDTH, 150, choice_purple, &x0, &y0, &x1, &y1));
  const int lower_y = y1 - 4;
  move_to(x0 + 20, lower_y);
  // Under the pointer the choice turns white.
  s = capture_when([&](const screenshot& s) { return s.count(x0, y0, x1 - x0, y1 - y0, choice_purple) < 400; });
  click_at(x0 + 20, lower_y);
  auto answer = server.wait_for(50, 10000);
  ASSERT_TRUE(answer) << "no POPUP_ANSWER";
  EXPECT_EQ(answer->payload, (std::vector<uint8_t>{1, 0, 1, 2})) << "popup 1, option 1, \"Back to town\"";
  s = capture_when([&](const screenshot& s) { return !popup_shown(s); });
  EXPECT_LT(s.count(POPUP_X, POPUP_Y, POPUP_WIDTH, 150, choice_purple), 20) << "the popup closed";

  // The world's echo reaches the chat.
  std::string log;
  for (int i = 0; i < 100 && log.find("Your answer to Ferry: Back to town") == std::string::npos; ++i) {
    usleep(100000);
    log = chat_log();
  }
  EXPECT_NE(log.find("Your answer to Ferry: Back to town"), std::string::npos) << log;

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}
