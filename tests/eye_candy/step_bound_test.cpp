// The engine's step at its cap stays within a gross bound of the plain loop: ten times as long
// per particle as moving a point. The bound catches a step grown several times slower (an
// effect's state reached per particle again, a lookup per particle, a sort per step); the
// figures themselves are tracked by the effects benchmark, not here.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine_at_cap.h"

namespace ec_test {
namespace {

TEST(EngineStep, StaysWithinTenTimesThePlainLoopAtTheCap) {
  full_engine engine;
  ASSERT_EQ(engine.manager.particle_list.size(), static_cast<size_t>(CAP));
  std::vector<moving_point> points = make_points();
  for (int i = 0; i < 3; ++i) {  // the pool and the caches settle
    engine.manager.advance();
    move_points(points);
  }
  // The two alternate, timed on this thread's processor clock, and the median ratio counts:
  // another process's burst on the machine lands in a round or two, not in the result.
  std::vector<double> ratios;
  for (int round = 0; round < 21; ++round) {
    const double t0 = thread_ns();
    move_points(points);
    const double t1 = thread_ns();
    engine.manager.advance();
    const double t2 = thread_ns();
    ratios.push_back((t2 - t1) / std::max(t1 - t0, 1.0));
  }
  std::nth_element(ratios.begin(), ratios.begin() + 10, ratios.end());
  EXPECT_LE(ratios[10], 10.0) << "the engine's step took " << ratios[10] << " times the plain loop";
  EXPECT_EQ(engine.manager.particle_list.size(), static_cast<size_t>(CAP));
}

}  // namespace
}  // namespace ec_test
