// The real client in the demo world, on a private X server: the statistics block of the
// log-in fills the Statistics tab, and walking 10 cells earns attack experience that rises
// over your actor as a green "att: +25". The screenshot that shows it is kept as
// "att_gain.png" in the test's scratch folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/demo_client.h"
#include "test_server/demo_stats.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

constexpr int HUD_WIDTH = 64, HUD_HEIGHT = 49;

// The townsman's blue tunic: your actor.
bool tunic(int r, int g, int b) { return b > 120 && b > r + 60 && b > g + 30; }
// The gold of the HUD's logo ring.
bool hud_gold(int r, int g, int b) { return r > 150 && g > 110 && b < 110; }
// The experience text's green (0.3, 1.0, 0.3), added onto the ground: green well ahead of red
// and blue (the ground's own colours have red ahead of green, the health bar's green has no
// red or blue at all), and red still ahead of blue as in the ground under it (the console's
// pale green lines, which the rising text passes, have as much blue as red).
bool gain_green(int r, int g, int b) {
  return g > 200 && g > r + 40 && g > b + 40 && r > 90 && b > 70 && r >= b + 10;
}

class StatsProgram : public DemoClientProgram {
 protected:
  StatsProgram() : DemoClientProgram(700) {}
};

TEST_F(StatsProgram, WalkingTenCellsRaisesTheAttackGainOverYou) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  ASSERT_TRUE(start_and_log_in(server, "Walker"));

  // You stand in the middle of the 3D view; the texts over you rise above your banner.
  const int view_w = WIDTH - HUD_WIDTH, view_h = HEIGHT - HUD_HEIGHT;
  const int mid_x = view_w / 2, mid_y = view_h / 2;
  // The login window's blue fields stand where you will; the HUD's gold ring in the top right
  // corner shows that the game window has replaced it.
  auto in_game = [&](const screenshot& s) {
    return s.count(WIDTH - HUD_WIDTH, 0, HUD_WIDTH, HUD_WIDTH, hud_gold) > 100 &&
           s.count(mid_x - 30, mid_y - 60, 60, 140, tunic) > 200;
  };
  screenshot s = capture_when(in_game);
  ASSERT_GT(s.count(WIDTH - HUD_WIDTH, 0, HUD_WIDTH, HUD_WIDTH, hud_gold), 100) << "the game window is not shown";
  ASSERT_GT(s.count(mid_x - 30, mid_y - 60, 60, 140, tunic), 200) << "you are not in the view";
  // Over your name and under the console's first lines (whose "#help request" line is green
  // too): the text starts 50 pixels over the banner and rises a tenth of the window in 1.5 s.
  const int above_x = mid_x - 150, above_y = mid_y - 205, above_w = 300, above_h = 105;
  EXPECT_LT(s.count(above_x, above_y, above_w, above_h, gain_green), 5) << "nothing floats before the walk";

  // A click on the ground far up and to the right, past the guard and away from the wolf: a
  // walk of more than 10 cells (the view looks along the cells' diagonal, so this is east).
  click_at(mid_x + 300, mid_y - 200);
  auto walk = server.wait_for(1, 10000);
  ASSERT_TRUE(walk) << "no WALK_TO_TILE";
  ASSERT_EQ(walk->payload.size(), 4u);
  const int wx = walk->payload[0] | walk->payload[1] << 8;
  const int wy = walk->payload[2] | walk->payload[3] << 8;
  const int start_x = 192, start_y = 192;
  ASSERT_GE(std::max(std::abs(wx - start_x), std::abs(wy - start_y)), test_server::CELLS_PER_GAIN + 1)
      << "the walk is too short: " << wx << ", " << wy;

  // The tenth step brings the gain; from then on the text rises over you for 1.5 s. The
  // watch starts with the walk: a busy machine draws few frames in those 1.5 s, and a watch
  // begun once the server counted ten steps could come too late.
  // A read taken while the text is still being drawn in shows only some of its letters: the
  // wait is for the whole line.
  auto whole_line = [&](const screenshot& s) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    return s.count(above_x, above_y, above_w, above_h, gain_green) > 20 &&
           s.bounds(above_x, above_y, above_w, above_h, gain_green, &x0, &y0, &x1, &y1) && x1 - x0 > 30;
  };
  s = capture_when(whole_line, 30);
  int x = start_x, y = start_y;
  world.your_cell(&x, &y);
  EXPECT_GE(std::max(std::abs(x - start_x), std::abs(y - start_y)), test_server::CELLS_PER_GAIN)
      << "the gain came before the tenth step";
  const std::string kept = dir + "/att_gain.png";
  EXPECT_EQ(std::system(("cp '" + dir + "/shot.png' '" + kept + "'").c_str()), 0);
  std::printf("the gain over your actor: %s\n", kept.c_str());
  EXPECT_GT(s.count(above_x, above_y, above_w, above_h, gain_green), 20) << "no green gain over you; see " << kept;
  // The text stands centred over you (the camera trails you a little while you walk).
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(s.bounds(above_x, above_y, above_w, above_h, gain_green, &x0, &y0, &x1, &y1));
  int tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;
  ASSERT_TRUE(s.bounds(mid_x - 70, mid_y - 80, 140, 180, tunic, &tx0, &ty0, &tx1, &ty1)) << "you";
  EXPECT_NEAR((x0 + x1) / 2, (tx0 + tx1) / 2, 25);
  EXPECT_LT(y1, ty0) << "above you";
  EXPECT_GT(x1 - x0, 30) << "a line of text";
  EXPECT_LT(y1 - y0, 40) << "one line";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
