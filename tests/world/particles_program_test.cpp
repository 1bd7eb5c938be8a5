// The real client against the demo world with its older particle systems, on a private X
// server, with eye candy off so that fires are the client's own particle systems: after the
// log-in the game window shows the well's sparkles rising from the well left of you among
// its flowers, and the big fire the demo world lights beside the guard; "#demo fire" puts the
// fire out, and it burns again at the next "#demo fire".
#include <gtest/gtest.h>

#include <string>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_particles.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The client's window, and its 3D view left of and above the HUD's strips (64 and 49 pixels
// wide at scale 1).
constexpr int CLIENT_W = 800, CLIENT_H = 600;
constexpr int VIEW_W = CLIENT_W - 64;
constexpr int VIEW_H = CLIENT_H - 49;

bool login_sky(int r, int, int b) { return b > 90 && b > r; }
bool button_brown(int r, int g, int b) {
  return r > 55 && r < 150 && g > 35 && g < 100 && b > 15 && b < 55 && r > g && g > b;
}
// Flames: red at its brightest, well above green, little blue.
bool flame(int r, int g, int b) { return r > 235 && g > 60 && g < r - 40 && b < g - 30; }
// The well's sparkles: near white with a warm touch, brighter than any paving.
bool sparkle(int r, int g, int b) { return r > 225 && g > 215 && b > 150 && r >= b; }
// The flowers: red, yellow and blue blossoms.
bool blossom(int r, int g, int b) {
  return (r > 150 && g < 70 && b < 80) || (r > 170 && g > 150 && b < 60) || (b > 150 && r < 110 && g < 130);
}

class ParticlesProgram : public DemoClientProgram {
 protected:
  ParticlesProgram() : DemoClientProgram(640) {}
};

TEST_F(ParticlesProgram, TheWellSparklesAmongItsFlowersAndTheGuardsFireBurns) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  const test_server::DemoWorld::Options places;
  test_server::add_particle_demo(world, places.start_x, places.start_y);
  // Eye candy off: the fire and the teleporter are the client's own particle systems.
  const std::string ini = dir + "/home/.local/share/Orvane/demo/ov.ini";
  write_file(ini, read_file(ini) + "#use_eye_candy= 0\n");
  start_client(server.port());

  ASSERT_TRUE(server.wait_for_connections(1, 30000)) << "the client did not connect";
  ASSERT_TRUE(server.wait_for(10, 10000)) << "no version sent";
  key("space");
  screenshot s = capture_when([](const screenshot& s) { return s.count(0, 0, WIDTH, 20, login_sky) > 4000; });
  move_to(700, 560);
  type("Firekeeper");
  key("Tab");
  type("secret");
  int bx0, by0, bx1, by1;
  ASSERT_TRUE(s.bounds(0, HEIGHT / 2, WIDTH, HEIGHT / 2, button_brown, &bx0, &by0, &bx1, &by1)) << "no buttons";
  x.xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(bx0 + 20) + " " +
            std::to_string((by0 + by1) / 2) + " click 1");
  ASSERT_TRUE(server.wait_for(140, 10000)) << "no log-in";

  // The fire burns up and to the right of you, beside the guard; the well stands left of you.
  const int mid_x = VIEW_W / 2, mid_y = VIEW_H / 2;
  auto fire_burns = [&](const screenshot& s) { return s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame) > 40; };
  s = capture_when(fire_burns);
  EXPECT_GT(s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame), 40) << "the guard's fire";
  // Left of you no fire: at most a few sparkles of the well that fall on red blossoms and add
  // up to a flame's colour, far fewer than a fire shows.
  EXPECT_LT(s.count(0, 0, mid_x, VIEW_H, flame), 40) << "no fire left of you";
  s = capture_when([&](const screenshot& s) { return s.count(0, 0, mid_x, VIEW_H, sparkle) > 10; });
  EXPECT_GT(s.count(0, 0, mid_x, VIEW_H, sparkle), 10) << "the well's sparkles";
  EXPECT_GT(s.count(0, 0, mid_x, VIEW_H, blossom), 60) << "the flowers round the well";

  // "#demo fire" puts it out: the particles die away and the system goes.
  move_to(mid_x, mid_y);
  type("'#demo fire'");
  key("Return");
  s = capture_when([&](const screenshot& s) { return s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame) == 0; });
  EXPECT_EQ(s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame), 0) << "the fire is out";
  type("'#demo fire'");
  key("Return");
  s = capture_when(fire_burns);
  EXPECT_GT(s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame), 40) << "the fire burns again";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
