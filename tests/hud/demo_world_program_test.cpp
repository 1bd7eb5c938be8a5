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

#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// The paving of the square around you, lit by the noon sun: light grey-brown.
bool paving(int r, int g, int b) { return r > 90 && r >= g && g >= b && r - b > 12 && r - b < 70; }
// The HUD's strips: dark slate.
bool slate(int r, int g, int b) { return b > r && r + g + b < 300 && r + g + b > 60; }
bool evening_sky(int r, int, int b) { return b > 90 && b > r; }

class DemoWorldProgram : public XProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.start(WIDTH, HEIGHT, 560)) << "no free X display";
    dir = make_scratch_dir("demo_world");
    ASSERT_EQ(std::system(("cp -a '" ORVANE_TEST_BUNDLE "' '" + dir + "/Orvane.app'").c_str()), 0);
    // A user who chose the language and accepted the rules before.
    const std::string profile = dir + "/home/.local/share/Orvane/demo";
    ASSERT_EQ(std::system(("mkdir -p '" + profile + "'").c_str()), 0);
    write_file(profile + "/client_state.json", "{\"login\":{\"have_language\":true,\"rules_accepted\":true}}\n");
    ASSERT_EQ(std::system(("cp '" + dir + "/Orvane.app/Contents/Resources/data/ov.ini' '" + profile + "/'").c_str()), 0);
  }

  void start_client(uint16_t port) {
    write_file(dir + "/Orvane.app/Contents/Resources/data/servers.lst",
               "main main 127.0.0.1 1 plain Not this one\n"
               "demo demo 127.0.0.1 " + std::to_string(port) + " plain The demo world\n");
    // 800 x 600; the server profile word comes last.
    start_program({dir + "/Orvane.app/Contents/MacOS/orvane", "--video_mode=4", "demo"}, game_client_settings(dir),
                  "^Orvane$");
  }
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
  EXPECT_EQ(s.count(0, 0, view_w, 20, evening_sky), 0) << "the login window stayed";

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
