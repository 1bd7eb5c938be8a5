// Summons: the sizes, alphas, gravity and spark interval a kind takes at a level, the level
// changes, the cloud made at once and the sparks owed by a step, the cloud's hold and fade,
// every kind's pattern on the ground in its colour, a full manager, and the creation calls.
// Bags: the burst's count and size by level, a full manager, and the hold of 220 ms.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_fixture.h"
#include "eye_candy/effect_bag.h"
#include "eye_candy/effect_summon.h"

namespace {

using ec::BagEffect;
using ec::BagParticle;
using ec::InnerSummonParticle;
using ec::OuterSummonParticle;
using ec::SummonEffect;

// The effects are given the addresses of position and dead, not copies, so both members have to
// live as long as any effect made from them is stepped.
class Summon : public ec_test::EffectKindTest {
 protected:
  // The level is forced before the constructor runs, because the constructor already builds the
  // cloud from it. The lower of forced and desired wins: 10 forced with 6 desired gives 6, and 7
  // forced with 10 desired gives 7.
  SummonEffect* make(int type, uint16_t forced, uint16_t desired = 10) {
    ec_manager.last_forced_LOD = forced;
    auto* effect = new SummonEffect(&ec_manager, &dead, &position, type, desired);
    ec_manager.push_back_effect(effect);
    return effect;
  }
  ec::Vec3 position{1.0f, 0.5f, -3.0f};
  bool dead = false;
};

// Several expected values follow from the level: emit_interval is 3000 / level in whole
// microseconds, the cloud has 5 particles per level, and inner_alpha is 1.6 / (level + 3). At
// level 7 that gives 428, 35 and 0.16. mass and outer_radius depend on the kind and stay the same
// across kind 0's rows.
struct LevelCase {
  int type;
  uint16_t forced, desired;
  uint16_t level;
  float inner_alpha, inner_size, mass, outer_size, outer_radius;
  uint32_t emit_interval;
  size_t cloud;
};

class SummonLevels : public Summon, public testing::WithParamInterface<LevelCase> {};

TEST_P(SummonLevels, TakeTheirSizesAndCloudFromTheLevel) {
  const LevelCase c = GetParam();
  SummonEffect* e = make(c.type, c.forced, c.desired);
  EXPECT_EQ(e->LOD, c.level);
  EXPECT_FLOAT_EQ(e->inner_alpha, c.inner_alpha);
  EXPECT_FLOAT_EQ(e->inner_size, c.inner_size);
  EXPECT_FLOAT_EQ(e->inner_mover->mass, c.mass);
  EXPECT_FLOAT_EQ(e->outer_size, c.outer_size);
  EXPECT_FLOAT_EQ(e->outer_radius, c.outer_radius);
  EXPECT_EQ(e->emit_interval, c.emit_interval);
  const auto cloud = particles_of<InnerSummonParticle>(e);
  EXPECT_EQ(cloud.size(), c.cloud);
  EXPECT_EQ(particles_of<OuterSummonParticle>(e).size(), 0u) << "the sparks come with the steps";
  // Sizes spread from 0.2 to 1.2 times inner_size. The factor 0.9999 allows for float rounding at
  // the lower end, where the bound itself is a permitted size.
  for (const InnerSummonParticle* p : cloud) {
    EXPECT_FLOAT_EQ(p->alpha, c.inner_alpha);
    EXPECT_GE(p->size, 0.2f * c.inner_size * 0.9999f);
    EXPECT_LT(p->size, 1.2f * c.inner_size);
  }
}

// For kind 0 the inner size is 113.1 / (level + 3) and the outer size a seventeenth of that: level
// 10 gives 8.7 and 0.5117647, level 1 gives 28.275 and 1.6632353. Kind 12 at level 10 differs in
// sizes, mass and radius, but has the same alpha, interval and cloud.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SummonLevels,
    testing::Values(LevelCase{0, 10, 10, 10, 0.12307692f, 8.7f, 5.655e9f, 0.5117647f, 0.6652941f, 300, 50},
                    LevelCase{0, 1, 10, 1, 0.4f, 28.275f, 5.655e9f, 1.6632353f, 0.6652941f, 3000, 5},
                    LevelCase{12, 10, 10, 10, 1.6f / 13, 13.2f, 6.864e9f, 1.1f, 1.43f, 300, 50},
                    LevelCase{0, 10, 6, 6, 1.6f / 9, 113.1f / 9, 5.655e9f, 113.1f / 9 / 17, 0.6652941f, 500, 30},
                    LevelCase{0, 7, 10, 7, 0.16f, 11.31f, 5.655e9f, 11.31f / 17, 0.6652941f, 428, 35}));

struct DetailCase {
  uint16_t forced, desired;
  float asked;
  uint16_t level;
};

class SummonDetail : public Summon, public testing::WithParamInterface<DetailCase> {};

// The asked level is rounded to the nearest whole one and held between 1 and the desired level:
// 7.5 becomes 8, 9.0 with 6 desired stays 6, and 0.0 becomes 1. NAN leaves the level at 10. The
// interval has to follow the new level, so 8 gives 375.
TEST_P(SummonDetail, FollowsTheLevelByWholeStepsUpToTheDesiredOne) {
  const DetailCase c = GetParam();
  SummonEffect* e = make(3, c.forced, c.desired);
  e->set_detail_level(c.asked);
  EXPECT_EQ(e->LOD, c.level);
  EXPECT_EQ(e->emit_interval, 3000u / c.level);
}

INSTANTIATE_TEST_SUITE_P(Steps, SummonDetail,
                         testing::Values(DetailCase{6, 10, 6.4f, 6}, DetailCase{10, 10, 7.5f, 8},
                                         DetailCase{6, 6, 9.0f, 6}, DetailCase{10, 10, 0.0f, 1},
                                         DetailCase{10, 10, NAN, 10}));

// At level 10 a spark costs 300 microseconds of emit_time, and sparks are made while it is above
// zero. 16000 pays for 53 sparks and leaves 100, which buys a 54th and leaves -200. The next 400
// brings it to 200, one more spark, and -100.
TEST_F(Summon, AStepEmitsTheSparksOwedAndCarriesTheRest) {
  SummonEffect* e = make(0, 10);
  ASSERT_TRUE(e->step(16000));
  EXPECT_EQ(particles_of<OuterSummonParticle>(e).size(), 54u);
  EXPECT_EQ(e->emit_time, -200);
  ASSERT_TRUE(e->step(400));
  EXPECT_EQ(particles_of<OuterSummonParticle>(e).size(), 55u) << "the 200 owed first";
  EXPECT_EQ(e->emit_time, -100);

  // Past its first second the effect emits nothing, whatever is owed.
  now += 1000000;
  // The cloud still keeps the effect alive here, so the step returns true although a full second
  // of sparks is withheld.
  ASSERT_TRUE(e->step(1000000));
  EXPECT_EQ(particles_of<OuterSummonParticle>(e).size(), 55u);
}

// The centre starts 0.2 above the position. The clock moves two seconds but the step is told one,
// and the rise is 0.1, not 0.2: it follows the step's length and not the age.
TEST_F(Summon, TheCentreRisesATenthOfAUnitASecond) {
  SummonEffect* e = make(5, 10);
  EXPECT_FLOAT_EQ(e->center.y, 0.7f);
  now += 2000000;
  e->step(1000000);
  EXPECT_FLOAT_EQ(e->center.y, 0.8f);
}

// The hold is measured by age on the clock, while the fade uses the length passed to step. Both
// are therefore moved together up to the boundary; the last two calls pass a length alone.
TEST_F(Summon, TheCloudHoldsItsAlphaForItsFirstSecondsThenFades) {
  SummonEffect* e = make(0, 10);
  InnerSummonParticle* p = particles_of<InnerSummonParticle>(e).front();
  const float start = p->alpha;
  for (const ec::Usec step : {700000u, 500000u}) {
    now += step;
    ASSERT_TRUE(p->step(step));
    EXPECT_EQ(p->state, 0) << "1.2 s is the last moment of the hold";
    EXPECT_FLOAT_EQ(p->alpha, start);
  }
  now += 1;
  ASSERT_TRUE(p->step(1));
  EXPECT_EQ(p->state, 1);
  EXPECT_FLOAT_EQ(p->alpha, start) << "the fade starts at the next step";
  now += 500000;
  ASSERT_TRUE(p->step(500000));
  EXPECT_FLOAT_EQ(p->alpha, start / 2);
  // 1.6 / 13 halves below 0.015 in its fourth half second.
  EXPECT_TRUE(p->step(1000000));
  // 0.123 / 8 is about 0.01538, just above the limit, so the step before this one survives.
  // Another half second gives about 0.0077, and the particle ends in the same step that takes it
  // below.
  EXPECT_FALSE(p->step(500000));
}

// A step of 300 at level 10 makes exactly one spark. Unlike the cloud, a spark is tested before it
// fades: the step that brings it to 1/64 still returns true, and the following one ends it,
// however short.
TEST_F(Summon, SparksHalveEveryTenthOfASecondAndDieBelowThreeHundredths) {
  SummonEffect* e = make(0, 10);
  e->step(300);
  OuterSummonParticle* p = particles_of<OuterSummonParticle>(e).front();
  EXPECT_FLOAT_EQ(p->alpha, 1.0f);
  EXPECT_FLOAT_EQ(p->velocity.y, 0.05f / p->size);
  ASSERT_TRUE(p->step(100000));
  EXPECT_FLOAT_EQ(p->alpha, 0.5f);
  ASSERT_TRUE(p->step(500000));
  EXPECT_FALSE(p->step(1)) << "1/64 is below 0.03";
}

TEST_F(Summon, EveryKindDrawsItsPatternOnTheGroundInItsColour) {
  struct Colour {
    int type;
    float r, g, b;
  };
  // A few rows of the kind table, the rest must at least be lit.
  const Colour colours[] = {{0, 0.7f, 0.3f, 0.7f}, {12, 0.3f, 1.0f, 0.3f}, {27, 0.95f, 0.5f, 0.3f},
                            {35, 1.0f, 0.5f, 0.5f}};
  for (int type = 0; type < ec::SUMMON_KINDS; ++type) {
    SCOPED_TRACE(type);
    SummonEffect* e = make(type, 10);
    EXPECT_FALSE(e->outer_spawner.ifs_elements.empty());
    // 30000 / 300 is exactly 100 sparks, with nothing left over.
    e->step(30000);
    const auto sparks = particles_of<OuterSummonParticle>(e);
    ASSERT_EQ(sparks.size(), 100u);
    float spread = 0.0f;
    for (const OuterSummonParticle* p : sparks) {
      EXPECT_FLOAT_EQ(p->pos.y, 0.55f) << "every pattern lies in the ground plane";
      spread = std::max(spread, std::hypot(p->pos.x - position.x, p->pos.z - position.z));
    }
    EXPECT_GT(spread, 0.01f);
    for (const Colour& c : colours)
      if (c.type == type) {
        EXPECT_FLOAT_EQ(e->outer_color[0], c.r);
        EXPECT_FLOAT_EQ(e->outer_color[1], c.g);
        EXPECT_FLOAT_EQ(e->outer_color[2], c.b);
      }
    EXPECT_GT(e->outer_color[0] + e->outer_color[1] + e->outer_color[2], 1.0f);
    e->recall = true;
  }
}

// The first argument of set_thresholds caps the particles. With room for 30, the cloud of 50 is
// cut short, yet those 30 keep the effect alive. Clearing emit_time on a refusal stops the
// withheld sparks from coming out in one burst when there is room again.
TEST_F(Summon, AFullManagerLeavesNoCloudAndDropsWhatIsOwed) {
  ec_manager.set_thresholds(0, 1.0f, 100.0f);
  SummonEffect* empty = make(0, 10);
  EXPECT_TRUE(empty->particles.empty());
  EXPECT_FALSE(empty->step(16000)) << "no particle: the first step ends it";

  ec_test::restore_manager_defaults(ec_manager);
  ec_manager.set_thresholds(30, 1.0f, 100.0f);
  SummonEffect* e = make(0, 10);
  EXPECT_EQ(e->particles.size(), 30u) << "the cloud stops at the first refusal";
  EXPECT_TRUE(e->step(16000));
  EXPECT_EQ(e->emit_time, 0) << "nothing is owed past a refusal";
}

// Map coordinates (x, y, height) become engine coordinates (x, height, -y), so (2, 3, 0.5) is
// stored as (2, 0.5, -3). Kinds run from 0 to 35, and both neighbours of that range are refused.
TEST_F(Summon, CreationCallsTestTheirRangeLevelAndType) {
  camera_x = camera_y = 0.0f;
  EXPECT_EQ(ec_add_summon_effect_kind0(10, 25.0f, 0.0f, 0.0f), nullptr) << "kind 0 reaches 20 units";
  ec_effect_handle* far = ec_add_summon_effect_kind1(10, 25.0f, 0.0f, 0.0f);
  ASSERT_NE(far, nullptr) << "the other kinds any distance";
  EXPECT_EQ(static_cast<SummonEffect*>(far->effect)->summon_type, 1);
  ec_effect_handle* h = ec_add_summon_effect(35, 2.0f, 3.0f, 0.5f, 6);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(static_cast<SummonEffect*>(h->effect)->summon_type, 35);
  EXPECT_EQ(h->effect->LOD, 6);
  EXPECT_FLOAT_EQ(h->position.x, 2.0f);
  EXPECT_FLOAT_EQ(h->position.y, 0.5f);
  EXPECT_FLOAT_EQ(h->position.z, -3.0f);
  EXPECT_EQ(ec_add_summon_effect(36, 2.0f, 3.0f, 0.5f, 10), nullptr);
  EXPECT_EQ(ec_add_summon_effect(-1, 2.0f, 3.0f, 0.5f, 10), nullptr);
  EXPECT_EQ(ec_add_summon_effect(4, 2.0f, 3.0f, 0.5f, 0), nullptr) << "level 0 would divide by zero";
}

// Landing and leaving bags share one position, read through its address at each step, so moving it
// after make moves the effects' centres.
class Bag : public ec_test::EffectKindTest {
 protected:
  BagEffect* make(bool vanish, uint16_t forced) {
    ec_manager.last_forced_LOD = forced;
    auto* effect = new BagEffect(&ec_manager, &dead, &position, vanish, 10);
    ec_manager.push_back_effect(effect);
    return effect;
  }
  ec::Vec3 position{1.0f, 0.5f, -3.0f};
  bool dead = false;
};

// The count is 30 per level for a landing bag and twice that for a leaving one; level 1 makes up
// for fewer sparkles with a larger size.
struct BagCase {
  bool vanish;
  uint16_t level;
  size_t count;
  float size;
};

class BagBursts : public Bag, public testing::WithParamInterface<BagCase> {};

TEST_P(BagBursts, MakeTheirWholeBurstAtOnce) {
  const BagCase c = GetParam();
  BagEffect* e = make(c.vanish, c.level);
  const auto sparkles = particles_of<BagParticle>(e);
  ASSERT_EQ(sparkles.size(), c.count);
  EXPECT_EQ(e->step(1000), c.count > 0) << "an empty burst ends at its first step";
  const float radius = c.vanish ? 0.16f : 0.14f;
  const ec::Vec3 centre(1.0f, c.vanish ? 0.5f : 0.7f, -3.0f);
  for (const BagParticle* p : sparkles) {
    EXPECT_FLOAT_EQ(p->size, c.size);
    EXPECT_NEAR((p->pos - centre).magnitude(), radius, 1e-5f);
    EXPECT_FLOAT_EQ(p->alpha, 0.75f);
    EXPECT_GE(p->color[0], 0.7f);
    EXPECT_LT(p->color[2], 0.6f);
  }
}

// In the row for level 0 the size is never compared, since there are no sparkles to loop over.
INSTANTIATE_TEST_SUITE_P(Levels, BagBursts,
                         testing::Values(BagCase{false, 10, 300, 2.0f}, BagCase{true, 10, 600, 2.0f},
                                         BagCase{false, 1, 30, 3.0f}, BagCase{true, 1, 60, 3.0f},
                                         BagCase{false, 0, 0, 0.0f}));

TEST_F(Bag, AFullManagerCutsTheBurstShort) {
  ec_manager.set_thresholds(100, 1.0f, 100.0f);
  EXPECT_EQ(make(true, 10)->particles.size(), 100u);
}

// A five second step at an age of exactly 220 ms changes nothing, so the hold goes by the clock.
// After it the alpha halves every third of a second: 0.75 becomes 0.375, and nine more halvings
// leave about 0.0007.
TEST_F(Bag, SparklesHoldTheirAlphaForTheFirst220MsThenFade) {
  BagEffect* e = make(false, 10);
  BagParticle* p = particles_of<BagParticle>(e).front();
  now += 220000;
  ASSERT_TRUE(p->step(5000000));
  EXPECT_FLOAT_EQ(p->alpha, 0.75f);
  now += 1;
  ASSERT_TRUE(p->step(1000000 / 3));
  EXPECT_NEAR(p->alpha, 0.375f, 1e-5f);
  EXPECT_FALSE(p->step(3000000)) << "below 0.01";
}

// Both centres move half a unit per second of step: 0.7 falls to 0.2 and 0.5 rises to 1.0.
TEST_F(Bag, TheCentreDriftsDownForALandingBagAndUpForALeavingOne) {
  BagEffect* landing = make(false, 10);
  BagEffect* leaving = make(true, 10);
  position.x = 2.0f;
  landing->step(1000000);
  leaving->step(1000000);
  EXPECT_FLOAT_EQ(landing->center.y, 0.2f);
  EXPECT_FLOAT_EQ(leaving->center.y, 1.0f);
  EXPECT_FLOAT_EQ(landing->center.x, 2.0f) << "follows the bag sideways";
  EXPECT_EQ(landing->expiry_time(), landing->born + 2000000);
}

}  // namespace
