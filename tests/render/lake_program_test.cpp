// The real client on its "demo" profile against the demo world, on a private X server, with
// the demo options (frame buffers, reflection, water quality 2): "#demo lake" walks you to
// the lake's shore, and the lake in the 3D view mirrors the bright sky, where the grass round
// it stays green and the water without reflection would keep its dark blue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_lake.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The noon sky mirrored in the water: a clear blue, far bluer than it is red (not the pale
// blue-grey of the distance fog).
bool mirrored_sky(int r, int g, int b) { return b >= 150 && b > r + 60 && g > r; }
// The square's paving stones: grey-beige.
bool paving(int r, int g, int b) { return r > 120 && std::abs(r - g) < 25 && std::abs(g - b) < 30; }

class LakeProgram : public DemoClientProgram {
 protected:
  LakeProgram() : DemoClientProgram(910) {}
  // The 3D view, clear of the HUD's right column and bottom bar, below the horizon.
  static constexpr int VIEW_W = WIDTH - 64, VIEW_H = HEIGHT - 80;
  void say(const std::string& line) {
    move_to(WIDTH / 2, HEIGHT / 2);
    type("'" + line + "'");
    key("Return");
  }
};

TEST_F(LakeProgram, TheLakeMirrorsTheSky) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.step_ms = 20;
  test_server::DemoWorld world(server, options);
  test_server::add_lake_walk(world);
  start_client(server.port());
  ASSERT_TRUE(log_in(server, "Shorewalker")) << "no log-in";

  // On the square, looking down at the paving: no sky in view.
  const screenshot square = capture_when([](const screenshot& s) { return s.count(0, 0, VIEW_W, VIEW_H, paving) > 100000; });
  EXPECT_LT(square.count(0, 0, VIEW_W, VIEW_H, mirrored_sky), 5000) << "only the guard's blue shirt";
  say("#demo lake");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int x = 0, y = 0;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    world.your_cell(&x, &y);
  } while ((x != test_server::LAKE_SHORE_X || y != test_server::LAKE_SHORE_Y) &&
           std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(x, test_server::LAKE_SHORE_X);
  ASSERT_EQ(y, test_server::LAKE_SHORE_Y);

  // The camera looks down at the shore and the lake beyond it; no sky is in view but the one
  // the lake mirrors.
  constexpr int MIRROR = 20000;
  const screenshot s =
      capture_when([](const screenshot& s) { return s.count(0, 0, VIEW_W, VIEW_H, mirrored_sky) > MIRROR; }, 60);
  EXPECT_GT(s.count(0, 0, VIEW_W, VIEW_H, mirrored_sky), MIRROR) << "the lake mirrors the sky";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
