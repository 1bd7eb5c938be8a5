// The real client on its "demo" profile against the demo world, on a private X server: at
// night ("#demo night") the fires of the demo square glow warm in the 3D view, and "#demo
// douse" puts the square's campfire, the one fire in view, out.
#include <gtest/gtest.h>

#include <string>

#include "night_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "test_server/demo_fires.h"
#include "test_server/demo_time.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// Fire light over the dark night ground: bright, orange to yellow. The guild tags over the
// people's heads are one flat orange and are no fire.
bool fire_glow(int r, int g, int b) {
  const bool guild_tag = r == 231 && g == 174 && b == 20;
  return r >= 170 && r > b + 90 && g > b && g <= r && !guild_tag;
}
class FireProgram : public ec_test::NightProgram {
 protected:
  FireProgram() : NightProgram(900) {}
  static int glow(const screenshot& s) { return s.count(0, 0, VIEW_W, VIEW_H, fire_glow); }
  void say(const std::string& line) { NightProgram::say(line, WIDTH / 2, HEIGHT / 2); }
};

TEST_F(FireProgram, SquareFiresGlowAtNightAndDouseTakesOneAway) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoTime time(world, server);
  test_server::DemoFires fires(world, time);
  // A busy test machine draws few frames a second, and the client would switch its eye candy
  // off for that.
  start_client(server.port(), {"--no_adjust_shadows=1"});
  ASSERT_TRUE(log_in(server, "Firewatch")) << "no log-in";

  say("#demo night");
  constexpr int LIT = 300;  // pixels of fire light at least
  screenshot s = capture_when([](const screenshot& s) { return night(s) && glow(s) > LIT; }, 60);
  const int lit = glow(s);
  ASSERT_GT(lit, LIT) << "the fires glow at night";

  say("#demo douse");
  s = capture_when([lit](const screenshot& s) { return glow(s) * 2 < lit; }, 30);
  EXPECT_LT(glow(s) * 2, lit) << "the square's campfire is out";

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

}  // namespace
