// Swords and staffs: the kinds' sizes by level, shedding by the blade's or the tip's speed
// (seeded rates of a still and a swinging weapon at 60 steps a second), the clamps of a tiny
// step, where the sparks start and how they drift, the size caps, the white sparks, a full
// manager, and the recall that ends the glow at once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effect_fixture.h"
#include "eye_candy/effect_staff.h"
#include "eye_candy/effect_sword.h"

namespace {

using ec::StaffEffect;
using ec::StaffParticle;
using ec::SwordEffect;
using ec::SwordParticle;

constexpr ec::Usec FRAME = 16667;  // 60 steps a second
constexpr int TEN_SECONDS = 600;

class Weapons : public ec_test::EffectKindTest {
 protected:
  void SetUp() override {
    EffectKindTest::SetUp();
    ec_manager.max_particles = 1000000;
  }
  SwordEffect* sword(int kind, uint16_t forced = 10) {
    ec_manager.last_forced_LOD = forced;
    auto* e = new SwordEffect(&ec_manager, &dead, &start, &end, kind, 10);
    ec_manager.push_back_effect(e);
    return e;
  }
  StaffEffect* staff(int type, uint16_t forced = 10) {
    ec_manager.last_forced_LOD = forced;
    auto* e = new StaffEffect(&ec_manager, &dead, &start, type, 10);
    ec_manager.push_back_effect(e);
    return e;
  }
  // Steps the effect (not its particles) n times; the tip (or the staff's point) swings to
  // and fro by `swing` units each step.
  static void run(ec::Effect* e, ec::Vec3& point, int n, float swing, ec::Usec usec = FRAME) {
    for (int i = 0; i < n; ++i) {
      point.x += (i % 2 == 0) ? swing : -swing;
      e->step(usec);
    }
  }
  template <typename Kind>
  static int count_if(const ec::Effect* e, bool (*pick)(const Kind*)) {
    int n = 0;
    for (const Kind* p : particles_of<Kind>(e)) n += pick(p) ? 1 : 0;
    return n;
  }
  static bool is_white_spark(const SwordParticle* p) { return p->texture == 5 && p->alpha == 1.0f; }
  static bool is_blade_particle(const SwordParticle* p) { return !is_white_spark(p); }

  ec::Vec3 start{0.0f, 1.0f, 0.0f};
  ec::Vec3 end{0.0f, 1.5f, 0.0f};
  bool dead = false;
};

struct SwordRateCase {
  int kind;
  int still_low, still_high;  // blade particles in ten seconds of a still blade
  int swing_low;              // and of a blade swinging 3 units a second
};

class SwordRates : public Weapons, public testing::WithParamInterface<SwordRateCase> {};

TEST_P(SwordRates, ShedByTheBladesSpeed) {
  const SwordRateCase c = GetParam();
  SwordEffect* still = sword(c.kind);
  run(still, end, TEN_SECONDS, 0.0f);
  const int resting = count_if<SwordParticle>(still, is_blade_particle);
  EXPECT_GE(resting, c.still_low);
  EXPECT_LE(resting, c.still_high);
  SwordEffect* swinging = sword(c.kind);
  run(swinging, end, TEN_SECONDS, 0.05f);
  EXPECT_GE(count_if<SwordParticle>(swinging, is_blade_particle), c.swing_low);
}

// Still: kinds 0 to 6 pass with probability at most 0.33^14.5 a step, 7 to 9 keep about ten a
// second (0.5^2.9 a pass). Swinging, every kind pours out.
INSTANTIATE_TEST_SUITE_P(Kinds, SwordRates,
                         testing::Values(SwordRateCase{0, 0, 1, 400}, SwordRateCase{1, 0, 1, 400},
                                         SwordRateCase{2, 0, 1, 400}, SwordRateCase{6, 0, 1, 400},
                                         SwordRateCase{7, 65, 130, 3000}, SwordRateCase{8, 65, 130, 3000},
                                         SwordRateCase{9, 65, 130, 3000}),
                         [](const testing::TestParamInfo<SwordRateCase>& i) { return std::to_string(i.param.kind); });

TEST_F(Weapons, AMicrosecondStepClampsTheBladesSpeedAndShedsNothing) {
  // A unit moved in a microsecond is a speed of a million; clamped, the step's weight stays
  // tiny, and a zero step (no speed at all) makes nothing either.
  for (int kind : {1, 8}) {
    SwordEffect* e = sword(kind);
    run(e, end, 1000, 1.0f, 1);
    run(e, end, 10, 1.0f, 0);
    EXPECT_TRUE(e->particles.empty()) << kind;
  }
}

TEST_F(Weapons, SparksStartMostlyNearTheTipAndDriftTowardsIt) {
  SwordEffect* e = sword(7);
  run(e, end, 300, 0.05f);
  int near_tip = 0, total = 0;
  for (const SwordParticle* p : particles_of<SwordParticle>(e)) {
    if (is_white_spark(p)) continue;
    ++total;
    // The blade runs up y; the swing only moves the tip sideways by 0.05.
    if (p->pos.y > 1.375f) ++near_tip;
    EXPECT_GT(p->velocity.y * p->size, 0.05f - 0.0051f) << "along the blade towards the tip";
    EXPECT_LT(p->velocity.y * p->size, 0.1125f + 0.0051f);
  }
  ASSERT_GT(total, 100);
  // t = U^2 below a quarter for half of them.
  EXPECT_GT(near_tip, total * 45 / 100);
}

TEST_F(Weapons, CoincidentBladePointsKeepOnlyTheRandomVelocity) {
  end = start;
  SwordEffect* e = sword(7);
  for (int i = 0; i < 200; ++i) {
    const float shift = (i % 2 == 0) ? 0.05f : -0.05f;
    start.x += shift;
    end.x += shift;
    e->step(FRAME);
  }
  const auto made = particles_of<SwordParticle>(e);
  ASSERT_GT(made.size(), 20u);
  for (const SwordParticle* p : made) EXPECT_LE((p->velocity * p->size).magnitude(), 0.005f + 1e-6f);
}

TEST_F(Weapons, OneSparkInTwentyIsWhiteAndTheRestStayWithinTheirCap) {
  SwordEffect* e = sword(1);
  // Level 10: kind 1's size base is 40 / 27 x 2.
  EXPECT_NEAR(e->size_base, 2.962963f, 1e-5f);
  run(e, end, 3 * TEN_SECONDS, 0.05f);
  const int sparks = count_if<SwordParticle>(e, is_white_spark);
  const int blade = count_if<SwordParticle>(e, is_blade_particle);
  ASSERT_GT(blade, 1200);
  EXPECT_NEAR(static_cast<double>(sparks) / blade, 0.05, 0.0125);
  int capped = 0;
  for (const SwordParticle* p : particles_of<SwordParticle>(e)) {
    EXPECT_LE(p->size, 1.0f);
    capped += p->size == 1.0f ? 1 : 0;
    if (is_white_spark(p)) {
      EXPECT_EQ(p->color[0], 1.0f);
      EXPECT_EQ(p->color[1], 1.0f);
      EXPECT_EQ(p->color[2], 1.0f);
    }
  }
  EXPECT_GT(capped, blade / 2) << "a size factor of 2.7 to 3 reaches the cap of 1 mostly";
  // Kind 2's size base at level 1 is 40 / 18 x 0.75.
  EXPECT_NEAR(sword(2, 1)->size_base, 1.6666666f, 1e-5f);
}

TEST_F(Weapons, ARecalledSwordStopsAtOnceAndEndsAtItsNextStep) {
  SwordEffect* e = sword(9);
  run(e, end, 60, 0.05f);
  ASSERT_FALSE(e->particles.empty());
  e->recall = true;
  const size_t before = e->particles.size();
  EXPECT_TRUE(e->step(FRAME)) << "its particles go first";
  EXPECT_EQ(e->particles.size(), before) << "nothing new once recalled";
  ec_manager.time_diff = FRAME;
  ec_manager.advance();
  EXPECT_TRUE(e->particles.empty());
  EXPECT_FALSE(dead);
  ec_manager.advance();
  EXPECT_TRUE(dead);
}

TEST_F(Weapons, AStillStaffShedsAlmostNothingAndAFastOneTwoMotesInThreeSteps) {
  StaffEffect* still = staff(0);
  run(still, start, TEN_SECONDS, 0.0f);
  EXPECT_LE(still->particles.size(), 1u);
  StaffEffect* fast = staff(1);
  run(fast, start, TEN_SECONDS, 0.05f);
  const int motes = count_if<StaffParticle>(fast, [](const StaffParticle* p) { return p->texture == 5; });
  // 0.397 a pass: 0.66 motes a step, 395 in 600.
  EXPECT_GT(motes, 330);
  EXPECT_LT(motes, 460);
  for (const StaffParticle* p : particles_of<StaffParticle>(fast)) {
    if (p->texture != 5) continue;
    EXPECT_GE(p->color[0], 0.0f);
    EXPECT_LE(p->color[0], 0.125f);
    EXPECT_GE(p->color[2], 0.875f);
    EXPECT_LE(p->color[2], 1.0f);
    EXPECT_LE(p->velocity.y, 0.0f) << "motes sink";
  }
}

TEST_F(Weapons, StaffMotesAreNeverLargerThanOne) {
  StaffEffect* e = staff(1, 1);  // level 1: a base size of 2.78
  EXPECT_NEAR(e->particle_size, 40.0f / 18.0f * 1.25f, 1e-5f);
  run(e, start, TEN_SECONDS, 0.05f);
  ASSERT_GT(e->particles.size(), 100u);
  for (const StaffParticle* p : particles_of<StaffParticle>(e)) EXPECT_LE(p->size, 1.0f);
}

TEST_F(Weapons, ARefusedMoteEndsTheStepsShedding) {
  StaffEffect* e = staff(0);
  // Room for one: a step of half a second at full speed would shed dozens.
  ec_manager.max_particles = static_cast<int>(ec_manager.particle_count()) + 1;
  start.x += 1.0f;
  EXPECT_TRUE(e->step(500000));
  EXPECT_EQ(e->particles.size(), 1u);
  start.x -= 1.0f;
  EXPECT_TRUE(e->step(500000)) << "a full manager ends the step, not the effect";
  EXPECT_EQ(e->particles.size(), 1u);
}

TEST_F(Weapons, ARefusedSparkDoesNotEndTheShedding) {
  // A seed whose first pass sheds a mote and a spark: with room for both, the next mote is
  // refused and ends the step; with room for the mote only, the refused spark must not end
  // it, so the step draws just as many numbers and refuses that next mote too.
  auto shed = [this](unsigned seed, int room, int* spark_made) {
    srand(seed);
    StaffEffect* e = staff(0);
    ec_manager.max_particles = static_cast<int>(ec_manager.particle_count()) + room;
    start.x += 1.0f;
    e->step(500000);
    *spark_made = count_if<StaffParticle>(e, [](const StaffParticle* p) { return p->texture == 0; });
    return rand();
  };
  bool tried = false;
  for (unsigned seed = 1; seed < 400 && !tried; ++seed) {
    int spark = 0;
    const int next_with_room = shed(seed, 2, &spark);
    if (spark != 1) continue;
    tried = true;
    int refused_spark = 0;
    EXPECT_EQ(shed(seed, 1, &refused_spark), next_with_room) << seed;
    EXPECT_EQ(refused_spark, 0);
  }
  EXPECT_TRUE(tried) << "a seed whose first pass sheds a spark";
}

TEST_F(Weapons, ARecalledStaffEndsOnceItsMotesAreGone) {
  StaffEffect* e = staff(1);
  EXPECT_TRUE(e->step(FRAME)) << "a staff without motes goes on";
  run(e, start, 60, 0.05f);
  ASSERT_FALSE(e->particles.empty());
  e->recall = true;
  ec_manager.time_diff = FRAME;
  ec_manager.advance();
  EXPECT_TRUE(e->particles.empty());
  ec_manager.advance();
  EXPECT_TRUE(dead);
}

}  // namespace
