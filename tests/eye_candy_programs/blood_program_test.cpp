// The real client on its "demo" profile against the demo world, on a private X server: while
// the guard strikes the wolf ("#demo fight"), blood shows at the wolf with "enable_blood" on,
// and none with it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_fight.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// Blood drops as the particles draw them: bright salmon, far redder than green and blue,
// which stay close together (the fence's brown and the fire's orange hold far less blue). The
// light green and blue keep out the pure reds of the wolf's health bar and damage numbers,
// which a camera still trailing the walk on a busy machine can put into the watched area.
bool blood(int r, int g, int b) {
  return r > 170 && g > 110 && b > 100 && r > g + 45 && r > b + 55 && std::abs(g - b) < 40;
}

struct BloodCase {
  bool enabled;
};

class BloodProgram : public DemoClientProgram, public testing::WithParamInterface<BloodCase> {
 protected:
  BloodProgram() : DemoClientProgram(930) {}
  // Where the wolf stands on screen once you watch from three cells away.
  static constexpr int WOLF_X = 100, WOLF_Y = 262, WOLF_W = 85, WOLF_H = 110;
  void say(const std::string& line) {
    move_to(WIDTH / 2, HEIGHT - 100);
    type("'" + line + "'");
    key("Return");
  }
  // Blood-coloured pixels round the wolf in the screen as Xvfb holds it now; -1 when it could
  // not be read.
  int blood_round_wolf() const {
    const std::string screen = x.screen_bytes();
    if (screen.size() < static_cast<size_t>(WIDTH * HEIGHT * 4)) return -1;
    int n = 0;
    for (int y = WOLF_Y; y < WOLF_Y + WOLF_H; ++y)
      for (int x0 = WOLF_X; x0 < WOLF_X + WOLF_W; ++x0) {
        const auto* p = reinterpret_cast<const uint8_t*>(&screen[(static_cast<size_t>(y) * WIDTH + x0) * 4]);
        if (blood(p[2], p[1], p[0])) ++n;
      }
    return n;
  }
};

TEST_P(BloodProgram, TheWolfBleedsOnlyWithBloodOn) {
  const bool enabled = GetParam().enabled;
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  const test_server::DemoWorld::Options places;
  test_server::DemoFight fight(world, server, places.start_x, places.start_y);
  start_client(server.port(), {"--no_adjust_shadows=1", std::string("--enable_blood=") + (enabled ? "1" : "0")});
  ASSERT_TRUE(log_in(server, "Onlooker")) << "no log-in";

  say("#demo fight");
  const int watch_x = places.start_x + test_server::DemoWorld::WOLF_DX + test_server::DemoFight::WATCH_DX;
  const int watch_y = places.start_y + test_server::DemoWorld::WOLF_DY + test_server::DemoFight::WATCH_DY;
  int at_x = 0, at_y = 0;
  for (int i = 0; i < 200 && !(at_x == watch_x && at_y == watch_y); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    world.your_cell(&at_x, &at_y);
  }
  ASSERT_EQ(at_x, watch_x) << "you reached the watching spot";
  // The client's walk and camera trail the server's by a step or two.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The screen read from Xvfb's own framebuffer every 20 ms, so that no strike's short-lived
  // drops are missed; with blood on, the first frame that shows them ends the watch.
  constexpr int BLEEDS = 30, CLEAN = 15;
  int most = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  while (std::chrono::steady_clock::now() < until && !(enabled && most >= BLEEDS)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    most = std::max(most, blood_round_wolf());
  }
  if (enabled)
    EXPECT_GE(most, BLEEDS) << "blood drops at the wolf";
  else
    EXPECT_LE(most, CLEAN) << "no blood with enable_blood off";
  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

INSTANTIATE_TEST_SUITE_P(Blood, BloodProgram, testing::Values(BloodCase{true}, BloodCase{false}),
                         [](const testing::TestParamInfo<BloodCase>& info) {
                           return info.param.enabled ? std::string("On") : std::string("Off");
                         });

}  // namespace
