// The fireflies: a swarm sized by its density whatever the level of detail, topped up to one
// more than its count, never thinned, and each firefly's wander, darting and height band.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_fixture.h"
#include "eye_candy/effect_firefly.h"

namespace {

using ec::FireflyEffect;
using ec::FireflyParticle;

// About a sixtieth of a second in microseconds; tests that pass 1 instead make the time-scaled
// wander negligible.
constexpr ec::Usec FRAME = 16667;

class Firefly : public ec_test::EffectKindTest {
 protected:
  // The single vertex at angle 0 bounds the swarm to a circle of this radius. A failed creation is
  // recorded with EXPECT, since ASSERT can't be used in a function that returns a value.
  FireflyEffect* make(float density, float radius = 2.0f) {
    ec_polygon_bounds bounds = ec_new_polygon_bounds();
    ec_bounds_add_vertex(bounds, 0.0f, radius);
    // The position 1, 2, 3 reaches the particles as x 1, height y 3 and z -2: the second
    // coordinate is negated into z and the third becomes the height.
    handle = ec_add_fireflies_effect(bounds, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, density, 1.0f);
    ec_free_polygon_bounds(bounds);  // the effect keeps the handle's copy
    EXPECT_NE(handle, nullptr);
    return handle ? static_cast<FireflyEffect*>(handle->effect) : nullptr;
  }
  // A firefly of the swarm, in its band, at the given velocity.
  FireflyParticle* one(FireflyEffect* swarm, const ec::Vec3& velocity) {
    // Needs a swarm with at least one particle. Band, place and velocity are all reset, so each
    // round of a loop starts from the same state.
    FireflyParticle* p = particles_of<FireflyParticle>(swarm).front();
    p->min_height = 2.9f;
    p->max_height = 3.1f;
    p->pos = ec::Vec3(1.0f, 3.0f, -2.0f);
    p->velocity = velocity;
    return p;
  }
  ec_effect_handle* handle = nullptr;
};

// The swarm is topped up to its count plus one, so a count of 0 settles at 1 particle.
TEST_F(Firefly, DensityZeroStartsEmptyAndTheFirstStepAddsOne) {
  FireflyEffect* swarm = make(0.0f);
  EXPECT_TRUE(swarm->particles.empty());
  EXPECT_TRUE(swarm->step(FRAME));
  EXPECT_EQ(swarm->particles.size(), 1u);
  EXPECT_TRUE(swarm->step(FRAME));
  EXPECT_EQ(swarm->particles.size(), 1u) << "one over a count of 0 is enough";
}

struct CountCase {
  uint16_t level;
};

class FireflyCount : public Firefly, public testing::WithParamInterface<CountCase> {};

// Radius 2 gives an area of about 12.57, so 452 to 905 works out at roughly 36 to 72 fireflies per
// unit of area.
TEST_P(FireflyCount, DensityOneMakesFourToNineHundredAtAnyLevelAndRefillsOneMore) {
  // Set before the swarm is made, so that its creation already runs under this level.
  ec_manager.last_forced_LOD = GetParam().level;
  FireflyEffect* swarm = make(1.0f);
  EXPECT_GE(swarm->firefly_count, 452);
  EXPECT_LE(swarm->firefly_count, 905);
  EXPECT_EQ(swarm->particles.size(), static_cast<size_t>(swarm->firefly_count));
  swarm->step(FRAME);
  EXPECT_EQ(swarm->particles.size(), static_cast<size_t>(swarm->firefly_count) + 1);
  for (const FireflyParticle* p : particles_of<FireflyParticle>(swarm)) {
    EXPECT_FLOAT_EQ(p->size, 0.35f);
    EXPECT_GE(p->min_height, 3.0f - 0.75f);
    EXPECT_LE(p->max_height, 3.0f + 0.75f);
    const float dx = p->pos.x - 1.0f, dz = p->pos.z + 2.0f;
    // The limit is the radius squared, 2 * 2, with a little room for float rounding.
    EXPECT_LE(dx * dx + dz * dz, 4.0f + 1e-4f) << "inside the bounds";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FireflyCount, testing::Values(CountCase{10}, CountCase{1}));

TEST_F(Firefly, NeverThinnedOutEvenWhileFarAndEveryParticlePassedOver) {
  FireflyEffect* swarm = make(0.01f);
  const size_t count = swarm->particles.size();
  ASSERT_GT(count, 0u);
  // The swarm stands at x 1, so this puts the centre about 99 units away.
  ec_manager.center = ec::Vec3(100.0f, 0.0f, 0.0f);  // culled
  ec_manager.framerate = 0.0f;                     // every particle passed over
  ec_manager.time_diff = FRAME;
  ec_manager.advance();  // turned inactive, it still steps once: one over its count
  // The second advance shows that the inactive swarm neither grows nor shrinks further.
  ec_manager.advance();
  EXPECT_FALSE(swarm->active);
  EXPECT_EQ(swarm->particles.size(), count + 1);
}

TEST_F(Firefly, OneInTwoThousandBlinksOut) {
  FireflyEffect* swarm = make(1.0f);
  int blinked = 0, steps = 0;
  // Particles are stepped directly and a false result is only counted. With 452 fireflies, 100
  // rounds make 45,200 steps and 22.6 expected blinks, so 12 to 33 pass.
  for (int round = 0; round < 100; ++round)
    for (FireflyParticle* p : particles_of<FireflyParticle>(swarm)) {
      ++steps;
      if (!p->step(FRAME)) ++blinked;
    }
  const double expected = steps / 2000.0;
  EXPECT_GT(blinked, expected * 0.5);
  EXPECT_LT(blinked, expected * 1.5);
}

TEST_F(Firefly, WanderKickOfAFrameIsAboutSixAndAHalfHundredths) {
  FireflyEffect* swarm = make(0.01f);
  for (int i = 0; i < 20; ++i) {
    // At 0.2 the kick can't reach the top speed of 0.35, and the height is mid-band, so the change
    // in velocity is the wander alone.
    FireflyParticle* p = one(swarm, ec::Vec3(0.2f, 0.0f, 0.0f));
    ASSERT_TRUE(p->step(FRAME));
    const ec::Vec3 kick = p->velocity - ec::Vec3(0.2f, 0.0f, 0.0f);
    // This fits 0.0005 times the square root of the step's microseconds: the root of 16667 is
    // about 129.1, giving 0.0645.
    EXPECT_NEAR(kick.magnitude(), 0.0645f, 0.0005f);
  }
}

TEST_F(Firefly, NearlyStoppedFireflyDartsOffAtFullSpeed) {
  FireflyEffect* swarm = make(0.01f);
  for (int i = 0; i < 20; ++i) {
    FireflyParticle* p = one(swarm, ec::Vec3());
    // A step of one microsecond leaves the wander almost nothing to add, so the speed comes from
    // the dart.
    ASSERT_TRUE(p->step(1));
    EXPECT_NEAR(p->velocity.magnitude(), 0.35f, 1e-4f);
  }
  FireflyParticle* fast = one(swarm, ec::Vec3(0.0f, 0.0f, 2.0f));
  ASSERT_TRUE(fast->step(1));
  EXPECT_NEAR(fast->velocity.magnitude(), 0.35f, 1e-4f) << "the top speed holds too";
}

struct BandCase {
  float y;
  float expected_y;
  // Signed limits, lower one first, so a downward kick has its strongest value in least_kick.
  float least_kick, most_kick;  // on the velocity's y
};

class FireflyBand : public Firefly, public testing::WithParamInterface<BandCase> {};

TEST_P(FireflyBand, OutsideTheBandPutBackWithAKickInwards) {
  const BandCase c = GetParam();
  FireflyEffect* swarm = make(0.01f);
  for (int i = 0; i < 20; ++i) {
    FireflyParticle* p = one(swarm, ec::Vec3(0.2f, 0.0f, 0.0f));
    // Moved after the reset, which had put the firefly at 3.0 inside its band of 2.9 to 3.1.
    p->pos.y = c.y;
    ASSERT_TRUE(p->step(1));  // a wander kick of 0.0005 at most
    EXPECT_FLOAT_EQ(p->pos.y, c.expected_y);
    EXPECT_GE(p->velocity.y, c.least_kick - 0.0005f);
    EXPECT_LE(p->velocity.y, c.most_kick + 0.0005f);
  }
}

// Below the band the firefly returns to 2.9 and is pushed up, above it to 3.1 and down; inside,
// height and vertical velocity stay put but for the wander.
INSTANTIATE_TEST_SUITE_P(Band, FireflyBand,
                         testing::Values(BandCase{2.0f, 2.9f, 0.0000125f, 0.125f},
                                         BandCase{4.0f, 3.1f, -0.125f, -0.0000125f},
                                         BandCase{3.0f, 3.0f, 0.0f, 0.0f}));

TEST_F(Firefly, RecalledSwarmGoesAtItsNextSteps) {
  FireflyEffect* swarm = make(0.01f);
  ec_recall_effect(handle);
  ec_manager.time_diff = FRAME;
  // The first advance clears the particles and the second marks the handle dead, so the swarm is
  // read only between them.
  ec_manager.advance();
  EXPECT_TRUE(swarm->particles.empty());
  ec_manager.advance();
  EXPECT_TRUE(handle->dead);
}

TEST_F(Firefly, BadDensityOrScaleMakesNothing) {
  ec_polygon_bounds bounds = ec_new_polygon_bounds();
  ec_bounds_add_vertex(bounds, 0.0f, 1.0f);
  EXPECT_EQ(ec_add_fireflies_effect(bounds, 0, 0, 0, 1, 1, -1.0f, 1.0f), nullptr);
  EXPECT_EQ(ec_add_fireflies_effect(bounds, 0, 0, 0, 1, 1, 1.0f, INFINITY), nullptr);
  ec_free_polygon_bounds(bounds);
  // No bounds at all: an area of radius 0, which the swarm stays at.
  ec_effect_handle* h = ec_add_fireflies_effect(nullptr, 0, 0, 0, 1, 1, 0.001f, 1.0f);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->effect->kind(), ec::EC_FIREFLY);
}

}  // namespace
