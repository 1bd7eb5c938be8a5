// The real client on its "demo" profile against the demo world, on a private X server, at
// night: "#demo archery" sends the guard's arrows flying at the wolf as grey and blue traces
// over the dark ground above you, the unseen archer's short misses as red dashes; with eye
// candy off, "#demo spell" raises the blue-rimmed ring of sparkles around you.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "eye_candy_programs/night_program.h"
#include "eye_candy_programs/picture_change.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_archery.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_spell_rings.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// A hit's trace: pale grey; a critical's band: blue over little red; a miss: pale red.
bool grey_trace(int r, int g, int b) { return r > 90 && std::abs(r - g) < 20 && std::abs(r - b) < 20; }
bool blue_trace(int r, int g, int b) { return b > 70 && b > r + 50 && g > r; }
bool red_trace(int r, int g, int b) { return r > 90 && r > g + 30 && r > b + 30; }
// The ring's sparkles: blue rims round white centres, added onto the night, so never darker
// than the night's ground in red and green; the blue flowers and your blue shirt, which the
// coming dawn lights, are.
bool ring_sparkle(int r, int g, int b) { return b > 120 && b > r + 40 && r > 70 && g > 70; }

class MissilesProgram : public ec_test::NightProgram {
 protected:
  MissilesProgram() : NightProgram(930) {}
  // Above you, between the guard (right) and the wolf (left), where the arrows fly: below the
  // one line of chat the archery test keeps (white and red text would read as traces, and fade
  // meanwhile), right of the well, whose white and blue sparkles over red roses come and go by
  // the hundred, and left of the guard, whose blue shirt the bow's poses hide and show.
  static constexpr ec_test::region SKY = {250, 56, 270, VIEW_H / 2 - 76};
  // Around your actor, who stands where the camera looks.
  static constexpr int BOX_X = VIEW_W / 2 - 100, BOX_Y = VIEW_H / 2 - 140, BOX_W = 200, BOX_H = 260;
  test_server::Server server{test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr}};
};

TEST_F(MissilesProgram, TheGuardsArrowsFlyAtTheWolf) {
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);
  const test_server::DemoWorld::Options places;
  test_server::DemoArchery archery(world, server, places.start_x, places.start_y);
  ASSERT_TRUE(log_in_at_night(server, "Bowyer", {"--max_chat_lines=1"})) << "logged in, and night fell";
  const screenshot s = capture();
  const int grey = s.count(SKY, grey_trace);
  const int blue = s.count(SKY, blue_trace);
  const int red = s.count(SKY, red_trace);
  // Ten shots three seconds apart: hits, critical hits and short misses among them. A busy
  // machine reads the window back a few times a second only, so all three are watched for at
  // once, and the word is said again when the ten have flown unseen.
  constexpr int SHOWS = 12;
  bool hit = false, critical = false, miss = false;
  for (int round = 0; round < 3 && !(hit && critical && miss); ++round) {
    say("#demo archery");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(31);
    while (!(hit && critical && miss) && std::chrono::steady_clock::now() < until) {
      const screenshot shot = capture();
      hit = hit || shot.count(SKY, grey_trace) > grey + SHOWS;
      critical = critical || shot.count(SKY, blue_trace) > blue + SHOWS;
      miss = miss || shot.count(SKY, red_trace) > red + SHOWS;
    }
  }
  EXPECT_TRUE(hit) << "a hit's grey trace";
  EXPECT_TRUE(critical) << "a critical hit's blue band";
  EXPECT_TRUE(miss) << "a miss's red dashes";
  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

TEST_F(MissilesProgram, TheSpellRaisesARingAroundYouWithoutEyeCandy) {
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);
  test_server::add_spell_rings(world);
  const std::string ini = dir + "/home/.local/share/Orvane/demo/ov.ini";
  write_file(ini, read_file(ini) + "#use_eye_candy= 0\n");
  ASSERT_TRUE(log_in_at_night(server, "Ringcaster")) << "logged in, and night fell";
  const int before = capture().count(BOX_X, BOX_Y, BOX_W, BOX_H, ring_sparkle);
  constexpr int SHOWS = 40;
  bool ring = false;
  int peak = before;
  // The ring lives a second and a half; a busy machine that missed it asks again.
  for (int round = 0; round < 5 && !ring; ++round) {
    say("#demo spell");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (!ring && std::chrono::steady_clock::now() < until) {
      peak = std::max(peak, capture().count(BOX_X, BOX_Y, BOX_W, BOX_H, ring_sparkle));
      ring = peak > before + SHOWS;
    }
  }
  EXPECT_TRUE(ring) << "the ring's blue sparkles around you";
  // It ends: at most a quarter of what it showed above the night stays (the square's fires
  // flicker blue now and then).
  const int gone = before + (peak - before) / 4;
  const screenshot after = capture_when(
      [&](const screenshot& s) { return s.count(BOX_X, BOX_Y, BOX_W, BOX_H, ring_sparkle) <= gone; }, 20);
  EXPECT_LE(after.count(BOX_X, BOX_Y, BOX_W, BOX_H, ring_sparkle), gone) << "the ring ends";
  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
