// The real client in the demo world, on a private X server: the notice the world sends on the
// server-message channel after the log-in opens in the server message window, which "OK"
// closes; "#demo popup" opens the ferryman's popup, a click on a choice answers it, the
// popup closes and the world's echo of the answer reaches the chat. A server that opens
// 10,000 popups leaves the bag icon able to open the inventory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "items/item_window_finder.h"
#include "net/message_types.h"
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

// A DISPLAY_POPUP payload: the id, no flags, a title, the default width, a text and one
// immediate choice.
std::vector<uint8_t> notice_popup(uint16_t id) {
  std::vector<uint8_t> p = {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8), 0};
  const std::string title = "Notice " + std::to_string(id), text = "Read me, then the next one.", choice = "OK";
  p.push_back(static_cast<uint8_t>(title.size()));
  p.insert(p.end(), title.begin(), title.end());
  p.insert(p.end(), {0, 0, static_cast<uint8_t>(text.size())});
  p.insert(p.end(), text.begin(), text.end());
  p.insert(p.end(), {8, 1, static_cast<uint8_t>(choice.size())});
  p.insert(p.end(), choice.begin(), choice.end());
  p.push_back(1);
  return p;
}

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
  // The text's rows: the people on the square show a few pixels of the same colour in a row,
  // a line of text many, so their skin and equipment do not stretch the text's bounds.
  constexpr int TEXT_ROW_PIXELS = 25;
  int y0 = -1, y1 = -1;
  for (int y = 0; y < free_h; ++y)
    if (s.count(0, y, free_w, 1, notice_peach) >= TEXT_ROW_PIXELS) {
      if (y0 < 0) y0 = y;
      y1 = y;
    }
  ASSERT_GE(y0, 0) << "no line of the notice's text";
  int x0, x1, top, bottom;
  ASSERT_TRUE(s.bounds(0, y0, free_w, y1 - y0 + 1, notice_peach, &x0, &top, &x1, &bottom));
  EXPECT_NEAR((x0 + x1) / 2, free_w / 2, 40) << "centred left of the HUD";
  EXPECT_NEAR((y0 + y1) / 2, free_h / 2, 60) << "and above it";
  EXPECT_GT(x1 - x0, 300) << "the text's long first line";
  EXPECT_NE(chat_log().find("Notice from the demo world"), std::string::npos) << "the server log has it";

  // "OK" sits centred under the text, 5 pixels above the window's bottom edge: below the
  // text's last line.
  click_at((x0 + x1) / 2, y1 + 22);
  // Closed, the text's place shows the game again. Only there: the people on the square have
  // skin and equipment of much the same colour, a few pixels of which may stand in it.
  const int text_w = x1 - x0 + 1, text_h = y1 - y0 + 1;
  s = capture_when([&](const screenshot& s) { return s.count(x0, y0, text_w, text_h, notice_peach) < 20; });
  ASSERT_LT(s.count(x0, y0, text_w, text_h, notice_peach), 20) << "\"OK\" did not close the window";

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

TEST_F(PopupProgram, TenThousandPopupsLeaveTheInventoryAbleToOpen) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  ASSERT_TRUE(start_and_log_in(server, "Flooded"));

  constexpr int POPUPS = 10000;
  for (int id = 0; id < POPUPS; ++id) ASSERT_TRUE(server.send(DISPLAY_POPUP, notice_popup(static_cast<uint16_t>(id))));
  // The client answers a probe after every message before it: once the echo is back, every
  // popup was handled.
  const std::vector<uint8_t> probe = {'d', 'o', 'n', 'e'};
  ASSERT_TRUE(server.send(PROBE_ECHO, probe));
  ASSERT_TRUE(server.wait_for(PROBE_ECHO, 300000)) << "the popups were never all handled";

  // The bag icon, the eighth of the icon bar, opens the inventory with the log-in's coins in
  // its first cell.
  constexpr int ICON = 32, BAG = 7, CELL = 33;
  auto coin_gold = [](int r, int g, int b) { return r > 200 && g > 150 && b < 100; };
  click_at(BAG * ICON + ICON / 2, HEIGHT - ICON / 2);
  move_to(WIDTH - 100, 100);
  auto opened = [&](const screenshot& s) {
    int left = 0, top = 0;
    return item_windows::find_title_bar(s, 0, WIDTH / 2, 200, &left, &top) &&
           s.count(left + 2, top + 2, CELL - 4, CELL - 4, coin_gold) > 100;
  };
  const screenshot s = capture_when(opened);
  EXPECT_TRUE(opened(s)) << "no inventory over the popups; see " << dir << "/shot.png";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}
