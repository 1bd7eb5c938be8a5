// The real client on its "demo" profile against the demo world, on a private X server, with
// the demo options (shadows and shadow mapping on): the colour picking finds what lies under
// the pointer, which the X server's pointer shows: the talk pointer over the guard, the attack
// pointer over the wolf, the eye over a house once a right click chose looking; a left click
// there asks the server about that house by its map object id. "#demo shadows" takes you
// beside the house in the low morning sun, whose shadow and yours darken the paving.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/demo_client.h"
#include "support/pointer_shape.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_shadows.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// The pointers' cells in "textures/cursors.bmp".
constexpr int POINTER_EYE = 0;
constexpr int POINTER_TALK = 1;
constexpr int POINTER_ATTACK = 2;
constexpr int POINTER_WALK = 6;
constexpr uint8_t EXAMINE_MAP_OBJECT = 27;
// The demo map's house on the square's north-east corner.
constexpr uint32_t CORNER_HOUSE_ID = 1;

// Names over the actors: an NPC's light blue, a creature's yellow.
bool npc_blue(int r, int g, int b) { return r > 40 && r < 120 && g > 170 && g < 235 && b > 230; }
bool creature_yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 60; }
// The house's red roof tiles, turned from the morning sun (not your sword's orange).
bool roof_red(int r, int g, int b) { return r > 60 && g < 60 && b < 45 && r > 2 * g && r - b > 40; }
// The sunlit paving and the paving in the house's shadow.
bool lit_paving(int r, int g, int b) { return r > 150 && r >= g && g >= b && r - b < 70; }
bool shaded_paving(int r, int g, int b) { return r > 50 && r < 120 && r >= g && g >= b && r - b < 40; }

class PickProgram : public DemoClientProgram {
 protected:
  PickProgram() : DemoClientProgram(930) {}
  static constexpr int VIEW_W = WIDTH - 64, VIEW_H = HEIGHT - 49;

  int pointer() { return shown_pointer(x.display(), dir + "/Orvane.app/Contents/Resources/data"); }
  // The pointer once it is the wanted one, or the last one seen after 20 s: the pick lags a
  // frame behind and runs every few frames.
  int pointer_becomes(int wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int seen = pointer();
    while (seen != wanted && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      seen = pointer();
    }
    return seen;
  }
  bool walked_to(test_server::DemoWorld& world, int cx, int cy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int ax = -1, ay = -1;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      world.your_cell(&ax, &ay);
    } while ((ax != cx || ay != cy) && std::chrono::steady_clock::now() < deadline);
    // The camera glides after you for a moment.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return ax == cx && ay == cy;
  }
  // Where a name's actor stands: below the name by about its height on the screen. The name
  // is the topmost line of its colour right of the chat tabs (flowers and flames below may
  // share the colour).
  static void below_name(const screenshot& s, bool (*colour)(int, int, int), int drop, int* px, int* py) {
    constexpr int LEFT = 240, LINE = 20;
    int top = 0;
    while (top < VIEW_H && s.count(LEFT, top, VIEW_W - LEFT, 1, colour) < 3) ++top;
    int x0, y0, x1, y1;
    ASSERT_TRUE(s.bounds(LEFT, top, VIEW_W - LEFT, LINE, colour, &x0, &y0, &x1, &y1)) << "no name of that colour";
    *px = (x0 + x1) / 2;
    *py = y1 + drop;
  }
  void keep_screenshot(const std::string& name) {
    std::system(("cp '" + dir + "/shot.png' '" + orvane_test::test_home() + "/" + name + "'").c_str());
  }
};

TEST_F(PickProgram, ThePointerFollowsWhatLiesUnderItAndALookClickExaminesAHouse) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::add_shadow_walk(world, time);
  // The demo options' shadows, which a busy machine's slow frames must not switch off.
  start_client(server.port(), {"--shadows_on=1", "--no_adjust_shadows=1"});
  ASSERT_TRUE(log_in(server, "Picker")) << "no log-in";

  // The guard stands up and to the right of you, his name over him at the top of the view.
  screenshot s = capture_when([](const screenshot& s) { return s.count(240, 0, VIEW_W - 240, 40, npc_blue) > 20; });
  int gx = 0, gy = 0;
  below_name(s, npc_blue, 80, &gx, &gy);
  move_to(gx, gy);
  EXPECT_EQ(pointer_becomes(POINTER_TALK), POINTER_TALK) << "over the guard at " << gx << ", " << gy;
  capture_after_two_frames();
  keep_screenshot("pick_guard.png");
  // Beside him on the bare paving the pointer walks again.
  move_to(gx - 150, gy + 250);
  EXPECT_EQ(pointer_becomes(POINTER_WALK), POINTER_WALK);

  // The wolf, a creature, down the road: the attack pointer.
  world.walk_to(186, 198);
  ASSERT_TRUE(walked_to(world, 186, 198));
  s = capture_when([](const screenshot& s) { return s.count(0, 40, VIEW_W, VIEW_H - 40, creature_yellow) > 20; });
  int wx = 0, wy = 0;
  below_name(s, creature_yellow, 60, &wx, &wy);
  move_to(wx, wy);
  EXPECT_EQ(pointer_becomes(POINTER_ATTACK), POINTER_ATTACK) << "over the wolf at " << wx << ", " << wy;
  capture_after_two_frames();
  keep_screenshot("pick_wolf.png");

  // Beside the house in the morning sun: its shadow lies over the paving next to you.
  move_to(VIEW_W / 2, VIEW_H / 2);
  type("'#demo shadows'");
  key("Return");
  ASSERT_TRUE(walked_to(world, test_server::SHADOW_SPOT_X, test_server::SHADOW_SPOT_Y));
  s = capture_when([](const screenshot& s) { return s.count(VIEW_W / 2 + 100, 0, VIEW_W / 2 - 100, VIEW_H, roof_red) > 2000; });
  keep_screenshot("pick_house.png");
  EXPECT_GT(s.count(0, 0, VIEW_W, VIEW_H, shaded_paving), 10000) << "the house's shadow on the paving";
  EXPECT_GT(s.count(0, 0, VIEW_W, VIEW_H, lit_paving), 10000) << "and sunlit paving beyond it";

  // Over the house (neither enterable nor to harvest) the pointer walks, where over you it was
  // the eye; once the pick has caught up, a right click chooses looking and the left click
  // examines the house.
  int x0, y0, x1, y1;
  ASSERT_TRUE(s.bounds(VIEW_W / 2 + 100, 0, VIEW_W / 2 - 100, VIEW_H, roof_red, &x0, &y0, &x1, &y1)) << "no roof";
  move_to((x0 + x1) / 2, (y0 + y1) / 2);
  EXPECT_EQ(pointer_becomes(POINTER_WALK), POINTER_WALK);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  x.xdotool("click 3");
  EXPECT_EQ(pointer_becomes(POINTER_EYE), POINTER_EYE) << "the look pointer over the house";
  x.xdotool("click 1");
  auto examine = server.wait_for(EXAMINE_MAP_OBJECT, 10000);
  ASSERT_TRUE(examine) << "no EXAMINE_MAP_OBJECT";
  ASSERT_EQ(examine->payload.size(), 4u);
  const uint32_t id = examine->payload[0] | examine->payload[1] << 8 | examine->payload[2] << 16 |
                      static_cast<uint32_t>(examine->payload[3]) << 24;
  EXPECT_EQ(id, CORNER_HOUSE_ID);

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
