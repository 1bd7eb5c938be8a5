// The real client on its "demo" profile against the demo world, on a private X server: the
// "ec://" entries of the demo map show in their garden west of the square when "#demo codes"
// walks you there, with leaves blowing over the grass; and the all-kinds test map shows every
// kind of code around you.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "make_demo_data/effect_codes.h"
#include "night_program.h"
#include "picture_change.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_codes.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;
using ec_test::changed;
using ec_test::region;

namespace {

// At the garden's viewpoint the code effects stand in rows before you, above and beside you on
// the screen (the region leaves out you and your name); the grass at your left, where the
// leaves blow, holds no other effect.
constexpr region GARDEN = {0, 60, 736, 300};
constexpr region YOU = {270, 140, 190, 240};
// On the all-kinds map Mira stands at your left: her white name is left out with you.
constexpr region MIRAS_NAME = {140, 200, 130, 30};
constexpr region GRASS = {0, 250, 260, 170};

// The flames, the lamp's glow and the teleporter's light: near white.
bool glowing(int r, int g, int b) { return r + g + b > 660; }
// Grass under the wind's leaves and flakes, which add their orange and pale yellow to it: far
// redder than the grass alone (whose red stays below 90).
bool leaf(int r, int, int) { return r >= 110; }

// A busy test machine draws few frames a second: the client would switch its shadows off for
// that, and the engine would show a tenth of the flakes. Full detail from 2 frames a second.
// White text would count as glow: one line of chat stays above the garden's region, and the
// skill gains of the log-in do not float over it.
const std::vector<std::string> FULL_DETAIL = {"--no_adjust_shadows=1", "--min_ec_framerate=1", "--max_ec_framerate=2",
                                              "--max_chat_lines=1", "--use_floating_messages=0"};

// The demo world walks you to the generator's viewpoint of the garden.
static_assert(test_server::CODES_VIEW_X == static_cast<int>(demo::DEMO_CODES_VIEW[0] * 2) &&
              test_server::CODES_VIEW_Y == static_cast<int>(demo::DEMO_CODES_VIEW[1] * 2));

class MapCodesProgram : public ec_test::NightProgram {
 protected:
  MapCodesProgram() : NightProgram(955) {}
  // Keeps the last picture beside the test's other files, under its own name.
  void keep(const std::string& name) {
    EXPECT_EQ(std::system(("cp '" + dir + "/shot.png' '" + dir + "/" + name + "'").c_str()), 0);
  }
  // Glowing pixels of the region, but for those of the boxes left out (which lie inside it
  // and apart).
  static int glow_outside(const screenshot& s, const region& r, std::initializer_list<region> out) {
    int n = s.count(r, glowing);
    for (const region& o : out) n -= s.count(o, glowing);
    return n;
  }
};

TEST_F(MapCodesProgram, TheDemoMapsCodesShowInTheirGardenAndTheLeavesDrift) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.step_ms = 20;
  test_server::DemoWorld world(server, options);
  test_server::add_codes_walk(world);
  start_client(server.port(), FULL_DETAIL);
  ASSERT_TRUE(log_in(server, "Gardener")) << "no log-in";

  say("#demo codes");
  int cx = 0, cy = 0;
  ASSERT_TRUE(wait_until(
      [&] {
        world.your_cell(&cx, &cy);
        return cx == test_server::CODES_VIEW_X && cy == test_server::CODES_VIEW_Y;
      },
      60))
      << "the walk ends at (" << cx << ", " << cy << ")";

  // Pixels of the flames, glows and light column at least, at some moment: the flames flicker,
  // and the count with them (from about 400 to 1800 here; none without the effects).
  constexpr int GLOW = 800;
  screenshot s = capture_when([](const screenshot& s) { return glow_outside(s, GARDEN, {YOU}) > GLOW; }, 60);
  keep("garden.png");
  EXPECT_GT(glow_outside(s, GARDEN, {YOU}), GLOW) << "the garden's fires, lamp and teleporter burn before you";

  // Two pictures half a second apart: leaves blow over the grass and move there (the camera
  // has come to rest, and nothing else in that grass moves).
  constexpr int LEAVES = 40, DRIFT = 40;
  int leaves = 0, moved = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  do {
    const screenshot before = capture();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const screenshot after = capture();
    leaves = std::min(before.count(GRASS, leaf), after.count(GRASS, leaf));
    moved = changed(before, after, GRASS);
  } while (!(leaves > LEAVES && moved > DRIFT) && std::chrono::steady_clock::now() < deadline);
  keep("leaves.png");
  EXPECT_GT(leaves, LEAVES) << "leaves blow over the grass";
  EXPECT_GT(moved, DRIFT) << "the leaves drift";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

TEST_F(MapCodesProgram, TheAllKindsTestMapShowsEveryKind) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld::Options options;
  options.map = "./maps/testmap_codes.ovm";
  options.map_cells_x = options.map_cells_y = 72;
  options.start_x = static_cast<int>(demo::CODES_TEST_START[0] * 2);
  options.start_y = static_cast<int>(demo::CODES_TEST_START[1] * 2);
  test_server::DemoWorld world(server, options);
  start_client(server.port(), FULL_DETAIL);
  ASSERT_TRUE(log_in(server, "Surveyor")) << "no log-in";

  // The same garden as on the demo map, round you as you arrive.
  // Over the grass here, rather than the square's pale stones, the glows whiten fewer pixels
  // (from about 180 to 730).
  constexpr int GLOW = 400;
  screenshot s =
      capture_when([](const screenshot& s) { return glow_outside(s, GARDEN, {YOU, MIRAS_NAME}) > GLOW; }, 60);
  keep("all_kinds.png");
  EXPECT_GT(glow_outside(s, GARDEN, {YOU, MIRAS_NAME}), GLOW) << "the fires, lamp and teleporter burn before you";
  const std::string log = client_log();
  EXPECT_EQ(log.find("no vertex for its area"), std::string::npos) << "every area code carries its area";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
