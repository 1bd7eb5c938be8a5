// For the tests of movers, spawners, ranges and obstructions: a clock the test moves, a
// seeded random source, one effect of a manager, and particles (motes) under any mover,
// stepped in batches, that the fixture owns together with the movers and obstructions they
// use (motes go first, so that no mover is told of a particle after it is gone).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "eye_candy/eye_candy.h"
#include "settable_effect.h"

namespace ec_test {

inline ec::Usec motion_now = 5000000000;
inline ec::Usec motion_clock() { return motion_now; }

class Mote final : public ec::ParticleKind<Mote> {
 public:
  Mote(ec::Effect* effect, ec::ParticleMover* mover, const ec::Vec3& position, const ec::Vec3& velocity)
      : ec::ParticleKind<Mote>(effect, mover, position, velocity, 1.0f) {
    alpha = 1.0f;
  }
  bool step(ec::Usec) override { return true; }
  int pick_texture() override { return 0; }
  float base_light() override { return 0.0f; }
};

class Motion : public testing::Test {
 protected:
  static constexpr ec::Usec TENTH = 100000;  // the time step of most cases, 0.1 s

  void SetUp() override {
    ec::set_time_source(motion_clock);
    srand(92);
    manager.time_diff = TENTH;
  }
  void TearDown() override {
    motes.clear();
    ec::set_time_source(nullptr);
  }

  // A mover of the fixture's effect, kept until the fixture goes.
  template <typename Kind, typename... Args>
  Kind* mover(Args&&... args) {
    movers.push_back(std::make_unique<Kind>(&effect, std::forward<Args>(args)...));
    return static_cast<Kind*>(movers.back().get());
  }
  // An obstruction in the effect's list.
  template <typename Kind, typename... Args>
  Kind* obstruction(Args&&... args) {
    obstructions.push_back(std::make_unique<Kind>(std::forward<Args>(args)...));
    list.push_back(obstructions.back().get());
    effect.obstructions = &list;
    return static_cast<Kind*>(obstructions.back().get());
  }
  Mote* mote(ec::ParticleMover* m, const ec::Vec3& position, const ec::Vec3& velocity = ec::Vec3()) {
    motes.push_back(std::make_unique<Mote>(&effect, m, position, velocity));
    return motes.back().get();
  }

  ec::EffectManager manager;
  ec::Vec3 where;
  bool dead = false;
  SettableEffect effect{&manager, &where, &dead};
  ec::ObstructionList list;
  std::vector<std::unique_ptr<ec::Obstruction>> obstructions;
  std::vector<std::unique_ptr<ec::ParticleMover>> movers;
  std::vector<std::unique_ptr<Mote>> motes;
};

// A vector's components equal within a tolerance.
inline void expect_near(const ec::Vec3& got, const ec::Vec3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Exactly equal, bit for bit as far as floats compare.
inline void expect_same(const ec::Vec3& got, const ec::Vec3& want) {
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.z, want.z);
}

}  // namespace ec_test
