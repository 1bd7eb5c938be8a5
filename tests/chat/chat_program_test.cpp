// The real client in the demo world with the tabbed chat style, on a private X server: the
// server's list of joined channels opens the channel's tab in the tab bar; clicking it makes it
// the active channel, a typed '@' line goes out to it, and its close mark leaves the channel.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/demo_client.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool near(int v, int want) { return std::abs(v - want) < 16; }
// Tab colours: the current tab green, other tabs brown, "Options" and "History" blue.
bool current_green(int r, int g, int b) { return near(r, 145) && near(g, 255) && near(b, 150); }
bool plain_brown(int r, int g, int b) { return near(r, 196) && near(g, 145) && near(b, 99); }

constexpr int BAR_HEIGHT = 40;  // the bar lies at the top left, well within this band

class ChatProgram : public DemoClientProgram {
 protected:
  ChatProgram() : DemoClientProgram(600) {}

  // The next frame of the type whose payload is the text, skipping others of that type.
  static bool text_arrives(test_server::Server& server, uint8_t type, const std::string& text) {
    for (int i = 0; i < 10; ++i) {
      auto frame = server.wait_for(type, 2000);
      if (frame && std::string(frame->payload.begin(), frame->payload.end()) == text) return true;
    }
    return false;
  }
};

}  // namespace

TEST_F(ChatProgram, AJoinedChannelsTabSelectsTalksAndLeaves) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  ASSERT_TRUE(start_and_log_in(server, "Talker"));

  // In the game the tab bar shows "All" as the current tab.
  screenshot s = capture_when([](const screenshot& s) { return s.count(0, 0, 300, BAR_HEIGHT, current_green) > 20; });
  ASSERT_GT(s.count(0, 0, 300, BAR_HEIGHT, current_green), 20) << "no tab bar";
  EXPECT_EQ(s.count(0, 0, WIDTH, BAR_HEIGHT, plain_brown), 0) << "no channel tab yet";

  // The server says channel 3 is joined in the first slot: the "Market" tab opens.
  ASSERT_TRUE(server.send(71, {0, 3, 0, 0, 0}));
  s = capture_when([](const screenshot& s) { return s.count(0, 0, WIDTH, BAR_HEIGHT, plain_brown) > 20; });
  int x0, y0, x1, y1;
  // Within the bar's band: the actors below wear the same brown.
  ASSERT_TRUE(s.bounds(0, 0, WIDTH, BAR_HEIGHT, plain_brown, &x0, &y0, &x1, &y1)) << "no channel tab";
  ASSERT_LT(y1, BAR_HEIGHT);
  EXPECT_GT(x1 - x0, 40) << "a tab wide enough for its name and close mark";
  const int mid_y = (y0 + y1) / 2;

  // Clicking the tab's name makes it current and the server is told which slot is active.
  click_at(x0 + 6, mid_y);
  auto selected = server.wait_for(61, 10000);
  ASSERT_TRUE(selected) << "no SELECT_CHANNEL";
  EXPECT_EQ(selected->payload, (std::vector<uint8_t>{5}));
  s = capture_when([&](const screenshot& s) { return s.count(x0, 0, x1 - x0, BAR_HEIGHT, current_green) > 20; });
  EXPECT_GT(s.count(x0, 0, x1 - x0, BAR_HEIGHT, current_green), 20) << "the channel's tab is current";

  // A line for the channel goes out as typed.
  type("'@hello market'");
  key("Return");
  EXPECT_TRUE(text_arrives(server, 0, "@hello market")) << "the '@' line did not reach the server";

  // The close mark at the tab's right end leaves the channel and "All" is current again.
  click_at(x1 - 6, mid_y);
  EXPECT_TRUE(text_arrives(server, 0, "#lc 3")) << "no leave command";
  s = capture_when([&](const screenshot& s) { return s.count(x0, 0, x1 - x0, BAR_HEIGHT, current_green) == 0; });
  EXPECT_EQ(s.count(x0 + 4, 0, x1 - x0 - 4, BAR_HEIGHT, current_green), 0) << "the channel's tab is gone";
  EXPECT_GT(s.count(0, 0, x0, BAR_HEIGHT, current_green), 20) << "All is current";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}
