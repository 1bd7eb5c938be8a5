// The wind: its flake count by density, kind and level of detail, where flakes are born (inside
// the area and near the camera only), the bounded tries of a step, the gusts' cap, each flake's
// landing, bounce and rising away, and that a flake's step leaves the shared rand() alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "effect_fixture.h"
#include "eye_candy/effect_wind.h"

namespace {

using ec::WindEffect;
using ec::WindParticle;

// Places wind effects and single flakes by hand, steps them by chosen times and compares counts,
// places and speeds with worked figures. The fixture lends its effects one shared position, dead
// flag and range, so a test builds its effect first and then steps it, either directly or through
// the manager. Tests about single flakes mostly use density 0, which keeps the effect's own flakes
// out of the way. Times are in microseconds, so a frame is a fortieth of a second. The last tests
// go through the public calls and look into the handle they return.
constexpr ec::Usec FRAME = 25000;

// A range that counts how often it is asked: every try of the spawner asks once.
class CountingRange : public ec::BoundingRange {
 public:
  explicit CountingRange(float r) : radius(r) {}
  // Ignores the angle, so the area is a plain circle. The function is const in the base class,
  // which is why the counter is mutable.
  float radius_at(float) const override {
    ++asked;
    return radius;
  }
  float radius;
  mutable int asked = 0;
};

class Wind : public ec_test::EffectKindTest {
 protected:
  void SetUp() override {
    EffectKindTest::SetUp();
    ec_manager.center = ec::Vec3();
    // Fixes the detail level that the expected flake counts are worked out for; another level here
    // would change the whole count table.
    ec_manager.last_forced_LOD = 10;
  }
  void TearDown() override {
    wind_down_effects();
    EffectKindTest::TearDown();
  }
  // An effect made directly, any kind, at engine-space `at`, in the range given.
  WindEffect* make(int kind, float density, const ec::Vec3& at, ec::BoundingRange* range,
                   const ec::Vec3& prevailing = ec::Vec3(1.0f, 0.0f, -0.25f)) {
    // The effect receives the address of this member, not the value: a second effect made in the
    // same test would move the first one too.
    position = at;
    auto* wind = new WindEffect(&ec_manager, &dead, &position, &ec::null_obstructions, range, 0.3f, 1.0f, 1.0f,
                                density, kind, prevailing);
    ec_manager.push_back_effect(wind);
    return wind;
  }
  // A flake of the effect at a place, floor 0.05, ceiling 4.
  WindParticle* flake(WindEffect* wind, const ec::Vec3& at, const ec::Vec3& velocity = ec::Vec3()) {
    // Floor and ceiling are passed as absolute heights, so they do not follow an effect that is
    // placed higher up.
    auto* p = new WindParticle(wind, &wind->mover, at, velocity, wind->wind_kind, 0.3f, 1.0f, 1.0f, 0.05f, 4.0f);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this helper
    // has to return the flake.
    EXPECT_TRUE(ec_manager.push_back_particle(p));
    return p;
  }
  // The area of one radius around the effect.
  ec::BoundingRange* area_of(float radius) {
    // One element starting at angle 0 covers the full circle. Assigning replaces the earlier area,
    // so effects of one test that use this helper share the last radius set.
    area.elements.assign(1, ec::SmoothPolygonElement{0.0f, radius});
    return &area;
  }
  // What the effect points at outlives it: the fixture's tear-down winds it down.
  ec::Vec3 position;
  bool dead = false;
  CountingRange wide{100.0f};
  CountingRange none{0.0f};  // every place proposed lies outside
  ec::SmoothPolygonBoundingRange area;
};

struct CountCase {
  int kind;
  float density;
  int density_count;
  int flakes;  // at level 10
};

class WindCount : public Wind, public testing::WithParamInterface<CountCase> {};

// The count is density times 144, then times the level, then times a factor for the kind: 1, 3 or
// 8. For kind 2 at density 1 that is 144 * 10 * 8 = 11520.
TEST_P(WindCount, DensityKindAndLevelSetTheFlakes) {
  const CountCase c = GetParam();
  WindEffect* wind = make(c.kind, c.density, ec::Vec3(), &wide);
  EXPECT_EQ(wind->density_count, c.density_count);
  EXPECT_EQ(wind->max_particles, c.flakes);
  // Setting the level leaves 144 * 5 = 720 for any kind at density 1. The next step brings the
  // factor back, giving kind 2 its 5760, half the count at level 10.
  wind->set_detail_level(5.0f);
  EXPECT_EQ(wind->max_particles, c.density_count * 5) << "the level without the kind's factor";
  wind->step(FRAME);
  EXPECT_EQ(wind->max_particles, c.flakes / 2) << "the step applies the factor again";
}

INSTANTIATE_TEST_SUITE_P(Table, WindCount,
                         testing::Values(CountCase{0, 1.0f, 144, 1440}, CountCase{1, 1.0f, 144, 4320},
                                         CountCase{2, 1.0f, 144, 11520}, CountCase{0, 0.0f, 0, 0},
                                         CountCase{1, 0.5f, 72, 2160}));

// A maximum of 0 still allows one try while the effect is empty. The wide range accepts it, so the
// second step finds a flake and leaves the range unasked.
TEST_F(Wind, DensityZeroMakesOneTryWhileItHasNoFlake) {
  WindEffect* wind = make(0, 0.0f, ec::Vec3(), &wide);
  ASSERT_TRUE(wind->step(FRAME));
  EXPECT_EQ(wide.asked, 1);
  EXPECT_EQ(wind->particles.size(), 1u);
  ASSERT_TRUE(wind->step(FRAME));
  EXPECT_EQ(wide.asked, 1) << "one flake over a count of 0: no try";
}

TEST_F(Wind, TriesOfAStepAreBounded) {
  WindEffect* wind = make(2, 255.99f, ec::Vec3(), &none);
  // Makes sure the wanted count is far above the limit, so that the limit on tries is what ends
  // the loop and not a filled effect.
  ASSERT_GT(wind->max_particles, ec::WIND_ATTEMPTS_PER_STEP * 100);
  ASSERT_TRUE(wind->step(FRAME));
  EXPECT_EQ(none.asked, ec::WIND_ATTEMPTS_PER_STEP);
  EXPECT_TRUE(wind->particles.empty());
}

TEST_F(Wind, FlakesAreBornInsideTheAreaAndNearTheCamera) {
  ec_manager.center = ec::Vec3(2.0f, 0.0f, 1.0f);
  // The area's centre lies 0.5 above the camera's height. Floor and ceiling follow the effect (0.5
  // + 0.05 and 0.5 + 4) while the birth height follows the camera, so these flakes start below
  // their floor.
  WindEffect* wind = make(0, 1.0f, ec::Vec3(5.0f, 0.5f, 0.0f), area_of(3.0f));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(wind->step(FRAME));
  const auto flakes = particles_of<WindParticle>(wind);
  ASSERT_GT(flakes.size(), 10u);
  for (const WindParticle* p : flakes) {
    const float ax = p->pos.x - 5.0f, az = p->pos.z;
    EXPECT_LE(ax * ax + az * az, 9.0f + 1e-3f) << "inside the area";
    const float cx = p->pos.x - 2.0f, cz = p->pos.z - 1.0f;
    EXPECT_LE(cx * cx + cz * cz, 576.0f + 1e-2f) << "within 24 units of the camera centre";
    EXPECT_FLOAT_EQ(p->pos.y, 0.05f) << "at the camera centre's height, lifted";
    EXPECT_FLOAT_EQ(p->min_height, 0.55f);
    EXPECT_FLOAT_EQ(p->max_height, 4.5f);
  }
}

TEST_F(Wind, AnAreaBeyondTwentyFourUnitsGetsNoFlake) {
  // The nearest edge of the area is 30 - 5 = 25 units from the camera at the origin, one unit too
  // far for a birth.
  WindEffect* wind = make(1, 1.0f, ec::Vec3(30.0f, 0.0f, 0.0f), area_of(5.0f));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(wind->step(FRAME));
  EXPECT_TRUE(wind->particles.empty());
}

TEST_F(Wind, AFlakeStepLeavesTheSharedRandomSequenceAlone) {
  WindEffect* wind = make(0, 0.0f, ec::Vec3(), &wide);
  // One floating, one landing (below its floor), one rising away.
  WindParticle* flakes[3] = {flake(wind, ec::Vec3(1.0f, 1.0f, 0.0f)), flake(wind, ec::Vec3(0.0f, -1.0f, 1.0f)),
                             flake(wind, ec::Vec3(1.0f, 2.0f, 2.0f))};
  // State 1 is the rising state, set by hand here so that this branch of the step runs as well.
  flakes[2]->state = 1;
  // The same seed is played twice, first undisturbed, then with flake steps between the draws. A
  // single rand() inside a step would shift the second or third number.
  srand(77);
  const int plain[3] = {rand(), rand(), rand()};
  srand(77);
  const int first = rand();
  for (WindParticle* p : flakes) p->step(FRAME);
  const int second = rand();
  for (WindParticle* p : flakes) p->step(FRAME);
  const int third = rand();
  EXPECT_EQ(first, plain[0]);
  EXPECT_EQ(second, plain[1]);
  EXPECT_EQ(third, plain[2]);
}

TEST_F(Wind, PhaseAndBounceAreFixedPerFlakeAndSpread) {
  WindEffect* wind = make(0, 0.0f, ec::Vec3(), &wide);
  // Enough flakes for a steady share: 200 bounces are expected and 60 either way allowed, more
  // than five standard deviations, so chance hardly ever fails the test.
  constexpr int FLAKES = 600;
  int bouncing = 0;
  float least = 1.0f, most = 0.0f;
  for (int i = 0; i < FLAKES; ++i) {
    WindParticle* p = flake(wind, ec::Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_GE(p->phase, 0.0f);
    EXPECT_LT(p->phase, 0.5f);
    least = std::min(least, p->phase);
    most = std::max(most, p->phase);
    if (p->bounces) ++bouncing;
    const float phase = p->phase;
    const bool bounces = p->bounces;
    p->step(FRAME);
    EXPECT_EQ(p->phase, phase);
    EXPECT_EQ(p->bounces, bounces);
  }
  EXPECT_GT(most - least, 0.4f) << "the phases spread over their range";
  EXPECT_NEAR(bouncing, FLAKES / 3, FLAKES / 10) << "one in three bounces";
}

TEST_F(Wind, ALandingFlakeIsLiftedToItsFloorAndBraked) {
  WindEffect* wind = make(0, 0.0f, ec::Vec3(), &wide);
  // Whether a flake bounces is drawn at its birth, so many are made to meet both outcomes.
  for (int i = 0; i < 60; ++i) {
    WindParticle* p = flake(wind, ec::Vec3(0.0f, -0.95f, 0.0f), ec::Vec3(0.0f, -2.0f, 0.0f));
    // The step first blends in the local wind; the landing then divides by (0.05 + 0.95 + 1) * 8.
    ASSERT_TRUE(p->step(1));
    EXPECT_FLOAT_EQ(p->pos.y, 0.05f);
    // The divisor is 2 * 8 = 16, so a fall of 2 becomes 0.125, or 0.1875 with the bounce's factor
    // of 1.5. The one-microsecond step keeps the wind's share within the tolerance.
    EXPECT_NEAR(std::fabs(p->velocity.y), 2.0f / 16.0f * (p->bounces ? 1.5f : 1.0f), 1e-3f);
    EXPECT_EQ(p->velocity.y > 0.0f, p->bounces) << "a bounce turns the fall upwards";
  }
}

TEST_F(Wind, AFloatingFlakeSettlesAtFourTenthsAUnitASecond) {
  WindEffect* wind = make(0, 0.0f, ec::Vec3(), &wide);
  WindParticle* p = flake(wind, ec::Vec3(0.0f, 2.0f, 0.0f));
  // Half a second at 0.4 units a second takes 0.2 off the height: 2.0 becomes 1.8, still well
  // above the floor, so no landing interferes.
  ASSERT_TRUE(p->step(500000));
  EXPECT_FLOAT_EQ(p->pos.y, 1.8f);
  EXPECT_EQ(p->state, 0);
}

struct LeaveCase {
  const char* why;
  ec::Vec3 at;
  // Microseconds added to the clock after the flake's birth; 50000001 is just past 50 seconds.
  ec::Usec age;
};

class WindLeave : public Wind, public testing::WithParamInterface<LeaveCase> {};

TEST_P(WindLeave, AFlakeRisesAwayAndDiesAboveTwiceItsCeiling) {
  const LeaveCase c = GetParam();
  WindEffect* wind = make(0, 0.0f, ec::Vec3(), area_of(10.0f));
  WindParticle* p = flake(wind, c.at);
  now += c.age;
  // The shortest possible step, enough to switch the state while hardly moving the flake.
  ASSERT_TRUE(p->step(1));
  EXPECT_EQ(p->state, 1) << c.why;
  // Put just below the limit of 2 * 4 = 8. A tenth of a second adds 0.125 and settling takes 0.04,
  // giving 7.985, still alive; the next such step reaches 8.07 and ends it.
  p->pos.y = 7.9f;
  EXPECT_TRUE(p->step(100000)) << "rising 1.25 units a second";
  EXPECT_NEAR(p->pos.y, 7.9f - 0.04f + 0.125f, 1e-4f);
  EXPECT_FALSE(p->step(100000)) << "above 8";
}

INSTANTIATE_TEST_SUITE_P(Why, WindLeave,
                         testing::Values(LeaveCase{"old", ec::Vec3(1.0f, 1.0f, 0.0f), 50000001},
                                         LeaveCase{"outside the area", ec::Vec3(11.0f, 1.0f, 0.0f), 0},
                                         LeaveCase{"far from the camera", ec::Vec3(0.0f, 1.0f, 34.0f), 0}));

TEST_F(Wind, AFlakeAboveItsCeilingIsPulledDown) {
  WindEffect* wind = make(0, 0.0f, ec::Vec3(), &wide, ec::Vec3());
  WindParticle* p = flake(wind, ec::Vec3(0.0f, 5.0f, 0.0f));
  p->velocity = ec::Vec3();
  ASSERT_TRUE(p->step(1000));
  // The local wind's vertical part reaches 0.4 at most; the pull is 0.5 a second squared.
  EXPECT_NEAR(p->velocity.y, -0.0005f, 0.4f * 0.01f + 1e-5f);
}

TEST_F(Wind, GustsDriftAtMostThreeAndAHalfTimesTheirStrength) {
  WindEffect* wind = make(0, 0.0f, ec::Vec3(), &wide, ec::Vec3());
  // The cap on gusts is half the prevailing wind's strength plus 0.2, so without a prevailing wind
  // 0.2 remains, and 3.5 * 0.2 gives the 0.7 checked below.
  EXPECT_FLOAT_EQ(wind->max_adjust, 0.2f);
  // Long steps, 3000 of 0.4 seconds, cover twenty minutes of drift, so a slow creep past the cap
  // would show.
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(wind->step(400000));
    ASSERT_LE(wind->adjust.magnitude(), 0.7f + 1e-5f);
    // The overall wind is the prevailing wind plus the gust; with the former zero, the two must
    // match.
    const ec::Vec3 d = wind->overall_wind - wind->adjust;
    ASSERT_NEAR(d.magnitude(), 0.0f, 1e-6f);
  }
}

TEST_F(Wind, TheLocalWindStaysWithinItsGusts) {
  WindEffect* wind = make(0, 0.0f, ec::Vec3(0.0f, 1.0f, 0.0f), &wide, ec::Vec3());
  for (int i = 0; i < 200; ++i) {
    const ec::Vec3 at(static_cast<float>(i) * 0.37f, 1.0f + static_cast<float>(i % 7), static_cast<float>(i) * -0.21f);
    const ec::Vec3 w = wind->local_wind(at, 0.25f, now + static_cast<ec::Usec>(i) * 123457);
    // The sideways gust fades with the height difference from the effect: level with it the limit
    // is 0.2, six units above it 0.2 / 7. The vertical limit of 0.4 does not fade.
    const float a = std::fabs(at.y - 1.0f) + 1.0f;
    EXPECT_LE(std::fabs(w.x), 0.2f / a + 1e-6f);
    EXPECT_LE(std::fabs(w.y), 0.4f + 1e-6f);
    EXPECT_LE(std::fabs(w.z), 0.2f / a + 1e-6f);
  }
}

TEST_F(Wind, RecalledWindEndsOnceItsFlakesAreGone) {
  WindEffect* wind = make(0, 0.1f, ec::Vec3(), area_of(10.0f));
  // The manager's frame time is set by hand, since these steps run through the manager, which
  // moves effect and flakes together.
  ec_manager.time_diff = FRAME;
  ec_manager.advance();
  ec_manager.advance();
  ASSERT_FALSE(wind->particles.empty());
  wind->recall = true;
  ec_manager.advance();
  EXPECT_TRUE(wind->particles.empty());
  // The end takes a further round after the last flake has gone. It is read from the fixture's own
  // flag and no longer through the effect pointer.
  ec_manager.advance();
  EXPECT_TRUE(dead);
}

TEST_F(Wind, CallsConvertThePrevailingWindAndCopyTheBounds) {
  ec_polygon_bounds bounds = ec_new_polygon_bounds();
  ec_bounds_add_vertex(bounds, 0.0f, 6.0f);
  ec_bounds_add_vertex(bounds, 3.0f, 8.0f);
  ec_effect_handle* h = ec_add_wind_effect_kind0(bounds, 4.0f, 5.0f, 0.5f, 0.1f, 0.9f, 1.5f, 0.25f, 1.0f, 0.0f, 0.0f);
  // Freed before the checks on purpose: the effect must point at the handle's own copy, which
  // still holds both vertices.
  ec_free_polygon_bounds(bounds);
  ASSERT_NE(h, nullptr);
  const auto* wind = static_cast<const WindEffect*>(h->effect);
  EXPECT_EQ(wind->kind(), ec::EC_WIND);
  EXPECT_EQ(wind->wind_kind, 0);
  EXPECT_EQ(wind->desired_LOD, 10);
  EXPECT_FLOAT_EQ(wind->prevailing_wind.x, 1.0f);
  EXPECT_FLOAT_EQ(wind->prevailing_wind.y, 0.0f);
  // The call's y becomes engine -z with a further 0.25 taken off: 0 gives -0.25, and 2 in the
  // second call below gives -2.25. The position is only turned, so y 5 becomes z -5.
  EXPECT_FLOAT_EQ(wind->prevailing_wind.z, -0.25f);
  // The prevailing wind (1, 0, -0.25) has the squared length 1.0625, so the cap is about 1.031 *
  // 0.5 + 0.2 = 0.715.
  EXPECT_FLOAT_EQ(wind->max_adjust, static_cast<float>(std::sqrt(1.0625) * 0.5 + 0.2));
  EXPECT_FLOAT_EQ(wind->center.x, 4.0f);
  EXPECT_FLOAT_EQ(wind->center.y, 0.5f);
  EXPECT_FLOAT_EQ(wind->center.z, -5.0f);
  EXPECT_EQ(h->bounds.elements.size(), 2u);
  EXPECT_EQ(wind->bounds, &h->bounds);
  EXPECT_EQ(wind->obstructions, &ec_active_obstructions);
  EXPECT_EQ(wind->density_count, 36);

  // Null bounds are accepted here, so the null results in the next test come from the bad numbers
  // alone.
  ec_effect_handle* small = ec_add_wind_effect_kind1(nullptr, 0, 0, 0, 0, 0, 1.0f, 1.0f, 0.0f, 2.0f, 0.0f);
  ASSERT_NE(small, nullptr);
  EXPECT_FLOAT_EQ(small->second_position.z, -2.25f);
  EXPECT_EQ(static_cast<const WindEffect*>(small->effect)->wind_kind, 1);
}

TEST_F(Wind, BadScaleOrDensityMakesNothing) {
  // One value is bad per call, a negative scale here and a density that is not a number below, so
  // neither check can hide behind the other.
  EXPECT_EQ(ec_add_wind_effect_kind0(nullptr, 0, 0, 0, 0, 0, -1.0f, 1.0f, 1, 0, 0), nullptr);
  EXPECT_EQ(ec_add_wind_effect_kind1(nullptr, 0, 0, 0, 0, 0, 1.0f, NAN, 1, 0, 0), nullptr);
}

struct LookCase {
  int kind;
  float least_size, most_size;
  float alpha;
};

class WindLook : public Wind, public testing::WithParamInterface<LookCase> {};

TEST_P(WindLook, EachKindHasItsSizeAndAlpha) {
  const LookCase c = GetParam();
  WindEffect* wind = make(c.kind, 0.0f, ec::Vec3(), &wide);
  int shapes[3] = {};
  for (int i = 0; i < 200; ++i) {
    WindParticle* p = flake(wind, ec::Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_GE(p->size, c.least_size);
    EXPECT_LE(p->size, c.most_size);
    EXPECT_FLOAT_EQ(p->alpha, c.alpha);
    ASSERT_GE(p->shape, 0);
    ASSERT_LT(p->shape, 3);
    ++shapes[p->shape];
  }
  // With 200 flakes about 67 of each shape are expected, so more than 30 is a loose limit. The
  // spread is checked for kind 0 alone.
  if (c.kind == 0)
    for (int n : shapes) EXPECT_GT(n, 30) << "three shapes";
}

// Kind 0 has equal limits because its size is fixed; the other two draw theirs from a range.
INSTANTIATE_TEST_SUITE_P(Kinds, WindLook,
                         testing::Values(LookCase{0, 0.08f, 0.08f, 1.0f}, LookCase{1, 0.035f, 0.06f, 0.9f},
                                         LookCase{2, 0.006f, 0.01f, 0.7f}));

}  // namespace
