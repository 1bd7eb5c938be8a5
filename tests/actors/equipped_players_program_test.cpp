// The real client on its "demo" profile against the test server's demo world, on a private X
// server, looked at through screenshots: after the log-in you stand in the middle as an
// equipped human, your glowing red sword and your green shield beside you; Mira stands to
// your left, and her bronze helmet over her head comes and goes as the demo world takes it
// off and puts it on again. The screenshots of each are kept in the test's folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "demo_world_looks.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

using clock_type = std::chrono::steady_clock;

// Mira's bronze helmet in the noon sun.
bool bronze(int r, int g, int b) { return r > 110 && g * 100 > r * 55 && g * 100 < r * 85 && b * 100 < r * 45; }

class EquippedPlayersProgram : public DemoClientProgram {
 protected:
  EquippedPlayersProgram() : DemoClientProgram(600) {}
  // Keeps the last screenshot under a name of its own in the test's folder.
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }
};

TEST_F(EquippedPlayersProgram, YourSwordAndShieldShowAndMirasHelmetComesAndGoes) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.mira_helmet_ms = 2500;
  test_server::DemoWorld world(server, options);
  ASSERT_TRUE(start_and_log_in(server, "Walker"));

  // You in the middle of the 3D view (800 x 600 less the HUD's strips), your sword and shield
  // in their colours at your sides.
  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  const int mid_x = view_w / 2, mid_y = view_h / 2;
  auto armed = [&](const screenshot& s) {
    return s.count(mid_x - 70, mid_y - 90, 140, 170, fire_blade) > 15 &&
           s.count(mid_x - 70, mid_y - 90, 140, 170, green_shield) > 30;
  };
  screenshot s = capture_when(armed, 60);
  keep("you_armed.png");
  EXPECT_GT(s.count(mid_x - 70, mid_y - 90, 140, 170, fire_blade), 15) << "your sword; see " << dir;
  EXPECT_GT(s.count(mid_x - 70, mid_y - 90, 140, 170, green_shield), 30) << "your shield; see " << dir;

  // Mira, four cells to your left and one further off: her helmet over her head is there in
  // some screenshots and gone in others as the world changes it every 2.5 s.
  const int left = 20, width = mid_x - 60;
  int most = -1, fewest = 1 << 30;
  bool kept_on = false, kept_off = false;
  const auto deadline = clock_type::now() + std::chrono::seconds(40);
  while (clock_type::now() < deadline && !(kept_on && kept_off)) {
    s = capture();
    const int n = s.count(left, 40, width, mid_y, bronze);
    if (n > most) most = n;
    if (n < fewest) fewest = n;
    if (n > 60 && !kept_on) {
      keep("mira_helmet_on.png");
      kept_on = true;
    }
    if (n < 5 && !kept_off) {
      keep("mira_helmet_off.png");
      kept_off = true;
    }
  }
  EXPECT_TRUE(kept_on) << "her helmet was never seen (most " << most << " bronze pixels); see " << dir;
  EXPECT_TRUE(kept_off) << "her helmet never went (fewest " << fewest << " bronze pixels); see " << dir;

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
