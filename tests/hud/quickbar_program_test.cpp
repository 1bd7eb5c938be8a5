// The real client on its "demo" profile against the demo world, on a private X server: the
// quickbar's column under the logo shows the first carried items; "#demo quickbar" brings the
// bread to the first slot, ctrl+1 eats one (the request reaches the server and the slot's
// number changes), and after the wolf's bites the stats bar's red health gauge is shorter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

class QuickbarProgram : public DemoClientProgram {
 protected:
  QuickbarProgram() : DemoClientProgram(620) {}

  // The bar's slots at scale 1: 30 pixels, the column one pixel from the right edge under the
  // 64-pixel logo. The inside of a slot, clear of its lines.
  static constexpr int SLOT = 30, BAR_X = WIDTH - SLOT - 1, BAR_Y = 64, INSET = 3;
  // The stats bar: the bottom strip's upper part, left of the right strip.
  static constexpr int STATS_Y = HEIGHT - 49, STATS_W = WIDTH - 64, STATS_H = 17;

  // The summed colour difference of the inside of slot a in one picture and slot b in another.
  static long slot_difference(const screenshot& one, int a, const screenshot& other, int b) {
    long sum = 0;
    for (int y = INSET; y < SLOT - INSET; ++y)
      for (int x = INSET; x < SLOT - INSET; ++x) {
        const Uint8* p = &one.rgba[(static_cast<size_t>(BAR_Y + a * SLOT + y) * one.w + BAR_X + x) * 4];
        const Uint8* q = &other.rgba[(static_cast<size_t>(BAR_Y + b * SLOT + y) * other.w + BAR_X + x) * 4];
        for (int c = 0; c < 3; ++c) sum += std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c]));
      }
    return sum;
  }
  // The health gauge's reds: (1.0, 0.2, 0.2) at the top down to (0.5, 0.2, 0.2).
  static int health_red(const screenshot& s) {
    return s.count(0, STATS_Y, STATS_W, STATS_H, [](int r, int g, int b) { return r > 100 && r > 2 * g && r > 2 * b; });
  }
};

TEST_F(QuickbarProgram, TheBarShowsTheBreadAndCtrl1EatsItAndBitesShortenTheHealthGauge) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.bite_interval_ms = 700;
  test_server::DemoWorld world(server, options);
  ASSERT_TRUE(start_and_log_in(server, "Baker"));

  // The coins in the first slot and the bread in the second: two different pictures; the
  // health gauge filled by the statistics.
  screenshot before = capture_when([&](const screenshot& s) {
    return slot_difference(s, 0, s, 1) > 2000 && health_red(s) > 100;
  });
  ASSERT_GT(slot_difference(before, 0, before, 1), 2000) << "the bar shows its items";
  const int full_health = health_red(before);

  move_to(WIDTH / 2, HEIGHT / 2);
  type("'#demo quickbar'");
  key("Return");
  screenshot arranged = capture_when([&](const screenshot& s) {
    return slot_difference(s, 0, before, 1) * 2 < slot_difference(s, 0, before, 0);
  });
  EXPECT_LT(slot_difference(arranged, 0, before, 1) * 2, slot_difference(arranged, 0, before, 0))
      << "the bread's picture now in the first slot";

  // ctrl+1: the bread is eaten, one loaf fewer.
  key("ctrl+1");
  auto used = server.wait_for(31, 10000);
  ASSERT_TRUE(used) << "ACTIVATE_INVENTORY_SLOT from ctrl+1";
  EXPECT_EQ(used->payload, std::vector<uint8_t>{0});
  const screenshot eaten = capture_when([&](const screenshot& s) { return slot_difference(s, 0, arranged, 0) > 300; });
  EXPECT_GT(slot_difference(eaten, 0, arranged, 0), 300) << "the quantity drawn in the slot changed";

  // Next to the wolf it bites: the red gauge shortens.
  int x = 0, y = 0;
  world.your_cell(&x, &y);
  world.walk_to(x + test_server::DemoWorld::WOLF_DX + 1, y + test_server::DemoWorld::WOLF_DY - 1);
  const screenshot bitten =
      capture_when([&](const screenshot& s) { return health_red(s) < full_health - 20; }, 60);
  EXPECT_LT(health_red(bitten), full_health - 20) << "the health gauge after the bites (" << full_health << " before)";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
