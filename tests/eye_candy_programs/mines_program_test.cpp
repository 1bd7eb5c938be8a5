// The real client on its "demo" profile against the demo world, on a private X server: at
// night, "#demo mines" has the guard set off the ten mine kinds one after another, and their
// sparks, columns and sprays show at the guard; some seconds after the last none is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "night_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_bursts.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The mines by their hue: white sparks, columns and sparkles, the pink spray and swarm. The
// fires' and torches' light, and an explosion's own fire, are orange and none of them.
bool burst_light(int r, int g, int b) {
  const bool white = r > 140 && g > 140 && b > 140 && r < b + 45 && b < r + 45;
  const bool pink = r + g + b > 250 && r > g + 40 && b > g + 30;
  return white || pink;
}

class MinesProgram : public ec_test::NightProgram {
 protected:
  MinesProgram() : NightProgram(920) {}
  // Around the guard, who stands up and right of you: below the chat's lines, right of your
  // name.
  static constexpr int BOX_X = 480, BOX_Y = 150, BOX_W = VIEW_W - 480, BOX_H = 140;
  static int burst_pixels(const screenshot& s) { return s.count(BOX_X, BOX_Y, BOX_W, BOX_H, burst_light); }
};

TEST_F(MinesProgram, MinesWordShowsBurstsAtTheGuardThenNone) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);
  test_server::DemoBursts bursts(world, server);
  ASSERT_TRUE(log_in_at_night(server, "Miner")) << "logged in, and night fell";
  // What shines there before any mine: name labels, the stars and the like; the least of a
  // few reads, since a busy machine may hand back a window not yet drawn again.
  int before = burst_pixels(capture());
  for (int i = 0; i < 2; ++i) before = std::min(before, burst_pixels(capture()));

  constexpr int SHOWS = 60;  // pixels more than before
  constexpr int ROUNDS = 3;
  // The mines go off over 13.5 seconds and the last lives five more; a busy machine reads the
  // window back only every few seconds, and its low frame rate thins the bursts, so the whole
  // row is watched, and asked for again when a round saw too little.
  int most = 0;
  auto set_off = std::chrono::steady_clock::now();
  for (int round = 0; round < ROUNDS && most <= before + SHOWS; ++round) {
    say("#demo mines");
    set_off = std::chrono::steady_clock::now();
    while (most <= before + SHOWS && std::chrono::steady_clock::now() < set_off + std::chrono::seconds(17))
      most = std::max(most, burst_pixels(capture()));
  }
  EXPECT_GT(most, before + SHOWS) << "bursts at the guard";

  // The round that showed them may have more mines to go: its last bursts are gone 19 seconds
  // after the word; a few more seconds for a busy machine's lag.
  while (std::chrono::steady_clock::now() < set_off + std::chrono::seconds(19)) capture();
  const screenshot s =
      capture_when([&](const screenshot& shot) { return burst_pixels(shot) <= before + SHOWS / 4; }, 15);
  EXPECT_LE(burst_pixels(s), before + SHOWS / 4) << "the bursts end";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
