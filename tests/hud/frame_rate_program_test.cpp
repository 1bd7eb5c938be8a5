// The real client on its "demo" profile against the demo world, at 1024 x 768 on Mesa's
// software renderer: the demo map with all its code effects, the guard's spells of "#demo
// magic" and the ring of "#demo summon" running, for 20 seconds. The frame rate the client
// samples each second (logged at the debug level) must not fall below a floor far under what
// the scene normally holds: the check catches a gross slow-down of the effects, not a drift.
// The test holds every program slot, so that no other client draws beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "eye_candy_programs/night_program.h"
#include "support/demo_client.h"
#include "support/test_support.h"
#include "test_server/demo_spells.h"
#include "test_server/demo_summons.h"
#include "test_server/demo_world.h"
#include "test_server/test_server.h"

using namespace orvane_test;

namespace {

// Frames a second below which the scene counts as broken.
constexpr double FLOOR = 20.0;
// The sanitised client holds about 30 frames a second on six processors of its own; on fewer
// its rate says nothing of the scene, and the floor is not asked.
constexpr int FLOOR_PROCESSORS = 6;
constexpr int MEASURED_SECONDS = 20;

// The one-second samples of the frame rate logged in text.
std::vector<int> frame_rate_samples(const std::string& text) {
  std::vector<int> samples;
  const std::string mark = "Frame rate: ";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    int fps = -1;
    if (sscanf(text.c_str() + at + mark.size(), "%d frames a second", &fps) == 1 && fps >= 0) samples.push_back(fps);
  }
  return samples;
}

class FrameRateProgram : public ec_test::NightProgram {
 protected:
  FrameRateProgram() : NightProgram(965) { whole_machine = true; }
};

TEST_F(FrameRateProgram, TheFullDemoSceneHoldsItsFloor) {
  test_server::Server server(test_server::Server::Options{"127.0.0.1", 0, "", "", false, nullptr});
  ASSERT_TRUE(server.start());
  test_server::DemoWorld world(server);
  test_server::DemoSpells spells(world, server);
  test_server::DemoSummons summons(world, server);
  // 1024 x 768; the low-frame-rate switch stays off, so that a slow machine keeps the effects.
  start_client(server.port(), {"--video_mode=6", "--no_adjust_shadows=1", "--log_level=debug"});
  ASSERT_TRUE(log_in(server, "Watcher")) << "no log-in";
  say("#demo summon");
  say("#demo magic");
  // The average settles over its first five samples; the guard's six spells take 12 s, so he
  // casts them again half way.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const size_t before = frame_rate_samples(client_log()).size();
  std::this_thread::sleep_for(std::chrono::seconds(MEASURED_SECONDS / 2));
  say("#demo magic");
  std::this_thread::sleep_for(std::chrono::seconds(MEASURED_SECONDS / 2));
  const std::vector<int> samples = frame_rate_samples(client_log());
  ASSERT_GE(samples.size(), before + MEASURED_SECONDS - 2) << "a sample a second";
  double sum = 0;
  for (size_t i = before; i < samples.size(); ++i) sum += samples[i];
  const double mean = sum / static_cast<double>(samples.size() - before);
  RecordProperty("frames_a_second", std::to_string(mean));
  printf("%.1f frames a second over %zu s\n", mean, samples.size() - before);
  if (orvane_test::ProgramSlot::processors() >= FLOOR_PROCESSORS)
    EXPECT_GE(mean, FLOOR);
  else
    printf("the floor of %.0f frames a second is not asked on %d processors\n", FLOOR,
           orvane_test::ProgramSlot::processors());

  const int status = end_program();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir + "/err.txt");
  EXPECT_EQ(client_log().find("failed to clear up"), std::string::npos);
}

}  // namespace
