// The real client on its "demo" profile against the demo world with its weather, on a private
// X server: the demo map at noon shows no rain lines; after the player types "#demo rain",
// START_RAIN fills the map with rain and the 3D view shows many thin blue-grey lines over
// the ground; "#demo clear" takes them away again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_weather.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

class WeatherProgram : public DemoClientProgram {
 protected:
  WeatherProgram() : DemoClientProgram(900) {}

  // The middle of the 3D view, clear of the HUD, the chat lines and the people's names.
  static constexpr int VIEW_X = 120, VIEW_Y = 200, VIEW_W = 560, VIEW_H = 280;

  // Pixels of rain lines: bluer than the pixels three to each side of them, as a thin line
  // that stands almost upright lies over the ground.
  static int line_pixels(const screenshot& s) {
    auto blue = [&s](int x, int y) { return static_cast<int>(s.rgba[(static_cast<size_t>(y) * s.w + x) * 4 + 2]); };
    int n = 0;
    for (int y = VIEW_Y; y < VIEW_Y + VIEW_H; ++y)
      for (int x = VIEW_X + 3; x < VIEW_X + VIEW_W - 3; ++x) {
        const int here = blue(x, y);
        n += here > blue(x - 3, y) + 25 && here > blue(x + 3, y) + 25 ? 1 : 0;
      }
    return n;
  }
};

TEST_F(WeatherProgram, RainFallsAfterDemoRainAndStopsAfterDemoClear) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  // A clock that stands still: the world's own shower, due a minute after log-in, never comes
  // to mix with what the words send.
  test_server::DemoWeather weather(world, server, true, [] { return std::chrono::steady_clock::time_point{}; });
  ASSERT_TRUE(start_and_log_in(server, "Rainmaker"));

  // The demo map drawn: its grass fills much of the view.
  auto grass = [](int r, int g, int b) { return g > r && g > b; };
  screenshot s =
      capture_when([&](const screenshot& s) { return s.count(VIEW_X, VIEW_Y, VIEW_W, VIEW_H, grass) > VIEW_W * VIEW_H / 4; });
  const int dry = line_pixels(s);

  move_to(WIDTH / 2, HEIGHT / 2);
  type("'#demo rain'");
  key("Return");
  ASSERT_TRUE(server.wait_for(0, 10000)) << "the typed line reaches the server";
  s = capture_when([&](const screenshot& s) { return line_pixels(s) > dry + 500; });
  EXPECT_GT(line_pixels(s), dry + 500) << "rain lines over the ground (" << dry << " before)";

  type("'#demo clear'");
  key("Return");
  s = capture_when([&](const screenshot& s) { return line_pixels(s) < dry + 100; });
  EXPECT_LT(line_pixels(s), dry + 100) << "the rain stopped";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
