// The real client on its "demo" profile against the demo world, on a private X server:
// "#demo chimney" walks you beside the square's south-east house, where the square's fountain
// throws up its white drops and the smoke rises and drifts over the chimney while the rest of
// the scene stands still.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "picture_change.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_chimneys.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;
using ec_test::changed;
using ec_test::region;

namespace {

// At the chimney walk's end the fountain stands at your right before the house's roof, the
// stack at the upper right with its smoke above it (below the frame-rate line), and the paving
// stretches out to your left.
constexpr region FOUNTAIN = {420, 200, 80, 95};
constexpr region SMOKE = {600, 25, 100, 75};
constexpr region STILL_PAVING = {50, 250, 200, 200};

// The fountain's drops are white to the last bit.
bool white(int r, int g, int b) { return r >= 245 && g >= 245 && b >= 245; }

class FountainSmokeProgram : public DemoClientProgram {
 protected:
  FountainSmokeProgram() : DemoClientProgram(930) {}
  void say(const std::string& line) {
    move_to(WIDTH / 2, HEIGHT / 2);
    type("'" + line + "'");
    key("Return");
  }
};

TEST_F(FountainSmokeProgram, TheSquaresFountainAndChimneySmokeShow) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.step_ms = 20;
  test_server::DemoWorld world(server, options);
  test_server::add_chimney_walk(world);
  // A busy test machine draws few frames a second, and the client would switch its eye candy
  // off for that.
  start_client(server.port(), {"--no_adjust_shadows=1"});
  ASSERT_TRUE(log_in(server, "Chimneywatch")) << "no log-in";

  say("#demo chimney");
  const auto walk_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int cx = 0, cy = 0;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    world.your_cell(&cx, &cy);
  } while ((cx != test_server::CHIMNEY_VIEW_X || cy != test_server::CHIMNEY_VIEW_Y) &&
           std::chrono::steady_clock::now() < walk_deadline);
  ASSERT_EQ(cx, test_server::CHIMNEY_VIEW_X);
  ASSERT_EQ(cy, test_server::CHIMNEY_VIEW_Y);

  constexpr int DROPS = 300;  // white pixels of the fountain at least
  const auto drops = [](const screenshot& s) { return s.count(FOUNTAIN.x, FOUNTAIN.y, FOUNTAIN.w, FOUNTAIN.h, white); };
  screenshot s = capture_when([&](const screenshot& s) { return drops(s) > DROPS; }, 60);
  EXPECT_GT(drops(s), DROPS) << "the fountain throws up its drops";

  // Two pictures half a second apart: the smoke has moved over the chimney, the paving has not
  // (the camera has come to rest).
  constexpr int DRIFT = 300;
  int smoke_moved = 0, paving_moved = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  do {
    const screenshot before = capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const screenshot after = capture();
    smoke_moved = changed(before, after, SMOKE);
    paving_moved = changed(before, after, STILL_PAVING);
  } while (!(smoke_moved > DRIFT && paving_moved < 20) && std::chrono::steady_clock::now() < deadline);
  EXPECT_GT(smoke_moved, DRIFT) << "the smoke drifts over the chimney";
  EXPECT_LT(paving_moved, 20) << "the rest of the view is still";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
