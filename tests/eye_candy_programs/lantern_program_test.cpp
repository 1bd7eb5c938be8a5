// The real client on its "demo" profile against the demo world, on a private X server: at
// noon, as you arrive, the street lamp by the crossing carries no fireflies; at night ("#demo
// night") pale yellow-green sparks gather round its head, and "#demo teleporters" walks you
// to one of the two teleporters the world lists by the square, a column of pale light.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_particles.h"
#include "test_server/demo_teleporters.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// A firefly: bright, green at least as strong as red, blue well under both. The lamp's amber
// glass has green well under red; the day's paving is not as bright.
bool firefly(int r, int g, int b) { return g >= 200 && g + 8 >= r && r >= 160 && b + 40 <= g; }
// The teleporters' columns of light over the night ground: pale grey, blue a little over red.
bool column_light(int r, int g, int b) {
  return r + g + b >= 300 && std::abs(r - g) <= 12 && b + 4 >= r && b <= r + 40;
}
// The day's paving round the lamp: light.
bool day_ground(int r, int g, int b) { return r + g + b > 360; }
bool night_ground(int r, int g, int b) { return r + g + b < 200; }

class LanternProgram : public DemoClientProgram {
 protected:
  LanternProgram() : DemoClientProgram(940) {}
  static constexpr int VIEW_W = WIDTH - 64, VIEW_H = HEIGHT - 80;
  struct rect {
    int x, y, w, h;
  };
  // Round the head of the street lamp at the start view's lower right.
  static constexpr rect LAMP_HEAD{540, 430, 140, 115};
  // Over the teleporter, where you stand after "#demo teleporters".
  static constexpr rect ABOVE_TELEPORTER{460, 20, 85, 130};
  static int columns(const screenshot& s) { return s.count(ABOVE_TELEPORTER, column_light); }
  // Firefly pixels round the lamp's head summed over the captures, until `enough` or `tries`.
  int lamp_fireflies(int tries, int enough = 1 << 30) {
    int seen = 0;
    for (int i = 0; i < tries && seen < enough; ++i) seen += capture().count(LAMP_HEAD, firefly);
    return seen;
  }
  static constexpr int SPARKS = 12;   // firefly pixels at least, over the frames
  static constexpr int COLUMN = 1500;  // pixels of the column at least
  static bool night(const screenshot& s) { return s.count(0, 0, VIEW_W, VIEW_H, night_ground) * 2 > VIEW_W * VIEW_H; }
  void say(const std::string& line) {
    move_to(WIDTH / 2, HEIGHT / 2);
    type("'" + line + "'");
    key("Return");
  }
};

TEST_F(LanternProgram, RoadLanternsCarryFirefliesAtNightAndTheTeleportersStandLit) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);
  const test_server::DemoWorld::Options places;
  test_server::add_particle_demo(world, places.start_x, places.start_y);
  test_server::add_teleporter_walk(world, places.start_x, places.start_y);
  // A busy test machine draws few frames a second, and the client would switch its eye candy
  // off for that.
  start_client(server.port(), {"--no_adjust_shadows=1"});
  ASSERT_TRUE(log_in(server, "Lampwatch")) << "no log-in";

  // Noon at the log-in: the street lamp's head, in the start view, carries no fireflies.
  capture_when([](const screenshot& s) { return !night(s) && s.count(LAMP_HEAD, day_ground) > 5000; }, 30);
  EXPECT_EQ(lamp_fireflies(4), 0) << "fireflies by day";

  say("#demo night");
  capture_when([](const screenshot& s) { return night(s); }, 30);
  // A few small sparks that come and go: counted over the frames until enough have shown.
  EXPECT_GE(lamp_fireflies(60, SPARKS), SPARKS) << "fireflies round the street lamp at night";

  const int before = columns(capture());
  say("#demo teleporters");
  const screenshot s = capture_when([](const screenshot& s) { return columns(s) > COLUMN; }, 30);
  EXPECT_GT(columns(s), COLUMN) << "the teleporter's column of light";
  EXPECT_LT(before, COLUMN / 4) << "the column's place was dark before you walked there";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
