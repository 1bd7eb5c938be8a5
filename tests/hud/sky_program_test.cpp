// The real client on its "demo" profile against the demo world with its time of day, on a
// private X server: the extended camera of an earlier session looks out to the horizon, the
// noon sky over the demo map is blue, and after the player types "#demo time 300" the
// server's new minute turns it into a dark night sky with star points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

bool day_sky(int r, int, int b) { return b > 150 && b > r + 30; }
bool night_sky(int r, int g, int b) { return r + g + b < 100; }

class SkyProgram : public DemoClientProgram {
 protected:
  SkyProgram() : DemoClientProgram(860) {}

  // The sky above the horizon in the 3D view, right of the chat lines and clear of the HUD.
  static constexpr int SKY_X = 260, SKY_Y = 30, SKY_W = WIDTH - 64 - 270, SKY_H = 150;
  // The view above the horizon and the heads of the people on the square, chat lines and
  // names included: at noon no point of light is found in it, so neither text nor the day
  // sky passes for stars.
  static constexpr int ABOVE_HORIZON_W = WIDTH - 64, ABOVE_HORIZON_H = 240;

  // Points of light: a grey pixel clearly brighter than all eight around it. A glyph's pixel
  // always has a bright neighbour along its stroke.
  static int star_points(const screenshot& s) {
    auto at = [&s](int x, int y) { return &s.rgba[(static_cast<size_t>(y) * s.w + x) * 4]; };
    auto level = [&at](int x, int y) { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; };
    int n = 0;
    for (int y = 1; y < ABOVE_HORIZON_H; ++y)
      for (int x = 1; x < ABOVE_HORIZON_W - 1; ++x) {
        const Uint8* p = at(x, y);
        const int here = level(x, y);
        if (here <= 90 || std::abs(p[0] - p[1]) > 24 || std::abs(p[1] - p[2]) > 24) continue;
        bool alone = true;
        for (int dy = -1; dy <= 1 && alone; ++dy)
          for (int dx = -1; dx <= 1 && alone; ++dx)
            if (dx || dy) alone = level(x + dx, y + dy) + 40 < here;
        n += alone ? 1 : 0;
      }
    return n;
  }
};

TEST_F(SkyProgram, TheNightSkyComesWithDemoTime300) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  // The camera as an earlier session left it: the extended camera, level with the horizon.
  const std::string profile = dir + "/home/.local/share/Orvane/demo";
  write_file(profile + "/client_state.json",
             "{\"login\":{\"have_language\":true,\"rules_accepted\":true},"
             "\"camera\":{\"x\":-120.0,\"y\":0.0,\"z\":90.0,\"zoom\":3.0}}\n");
  write_file(profile + "/ov.ini", read_file(profile + "/ov.ini") + "#extended_cam= 1\n#max_tilt_angle= 120\n");
  start_client(server.port());
  ASSERT_TRUE(log_in(server, "Stargazer")) << "no log-in";

  const int band = SKY_W * SKY_H;
  // Chat lines and the server's answers are drawn over the band until they fade, a line every
  // 4 s; on a busy machine the last of them comes late, so the wait outlasts their fading.
  const int fade_seconds = 90;
  screenshot s = capture_when(
      [&](const screenshot& s) { return s.count(SKY_X, SKY_Y, SKY_W, SKY_H, day_sky) > band * 8 / 10; }, fade_seconds);
  EXPECT_GT(s.count(SKY_X, SKY_Y, SKY_W, SKY_H, day_sky), band * 8 / 10) << "a blue noon sky";
  EXPECT_EQ(star_points(s), 0);

  move_to(WIDTH / 2, HEIGHT / 2);
  type("'#demo time 300'");
  key("Return");
  s = capture_when(
      [&](const screenshot& s) { return s.count(SKY_X, SKY_Y, SKY_W, SKY_H, night_sky) > band * 8 / 10; }, fade_seconds);
  EXPECT_GT(s.count(SKY_X, SKY_Y, SKY_W, SKY_H, night_sky), band * 8 / 10) << "a dark night sky";
  EXPECT_EQ(s.count(SKY_X, SKY_Y, SKY_W, SKY_H, day_sky), 0);
  EXPECT_GE(star_points(s), 5) << "stars in it";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
