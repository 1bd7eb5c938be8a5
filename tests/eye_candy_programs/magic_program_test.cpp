// The real client on its "demo" profile against the demo world, on a private X server: at
// night, "#demo self" makes the spell glows show around your actor one after another (green,
// blue and pale among them), and once the last has run out its four seconds they are gone.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "night_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_magic.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool bright(int r, int g, int b) { return r + g + b > 330; }
// The glows by their hue: the green fractal, orb and shell; the blue disc; the pale ring, the
// white puff and the teleport flash. Fire light is orange and none of them.
bool green_glow(int r, int g, int b) { return bright(r, g, b) && g > r + 30 && g > b + 30; }
bool blue_glow(int r, int g, int b) { return bright(r, g, b) && b > r + 40 && b >= g; }
bool pale_glow(int r, int g, int b) { return r > 140 && g > 140 && b > 140 && r < b + 45 && b < r + 45; }

class MagicProgram : public ec_test::NightProgram {
 protected:
  MagicProgram() : NightProgram(910) {}
  static constexpr int ROUNDS = 6;
  // Around your actor's body, who stands where the camera looks: below the name labels and
  // clear of Mira on your left.
  static constexpr int BOX_X = VIEW_W / 2 - 100, BOX_Y = VIEW_H / 2 - 60, BOX_W = 200, BOX_H = 200;
  static int around_you(const screenshot& s, bool (*match)(int, int, int)) {
    return s.count(BOX_X, BOX_Y, BOX_W, BOX_H, match);
  }
};

TEST_F(MagicProgram, SelfWordShowsEachGlowAroundYou) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);
  test_server::DemoMagic magic(world, server);
  ASSERT_TRUE(log_in_at_night(server, "Spellcaster")) << "logged in, and night fell";
  // What shines around you before any spell: name labels and the like.
  screenshot s = capture();
  const int green_before = around_you(s, green_glow);
  const int blue_before = around_you(s, blue_glow);
  const int pale_before = around_you(s, pale_glow);

  constexpr int SHOWS = 60;  // pixels more than before
  bool green = false, blue = false, pale = false;
  // A busy machine reads the window back a few times a round only, so a round that missed a
  // glow is asked for again: the pale ring (at once), the green fractal (2 s), the flash and
  // the puff (3 s, 4 s), the blue disc (6 s) and the green shell (7 s).
  for (int round = 0; round < ROUNDS && !(green && blue && pale); ++round) {
    say("#demo self");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(11500);
    while (!(green && blue && pale) && std::chrono::steady_clock::now() < until) {
      s = capture();
      green = green || around_you(s, green_glow) > green_before + SHOWS;
      blue = blue || around_you(s, blue_glow) > blue_before + SHOWS;
      pale = pale || around_you(s, pale_glow) > pale_before + SHOWS;
    }
  }
  EXPECT_TRUE(green) << "the green fractal, orb or shell";
  EXPECT_TRUE(blue) << "the blue disc";
  EXPECT_TRUE(pale) << "the pale ring, the teleport flash or the white puff";

  s = capture_when(
      [&](const screenshot& shot) {
        return around_you(shot, green_glow) <= green_before + SHOWS / 4 &&
               around_you(shot, blue_glow) <= blue_before + SHOWS / 4;
      },
      40);
  EXPECT_LE(around_you(s, green_glow), green_before + SHOWS / 4) << "the glows end";
  EXPECT_LE(around_you(s, blue_glow), blue_before + SHOWS / 4);

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
