// The real client on its "demo" profile against the demo world, on a private X server: at
// night, "#demo weapons" lines up knights with magic swords and staffs near you, whose sparks
// light up as they swing, and "#demo weapons off" puts the sparks out with the weapons.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "night_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_time.h"
#include "test_server/demo_weapons.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// Sparks at night: bright, as neither the night ground, the knights nor the lamps' glow are;
// the knights' pale blue names are not counted.
bool spark_light(int r, int g, int b) { return r + g + b > 420 && !(b > r + 60 && g > r + 40); }

class WeaponsProgram : public ec_test::NightProgram {
 protected:
  WeaponsProgram() : NightProgram(960) {}
  // Where the knights' weapons are, round you in the middle of the view, below the chat's
  // lines and left of the square's campfire.
  static constexpr int BOX_X = 40, BOX_Y = 150, BOX_W = 520, BOX_H = 300;
  static int spark_pixels(const screenshot& s) { return s.count(BOX_X, BOX_Y, BOX_W, BOX_H, spark_light); }
  // The fewest and the most spark pixels over the seconds, a window read back at a time.
  std::pair<int, int> watch(int seconds) {
    int least = spark_pixels(capture()), most = least;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      const int n = spark_pixels(capture());
      least = std::min(least, n);
      most = std::max(most, n);
    }
    return {least, most};
  }
};

TEST_F(WeaponsProgram, KnightsSparkAsTheySwingAndStopWithoutWeapons) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);  // the night
  test_server::DemoWeapons weapons(world, server);
  ASSERT_TRUE(log_in_at_night(server, "Squire")) << "logged in, and night fell";
  constexpr int SHOWS = 40;  // pixels
  say("#demo weapons");
  // Swings come every two seconds; a busy machine reads the window back only every few
  // seconds, so several swings are watched.
  const auto [least, most] = watch(14);
  EXPECT_GT(most, least + SHOWS / 2) << "more sparks while they swing (" << most << " pixels, " << least
                                     << " at the least)";

  say("#demo weapons off");
  watch(2);  // the word reaches the client
  // The same knights in the same places, swinging bare-handed: what shone was their sparks.
  const int after = watch(4).second;
  EXPECT_GT(most, after + SHOWS) << "no sparks without weapons (" << after << " pixels, " << most << " with)";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
