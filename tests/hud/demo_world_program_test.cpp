// The real client on its "demo" profile against the test server's demo world, on a private X
// server, driven by real keys and clicks and looked at through screenshots: from the opening
// window through the login window into the game window, which shows the demo map around your
// actor with the HUD's frame; a click on the ground sends the walk and the server walks you
// there; typed chat comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

using clock_type = std::chrono::steady_clock;

// The paving of the square around you, lit by the noon sun: light grey-brown.
bool paving(int r, int g, int b) { return r > 90 && r >= g && g >= b && r - b > 12 && r - b < 70; }
// The HUD's strips: dark slate.
bool slate(int r, int g, int b) { return b > r && r + g + b < 300 && r + g + b > 60; }
bool evening_sky(int r, int, int b) { return b > 90 && b > r; }

class DemoWorldProgram : public DemoClientProgram {
 protected:
  DemoWorldProgram() : DemoClientProgram(560) {}
};

TEST_F(DemoWorldProgram, LogsInAndWalksOnTheDemoMap) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  start_client(server.port());

  // The opening window connects; a key goes on to the login window.
  ASSERT_TRUE(server.wait_for_connections(1, 30000)) << "the client did not connect to the demo profile";
  ASSERT_TRUE(server.wait_for(10, 10000)) << "no version sent";
  screenshot s = capture();
  key("space");
  s = capture_when([](const screenshot& s) { return s.count(0, 0, WIDTH, 20, evening_sky) > 4000; });
  ASSERT_GT(s.count(0, 0, WIDTH, 20, evening_sky), 4000) << "no login window";

  move_to(700, 560);
  type("Walker");
  key("Tab");
  type("secret");
  key("Return");
  auto request = server.wait_for(140, 10000);
  ASSERT_TRUE(request);
  EXPECT_EQ(std::string(request->payload.begin(), request->payload.end()), std::string("Walker secret\0", 14));

  // The game window: the paving around you fills the middle of the 3D view, the HUD's slate
  // strips run along the right and bottom edges (64 and 49 pixels at scale 1).
  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  s = capture_when([&](const screenshot& s) {
    return s.count(view_w / 2 - 50, view_h / 2 - 50, 100, 100, paving) > 8000;
  });
  EXPECT_GT(s.count(view_w / 2 - 50, view_h / 2 - 50, 100, 100, paving), 8000) << "no paving around you";
  EXPECT_GT(s.count(view_w + 4, 100, 56, HEIGHT - 160, slate), 56 * (HEIGHT - 160) * 8 / 10) << "no right strip";
  EXPECT_GT(s.count(10, view_h + 4, view_w - 20, 40, slate), (view_w - 20) * 40 * 8 / 10) << "no bottom strip";
  // Right of the chat tab bar, whose blue tabs sit at the top left.
  EXPECT_EQ(s.count(300, 0, view_w - 300, 20, evening_sky), 0) << "the login window stayed";

  // A click on the ground up and to the right: the walk goes out with the cell under the
  // pointer, and the demo world walks you there.
  click_at(view_w / 2 + 120, view_h / 2 - 80);
  auto walk = server.wait_for(1, 10000);
  ASSERT_TRUE(walk) << "no WALK_TO_TILE";
  ASSERT_EQ(walk->payload.size(), 4u);
  const int wx = walk->payload[0] | walk->payload[1] << 8;
  const int wy = walk->payload[2] | walk->payload[3] << 8;
  EXPECT_TRUE(wx != 192 || wy != 192);
  EXPECT_LT(std::abs(wx - 192) + std::abs(wy - 192), 40) << "a cell in view";
  auto deadline = clock_type::now() + std::chrono::seconds(20);
  int ax = -1, ay = -1;
  while (clock_type::now() < deadline) {
    world.your_cell(&ax, &ay);
    if (ax == wx && ay == wy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ax, wx);
  EXPECT_EQ(ay, wy);

  // Typed chat goes out as text.
  move_to(view_w / 2, view_h / 2);
  type("hello");
  key("Return");
  bool said = false;
  for (int i = 0; i < 10 && !said; ++i) {
    auto text = server.wait_for(0, 2000);
    said = text && std::string(text->payload.begin(), text->payload.end()) == "hello";
  }
  EXPECT_TRUE(said) << "the typed line did not reach the server";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
