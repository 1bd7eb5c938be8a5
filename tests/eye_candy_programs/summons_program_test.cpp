// The real client on its "demo" profile against the demo world, on a private X server: at
// night, "#demo summon" sends the summons round a ring three cells around you, and their
// coloured sparks and clouds show in the middle of the view, where you stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "night_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_summons.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The first summons' purples: blue and red well over green, as neither the night ground, the
// lamps' orange, the blue shirts nor the chat's lines are.
bool summon_light(int r, int g, int b) { return b > g + 50 && r > g + 30 && b > 110; }

class SummonsProgram : public ec_test::NightProgram {
 protected:
  SummonsProgram() : NightProgram(920) {}
  // Around you in the middle of the view: the ring's cells lie within 1.5 units.
  static constexpr int BOX_X = VIEW_W / 2 - 200, BOX_Y = VIEW_H / 2 - 170, BOX_W = 400, BOX_H = 300;
  static int summon_pixels(const screenshot& s) { return s.count(BOX_X, BOX_Y, BOX_W, BOX_H, summon_light); }
};

TEST_F(SummonsProgram, SummonWordShowsSummonsAroundYou) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);  // the night
  test_server::DemoSummons summons(world, server);
  ASSERT_TRUE(log_in_at_night(server, "Caller")) << "logged in, and night fell";
  int before = summon_pixels(capture());
  for (int i = 0; i < 2; ++i) before = std::min(before, summon_pixels(capture()));

  constexpr int SHOWS = 60;  // pixels more than before
  // The first five summons (purples) come over six seconds; a busy machine reads the window
  // back only every few seconds and thins the particles, so they are all watched.
  say("#demo summon");
  int most = 0;
  const auto said = std::chrono::steady_clock::now();
  while (most <= before + SHOWS && std::chrono::steady_clock::now() < said + std::chrono::seconds(12))
    most = std::max(most, summon_pixels(capture()));
  EXPECT_GT(most, before + SHOWS) << "summons around you (" << most << " pixels, " << before << " before)";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
