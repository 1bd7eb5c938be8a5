// The real client in the demo world, on a private X server: with the eye pointer (Ctrl+L) a
// click on Mira sends EXAMINE_ACTOR; the demo world answers with her achievements and "You see:
// Mira the Brave", and a window titled "Mira" opens where the click was, full of her medals.
// Hovering the first medal shows its popup under the window with the title in its tan colour.
// The screenshots are kept as "mira_achievements.png" and "mira_popup.png" in the test's folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>

#include "support/demo_client.h"
#include "test_server/demo_achievements.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The bright green of a health bar over an actor, beyond any grass of the scene.
bool health_green(int r, int g, int b) { return g > 180 && r < 90 && b < 90; }
// The gold of the HUD's logo ring, shown once the game window replaced the login window.
bool hud_gold(int r, int g, int b) { return r > 150 && g > 110 && b < 110; }
// The gold rim of the demo medals (230, 190, 60), brighter than any bronze of the scene.
bool medal_rim(int r, int g, int b) { return r > 215 && g > 170 && g < 210 && b < 90; }
// The popup's title colour (0.77, 0.57, 0.39) where the text is solid.
bool title_tan(int r, int g, int b) { return std::abs(r - 196) < 25 && std::abs(g - 145) < 25 && std::abs(b - 99) < 25; }

class AchievementsProgram : public DemoClientProgram {
 protected:
  AchievementsProgram() : DemoClientProgram(760) {}
  void keep(const std::string& name) { std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()); }
};

TEST_F(AchievementsProgram, ALookAtMiraOpensHerAchievementsAndHoverShowsATitle) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  test_server::DemoWorld world(server, options);
  test_server::add_achievements_demo(world, server, options.start_x, options.start_y);
  ASSERT_TRUE(start_and_log_in(server, "Walker"));

  // Mira stands left of you in the 3D view (800 x 600 less the HUD's strips), her health bar
  // over her head; yours is right of the middle.
  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  const int mid_x = view_w / 2;
  auto in_game = [&](const screenshot& s) {
    return s.count(WIDTH - 64, 0, 64, 64, hud_gold) > 100 && s.count(20, 40, mid_x - 60, view_h / 2, health_green) > 40;
  };
  screenshot s = capture_when(in_game, 60);
  ASSERT_GT(s.count(WIDTH - 64, 0, 64, 64, hud_gold), 100) << "the game window is not shown; see " << dir;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(s.bounds(20, 40, mid_x - 60, view_h / 2, health_green, &x0, &y0, &x1, &y1)) << "no Mira; see " << dir;
  // Her chest, well under the bar.
  const int cx = (x0 + x1) / 2, cy = y1 + 75;
  keep("mira_found.png");
  // The pointer rests on her for a few frames, so that the eye pointer and the actor under it
  // are those of her place when the click comes.
  key("ctrl+l");
  move_to(cx, cy);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  x.xdotool("click 1");
  auto look = server.wait_for(5, 15000);
  if (!look) { capture(); keep("after_click.png"); }
  ASSERT_TRUE(look) << "no EXAMINE_ACTOR at " << cx << "," << cy << "; see " << dir;
  ASSERT_EQ(look->payload.size(), 4u);
  EXPECT_EQ(look->payload[0], test_server::DemoWorld::MIRA_ID);

  // The window's icons start at the click (plus the border): five medals a row.
  const int icons_w = 5 * 32, icons_h = std::min(12 * 32, HEIGHT - cy - 4);
  s = capture_when([&](const screenshot& s) { return s.count(cx, cy, icons_w + 6, icons_h, medal_rim) > 1500; });
  keep("mira_achievements.png");
  ASSERT_GT(s.count(cx, cy, icons_w + 6, icons_h, medal_rim), 1500) << "no medals at the click; see " << dir;
  int w0 = 0, wy0 = 0, w1 = 0, wy1 = 0;
  ASSERT_TRUE(s.bounds(cx - 10, cy - 10, icons_w + 30, icons_h + 20, medal_rim, &w0, &wy0, &w1, &wy1));
  EXPECT_NEAR(w0, cx + 2, 3) << "the first column starts at the click";
  EXPECT_NEAR(w1 - w0, icons_w, 6) << "five medals a row";

  // Dragged up by its title bar, the window leaves room under it for the popup.
  move_to(cx + 60, cy - 8);
  x.xdotool("mousedown 1");
  move_to(cx + 60, 30);
  x.xdotool("mouseup 1");
  s = capture_when([&](const screenshot& s) {
    int a, b, c, d;
    return s.bounds(0, 0, view_w, 120, medal_rim, &a, &b, &c, &d) && b < 60;
  });
  ASSERT_TRUE(s.bounds(0, 0, view_w, view_h, medal_rim, &w0, &wy0, &w1, &wy1)) << "the window went; see " << dir;
  const int below = wy1 + 20;  // under the last row of medals and the labels
  const int tan_before = s.count(0, below, WIDTH, HEIGHT - below, title_tan);

  // Over the first medal: the popup opens under the window with the medal's title.
  move_to(w0 + 16, wy0 + 16);
  s = capture_when([&](const screenshot& s) { return s.count(0, below, WIDTH, HEIGHT - below, title_tan) > tan_before + 15; });
  keep("mira_popup.png");
  EXPECT_GT(s.count(0, below, WIDTH, HEIGHT - below, title_tan), tan_before + 15)
      << "no title under the window; see " << dir;

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
