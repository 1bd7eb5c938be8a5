// The real client on its "demo" profile against the demo world, on a private X server: at
// night, "#demo levelup" raises your skills one a second, and each new level makes glows
// around your actor (green sparkles for manufacturing first, red ones for potions later);
// once the last has run out its 7.5 seconds they are gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "night_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_glows.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The sparkles' pure colours, their two other channels alike: the fires' and torches' orange
// light, a guild tag's orange and the orange-red of your tool are none of them.
bool green_glow(int r, int g, int b) { return g > 150 && r < 110 && b < 110 && std::abs(r - b) < 20; }
bool red_glow(int r, int g, int b) { return r > 150 && g < 90 && b < 90 && std::abs(g - b) < 20; }
bool white_text(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }
// Your shirt's blue, dark at night.
bool blue_shirt(int r, int g, int b) { return b > 60 && b > r + 35 && b > g + 25; }

class LevelUpProgram : public ec_test::NightProgram {
 protected:
  LevelUpProgram() : NightProgram(950) {}
  static constexpr int ROUNDS = 3;
  // Around your actor, who stands where the camera looks: hands, body and the ground below,
  // under your health bar (which comes and goes with what the server tells of your health).
  static constexpr int BOX_X = VIEW_W / 2 - 120, BOX_Y = VIEW_H / 2 - 55, BOX_W = 240, BOX_H = 215;
  // Your body, at the middle of the view (the flowers beside you are blue as well).
  static constexpr int SHIRT_X = VIEW_W / 2 - 40, SHIRT_Y = VIEW_H / 2 - 40, SHIRT_W = 80, SHIRT_H = 80;
  // Your name above them.
  static constexpr int NAME_Y = VIEW_H / 2 - 110, NAME_H = 40;
  static int around_you(const screenshot& s, bool (*match)(int, int, int)) {
    return s.count(BOX_X, BOX_Y, BOX_W, BOX_H, match);
  }
};

TEST_F(LevelUpProgram, LevelsMakeGlowsAroundYouThatEnd) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);  // "#demo night"
  test_server::DemoGlows glows(world, server);
  ASSERT_TRUE(log_in_at_night(server, "Climber")) << "logged in, and night fell";
  // What shines around you before any level, once you are drawn: your name shows, and your
  // clothes have their textures (made on the texture threads, a while after you appear), with
  // the red of your tool and the green of your shield.
  screenshot s = capture_when([](const screenshot& shot) {
    return shot.count(BOX_X, NAME_Y, BOX_W, NAME_H, white_text) > 30 &&
           shot.count(SHIRT_X, SHIRT_Y, SHIRT_W, SHIRT_H, blue_shirt) > 150;
  });
  const int green_before = around_you(s, green_glow);
  const int red_before = around_you(s, red_glow);

  constexpr int SHOWS = 40;  // pixels more than before
  bool green = false, red = false;
  // Manufacturing's green sparkles come at once, the potions' red ones (and the attack's red
  // aura) after five and seven seconds; a round that a busy machine missed is asked again.
  for (int round = 0; round < ROUNDS && !(green && red); ++round) {
    say("#demo levelup");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(16000);
    while (!(green && red) && std::chrono::steady_clock::now() < until) {
      s = capture();
      green = green || around_you(s, green_glow) > green_before + SHOWS;
      red = red || around_you(s, red_glow) > red_before + SHOWS;
    }
  }
  EXPECT_TRUE(green) << "manufacturing's green sparkles";
  EXPECT_TRUE(red) << "the potions' red sparkles or the attack's red aura";

  s = capture_when(
      [&](const screenshot& shot) {
        return around_you(shot, green_glow) <= green_before + SHOWS / 4 &&
               around_you(shot, red_glow) <= red_before + SHOWS / 4;
      },
      60);
  EXPECT_LE(around_you(s, green_glow), green_before + SHOWS / 4) << "the glows end";
  EXPECT_LE(around_you(s, red_glow), red_before + SHOWS / 4);

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
