// Detail under load, through the effect interface's tick on a clock the test moves: as the
// client's frame rate falls the level of detail falls with it, step by step, and the fires
// that size themselves by it keep fewer particles; the particle cap of the "poor_man" option
// and of the full engine holds while a crowd of fires asks for more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effect_fixture.h"
#include "eye_candy/effect_campfire.h"
#include "frame_rate_sample.h"
#include "gfx/video_options.h"

namespace {

class DetailLevel : public ec_test::EffectKindTest {
 protected:
  void SetUp() override {
    EffectKindTest::SetUp();
    saved_poor_man = poor_man;
    max_idle_cycles_per_second = 40;
  }
  void TearDown() override {
    wind_down_effects();
    ec_test::sample_frame_rate(0);
    poor_man = saved_poor_man;
    EffectKindTest::TearDown();
  }
  // Ticks of 25 ms, one engine step each, for the given time; calls check after each.
  template <typename Check>
  static void run_for(ec::Usec span, Check check) {
    constexpr ec::Usec TICK = 25000;
    for (ec::Usec t = 0; t < span; t += TICK) {
      now += TICK;
      ec_update_effects();
      check();
    }
  }
  static void run_for(ec::Usec span) {
    run_for(span, [] {});
  }

  int saved_poor_man = 0;
};

TEST_F(DetailLevel, FallingFrameRateLowersTheLevelAndTheFiresStepByStep) {
  // Frame-rate thresholds 15 to 45 (the options' defaults): the level rises from 1 at 15
  // frames a second to 10 at 45, in steps of 10 / 3 frames a second. Five fires stay far
  // below 73 per cent of the cap, so the frame rate alone sets the level.
  struct rate_step {
    int fps;
    uint16_t level;  // 1 + 9 (fps - 15) / 30, rounded, within 1 to 10
  };
  const rate_step steps[] = {{45, 10}, {40, 9}, {35, 7}, {30, 6}, {25, 4}, {20, 3}, {15, 1}, {10, 1}};
  ASSERT_FLOAT_EQ(min_ec_framerate, 15.0f);
  ASSERT_FLOAT_EQ(max_ec_framerate, 45.0f);
  std::vector<ec_effect_handle*> fires;
  for (int i = 0; i < 5; ++i) fires.push_back(ec_add_campfire_effect(10, 1.0f + i, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f));
  size_t previous_count = SIZE_MAX;
  uint16_t previous_level = 11;
  for (const rate_step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.fps << " frames a second");
    ec_test::sample_frame_rate(s.fps);
    // Long enough for the flames of a higher level to burn out.
    run_for(10000000);
    EXPECT_EQ(ec_manager.last_forced_LOD, s.level);
    for (ec_effect_handle* h : fires) {
      ASSERT_FALSE(h->dead);
      EXPECT_EQ(h->effect->LOD, s.level);
      // Twenty glow particles and at most a hundred flames a level.
      EXPECT_LE(h->effect->particles.size(), 20u + 100u * s.level);
    }
    const size_t count = ec_manager.particle_count();
    // Fewer flames with each lower level, but for the first step down: the flames of level 9
    // live longer than those of 10 and make up for the lower ceiling.
    if (s.level < previous_level && previous_level < 10) EXPECT_LT(count, previous_count);
    if (s.level == previous_level) EXPECT_LE(count, previous_count + 5 * 20);
    EXPECT_GT(count, 5u * 20u);  // the fires still burn
    previous_count = count;
    previous_level = s.level;
  }
}

TEST_F(DetailLevel, TheCapHoldsWhateverTheFiresAsk) {
  struct cap_case {
    int poor_man;
    size_t cap;
  };
  // 200 fires want 4,000 glow particles at once and 24,000 and more while they burn.
  const cap_case cases[] = {{1, 3500}, {0, 15000}};
  for (const cap_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "poor_man " << c.poor_man);
    poor_man = c.poor_man;
    ec_test::sample_frame_rate(60);
    ec_update_effects();  // the tick sets the cap before anything is made
    for (int i = 0; i < 200; ++i) ec_add_campfire_effect(10, 1.0f + i % 20, 2.0f + i / 20, 0.0f, 0.0f, 1.0f, 1.0f);
    size_t peak = ec_manager.particle_count();
    run_for(3000000, [&] { peak = std::max(peak, ec_manager.particle_count()); });
    EXPECT_EQ(peak, c.cap);  // reached, never passed
    wind_down_effects();
    ec_destroy_all_effects();
  }
}

}  // namespace
