// The real client on its "demo" profile against the test server's demo world, on a private X
// server, driven by real keys and clicks and looked at through screenshots: from the opening
// window through the login window into the game window, which shows the demo map with the HUD's
// frame, your actor in the middle with its name over it and the guard beside you; a click on
// the ground sends the walk, the server's moves come back and you walk there, the world
// sliding past you; typed chat comes back, and a key held with Alt types nothing into it.
// The log-in is a click on "Log in" by a pointer that arrives with the press.
#include <gtest/gtest.h>

#include <algorithm>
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
// The stats bar's health (red) and food (yellow) gauges.
bool gauge_red(int r, int g, int b) { return r > 100 && r > 2 * g && r > 2 * b; }
bool gauge_yellow(int r, int g, int b) { return r > 100 && g > 100 && r > 2 * b && g > 2 * b; }
// The townsman's blue tunic.
bool tunic(int r, int g, int b) { return b > 120 && b > r + 60 && b > g + 30; }
// Your name in white; the guard's, an NPC's, in light blue; a full health bar's green.
bool name_white(int r, int g, int b) { return r > 230 && g > 230 && b > 230; }
bool npc_blue(int r, int g, int b) { return r < 150 && g > 150 && b > 200; }
bool bar_green(int r, int g, int b) { return g > 150 && r < 90 && b < 90; }
// The townsman's dark boots and trousers.
bool boots(int r, int g, int b) { return r < 70 && g < 60 && b < 45; }
// The login window's brown buttons (not lit), their rims and shading included.
bool button_brown(int r, int g, int b) { return r > 55 && r < 150 && g > 35 && g < 100 && b > 15 && b < 55 && r > g && g > b; }

// The box of the pixels inside a rectangle that match; false when none does.
struct box {
  int x0, y0, x1, y1;
  int mid_x() const { return (x0 + x1) / 2; }
  int mid_y() const { return (y0 + y1) / 2; }
};
bool find_box(const screenshot& s, int x, int y, int width, int height, bool (*match)(int, int, int), box* out) {
  return s.bounds(x, y, width, height, match, &out->x0, &out->y0, &out->x1, &out->y1);
}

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
  // The buttons' row: Log in, New Character, Settings from the left. One xdotool call moves
  // the pointer there and presses at once, so no frame sees the pointer over the button
  // before the click.
  int bx0, by0, bx1, by1;
  ASSERT_TRUE(s.bounds(0, HEIGHT / 2, WIDTH, HEIGHT / 2, button_brown, &bx0, &by0, &bx1, &by1)) << "no buttons";
  x.xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(bx0 + 20) + " " +
            std::to_string((by0 + by1) / 2) + " click 1");
  auto request = server.wait_for(140, 10000);
  ASSERT_TRUE(request);
  EXPECT_EQ(std::string(request->payload.begin(), request->payload.end()), std::string("Walker secret\0", 14));

  // The game window: the paving around you fills the 3D view, the HUD's slate strips run
  // along the right and bottom edges (64 and 49 pixels at scale 1).
  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  const int mid_x = view_w / 2, mid_y = view_h / 2;
  auto you_drawn = [&](const screenshot& s) {
    return s.count(mid_x - 30, mid_y - 60, 60, 140, tunic) > 200 &&
           s.count(mid_x - 60, mid_y - 150, 120, 60, name_white) > 30;
  };
  // The server's messages of the log-in reach the picture over a few frames (each pass
  // dispatches for a bounded time): wait for the guard and for your statistics' gauges too.
  const int strip_rows = HEIGHT - 32 - view_h - 4;
  s = capture_when([&](const screenshot& s) {
    return you_drawn(s) && s.count(240, 0, view_w - 240, view_h, npc_blue) > 0 &&
           s.count(10, view_h + 4, view_w - 20, strip_rows, gauge_red) > 100 &&
           s.count(10, view_h + 4, view_w - 20, strip_rows, gauge_yellow) > 100;
  });
  EXPECT_GT(s.count(view_w / 4 - 50, view_h * 3 / 4 - 50, 100, 100, paving), 8000) << "no paving around you";
  // The strip above the misc window, whose compass, clocks, research bar and timer fill the
  // strip's lowest 220 pixels or less; the quickbar's slots take a larger share of what is left.
  EXPECT_GT(s.count(view_w + 4, 100, 56, HEIGHT - 320, slate), 56 * (HEIGHT - 320) * 7 / 10) << "no right strip";
  // The icon bar (32 pixels high) lies on the bottom strip's lower part; above it the stats
  // bar draws its gauges and their numbers onto the strip, whose slate shows between them.
  EXPECT_GT(s.count(10, view_h + 4, view_w - 20, strip_rows, slate), (view_w - 20) * strip_rows * 4 / 10)
      << "no bottom strip";
  EXPECT_GT(s.count(10, view_h + 4, view_w - 20, strip_rows, gauge_red), 100) << "no health gauge on the strip";
  EXPECT_GT(s.count(10, view_h + 4, view_w - 20, strip_rows, gauge_yellow), 100) << "no food gauge on the strip";
  // Between the chat tab bar's blue tabs at the top left and the guard's name.
  EXPECT_EQ(s.count(240, 0, view_w / 2 - 240, 20, evening_sky), 0) << "the login window stayed";

  // You stand in the middle of the view, the townsman's model with its blue tunic, your name
  // in white above your head with the health bar under it; the guard stands up and to the
  // right with his name in an NPC's light blue.
  EXPECT_GT(s.count(mid_x - 30, mid_y - 60, 60, 140, tunic), 200) << "your model in the middle";
  EXPECT_GT(s.count(mid_x - 60, mid_y - 150, 120, 60, bar_green), 60) << "your health bar";
  // Your name over your model: its lowest pixel above the model's highest.
  auto name_over_you = [&](const screenshot& s, box* name) {
    box model;
    return find_box(s, mid_x - 60, mid_y - 150, 120, 60, name_white, name) &&
           find_box(s, mid_x - 30, mid_y - 90, 60, 170, tunic, &model) && name->y1 < model.y0;
  };
  box name, guard, legs;
  EXPECT_TRUE(name_over_you(s, &name)) << "your name over you";
  // Where you stand: below the middle of your boots.
  ASSERT_TRUE(find_box(s, mid_x - 25, mid_y - 60, 50, 200, boots, &legs)) << "your legs";
  const int feet_x = legs.mid_x(), feet_y = legs.y1;
  // The guard's name, right of the chat tab bar's blue tabs.
  ASSERT_TRUE(find_box(s, 240, 0, view_w - 240, view_h, npc_blue, &guard)) << "the guard's name";
  EXPECT_GT(guard.x0, mid_x) << "the guard stands right of you";
  EXPECT_LT(guard.y1, mid_y) << "and further off";

  // A click on the ground up and to the right: the walk goes out with the cell under the
  // pointer, and the demo world walks you there with its move commands.
  const int click_x = mid_x + 120, click_y = mid_y - 80;
  click_at(click_x, click_y);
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

  // The client plays the moves: the camera follows you, so you stay in the middle with your
  // name over you while the world slides by: the ground you clicked comes to lie under your
  // feet, and the guard's name moves down and to the left by as much.
  const int guard_x = guard.mid_x() + feet_x - click_x, guard_y = guard.mid_y() + feet_y - click_y;
  auto arrived = [&](const screenshot& s) {
    box n, g;
    return name_over_you(s, &n) && find_box(s, 240, 0, view_w - 240, view_h, npc_blue, &g) &&
           std::abs(g.mid_x() - guard_x) < 30 && std::abs(g.mid_y() - guard_y) < 30;
  };
  s = capture_when(arrived);
  EXPECT_TRUE(you_drawn(s)) << "you in the middle at your new place";
  EXPECT_TRUE(name_over_you(s, &name)) << "your name over you at your new place";
  ASSERT_TRUE(find_box(s, 240, 0, view_w - 240, view_h, npc_blue, &guard)) << "the guard's name";
  EXPECT_NEAR(guard.mid_x(), guard_x, 30) << "the world moved by your walk";
  EXPECT_NEAR(guard.mid_y(), guard_y, 30);

  // Typed chat goes out as text; Alt+M before it left nothing in the input line.
  move_to(view_w / 2, view_h / 2);
  key("alt+m");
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
