// The real client in the demo world with skinning on the graphics card and without: after the
// log-in you stand in the middle, armed, your red-hot sword and green shield beside you, drawn
// alike by both paths; the log tells which path drew. The screenshots are kept in the test's
// folder.
#include <gtest/gtest.h>

#include <string>

#include "demo_world_looks.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

class SkinnedActorsProgram : public DemoClientProgram, public ::testing::WithParamInterface<int> {
 protected:
  SkinnedActorsProgram() : DemoClientProgram(640) {}
};

TEST_P(SkinnedActorsProgram, YouStandArmedAsEitherPathDrawsYou) {
  const int programs = GetParam();
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server, test_server::DemoWorld::Options{});
  ASSERT_TRUE(start_and_log_in(server, "Walker",
                               {"--use_animation_program=" + std::to_string(programs), "--log_level=info"}));

  const int view_w = WIDTH - 64, view_h = HEIGHT - 49;
  const int mid_x = view_w / 2, mid_y = view_h / 2;
  auto armed = [&](const screenshot& s) {
    return s.count(mid_x - 70, mid_y - 90, 140, 170, fire_blade) > 15 &&
           s.count(mid_x - 70, mid_y - 90, 140, 170, green_shield) > 30;
  };
  const screenshot s = capture_when(armed, 60);
  std::system(("cp '" + dir + "/shot.png' '" + dir + "/armed_" + std::to_string(programs) + ".png'").c_str());
  EXPECT_GT(s.count(mid_x - 70, mid_y - 90, 140, 170, fire_blade), 15) << "your sword; see " << dir;
  EXPECT_GT(s.count(mid_x - 70, mid_y - 90, 140, 170, green_shield), 30) << "your shield; see " << dir;

  const std::string log = client_log();
  const bool loaded = log.find("Actor animation programs loaded") != std::string::npos;
  const bool built = log.find("Build vertex buffers for '") != std::string::npos;
  EXPECT_EQ(loaded, programs == 1) << log;
  EXPECT_EQ(built, programs == 1) << "the actor types' buffers are built only for the programs";
  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, SkinnedActorsProgram, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param ? std::string("Programs") : std::string("Software");
                         });

}  // namespace
