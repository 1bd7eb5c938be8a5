// The real client against the demo world with its older particle systems, on a private X
// server, with eye candy off so that fires are the client's own particle systems: after the
// log-in the game window shows the well's sparkles rising from the well left of you among
// its flowers, and the big fire the demo world lights beside the guard; "#demo fire" puts the
// fire out, and it burns again at the next "#demo fire". No particle file the map or the
// world names is missing from the generated data.
#include <gtest/gtest.h>

#include <sstream>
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
  ASSERT_TRUE(start_and_log_in(server, "Firekeeper"));

  // The fire burns up and to the right of you, beside the guard; the well stands left of you.
  const int mid_x = VIEW_W / 2, mid_y = VIEW_H / 2;
  auto fire_burns = [&](const screenshot& s) { return s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame) > 40; };
  screenshot s = capture_when(fire_burns);
  EXPECT_GT(s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame), 40) << "the guard's fire";
  // Left of you the map's embers and a torch burn (the older particle systems too, with eye
  // candy off); the well's sparkles are told from them by their colour.
  s = capture_when([&](const screenshot& s) { return s.count(0, 0, mid_x, VIEW_H, sparkle) > 10; });
  EXPECT_GT(s.count(0, 0, mid_x, VIEW_H, sparkle), 10) << "the well's sparkles";
  EXPECT_GT(s.count(0, 0, mid_x, VIEW_H, blossom), 60) << "the flowers round the well";

  // "#demo fire" puts it out: the particles die away and the system goes. The small fire
  // under the chimney hood far up the view shows a few flame pixels of its own.
  move_to(mid_x, mid_y);
  type("'#demo fire'");
  key("Return");
  constexpr int FAR_FIRE_PIXELS = 10;
  s = capture_when(
      [&](const screenshot& s) { return s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame) <= FAR_FIRE_PIXELS; });
  EXPECT_LE(s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame), FAR_FIRE_PIXELS) << "the fire is out";
  type("'#demo fire'");
  key("Return");
  s = capture_when(fire_burns);
  EXPECT_GT(s.count(mid_x, 0, VIEW_W - mid_x, mid_y, flame), 40) << "the fire burns again";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
  // Every particle file the demo map and the demo world name was found and read.
  const std::string logs = dir + "/home/.local/share/Orvane/log";
  int log_files = 0;
  for (const std::string& name : list_dir(logs)) {
    ++log_files;
    std::istringstream lines(read_file(logs + "/" + name));
    for (std::string line; std::getline(lines, line);)
      EXPECT_FALSE(line.find("particles/") != std::string::npos && line.find(".part") != std::string::npos &&
                   line.find("No such file") != std::string::npos)
          << name << ": " << line;
  }
  EXPECT_GT(log_files, 0) << "no log in " << logs;
}

}  // namespace
