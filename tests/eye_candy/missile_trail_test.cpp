// Missile trails: the creation call by effect word, index and shot kind; the trail filled by
// the distance flown with the shot kind's spacing (and type 0's sparks); tiny moves adding up;
// the least alpha and size of new particles, the tint; and a recall ending the effect one step
// after its particles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effect_fixture.h"
#include "eye_candy/effect_missile.h"
#include "support/test_support.h"
#include "world/missiles.h"

namespace {

using ec::MissileEffect;
using ec::MissileParticle;
using orvane_test::LogWatch;

constexpr ec::Usec FRAME_USEC = 16667;
constexpr int TEST_TYPE = 5;  // a missile type the tests define

class Trails : public ec_test::EffectKindTest {
 protected:
  void SetUp() override {
    EffectKindTest::SetUp();
    ec_manager.max_particles = 1000000;
  }
  void TearDown() override {
    reset_missiles();
    use_eye_candy = 1;  // the creation call tests switch it off
    missile_types[TEST_TYPE] = missile_type{};
    EffectKindTest::TearDown();
  }
  MissileEffect* trail(int type, int shot_kind, uint16_t forced = 10) {
    ec_manager.last_forced_LOD = forced;
    auto* e = new MissileEffect(&ec_manager, &dead, &position, type, 10, shot_kind);
    ec_manager.push_back_effect(e);
    return e;
  }

  ec::Vec3 position{2.0f, 1.0f, -2.0f};
  bool dead = false;
};

struct FillCase {
  int type, shot_kind;
  int trail;                   // trail particles for 3 units
  int sparks_low, sparks_high;  // sparks (type 0): about a quarter of the passes
};

class TrailFill : public Trails, public testing::WithParamInterface<FillCase> {};

TEST_P(TrailFill, FillsTheStretchFlownByTheShotKindsSpacing) {
  const FillCase c = GetParam();
  MissileEffect* e = trail(c.type, c.shot_kind);
  ASSERT_EQ(e->particles.size(), 1u) << "one particle at the start";
  position.x += 3.0f;
  EXPECT_TRUE(e->step(FRAME_USEC));
  // The first particle came with the trail; the spacing adds up in float, so a pass more or
  // less.
  const int made = static_cast<int>(e->particles.size()) - 1;
  if (c.sparks_low == 0) {
    EXPECT_NEAR(made, c.trail, 1);
  } else {
    EXPECT_GE(made - c.trail, c.sparks_low - 1) << "sparks a quarter of the passes";
    EXPECT_LE(made - c.trail, c.sparks_high + 1);
  }
  EXPECT_EQ(e->old_pos.x, position.x);
}

INSTANTIATE_TEST_SUITE_P(ShotKinds, TrailFill,
                         testing::Values(FillCase{1, 0, 20, 0, 0}, FillCase{1, 1, 40, 0, 0},
                                         FillCase{2, 2, 60, 0, 0}, FillCase{3, 1, 40, 0, 0},
                                         FillCase{0, 0, 20, 1, 12}, FillCase{0, 2, 60, 7, 26}),
                         [](const testing::TestParamInfo<FillCase>& i) {
                           return "Type" + std::to_string(i.param.type) + "Shot" + std::to_string(i.param.shot_kind);
                         });

TEST_F(Trails, MovesShorterThanATenThousandthAddUp) {
  MissileEffect* e = trail(2, 1);
  const ec::Vec3 first = position;
  position.x += 0.00006f;
  e->step(FRAME_USEC);
  EXPECT_EQ(e->particles.size(), 1u);
  EXPECT_EQ(e->old_pos.x, first.x) << "the short move is kept";
  position.x += 0.00006f;
  e->step(FRAME_USEC);
  EXPECT_EQ(e->particles.size(), 2u) << "together they pass the least move";
  EXPECT_EQ(e->old_pos.x, position.x);
}

TEST_F(Trails, NewParticlesAreNeverFainterThanAQuarterNorSmallerThanOne) {
  // Level 1: the base alpha of a miss is 4 x 0.5 / 13 and the base size 2.78.
  MissileEffect* e = trail(1, 0, 1);
  EXPECT_NEAR(e->particle_alpha, 2.0f / 13.0f, 1e-6f);
  EXPECT_NEAR(e->particle_size, 40.0f / 18.0f * 1.25f, 1e-5f);
  position.z += 6.0f;
  e->step(FRAME_USEC);
  ASSERT_GT(e->particles.size(), 30u);
  for (const MissileParticle* p : particles_of<MissileParticle>(e)) {
    EXPECT_GE(p->alpha, 0.25f);
    EXPECT_GE(p->size, 1.0f);
    // Red with a tint of at most an eighth a channel.
    EXPECT_GE(p->color[0], 0.875f);
    EXPECT_LE(p->color[0], 1.0f);
    EXPECT_GE(p->color[1], 0.0f);
    EXPECT_LE(p->color[1], 0.25f);
  }
}

TEST_F(Trails, ARecallEndsTheEffectOneStepAfterItsParticles) {
  MissileEffect* e = trail(0, 2);
  position.x += 1.0f;
  e->step(FRAME_USEC);
  e->recall = true;
  ec_manager.time_diff = FRAME_USEC;
  ec_manager.advance();
  EXPECT_TRUE(e->particles.empty());
  EXPECT_FALSE(dead);
  ec_manager.advance();
  EXPECT_TRUE(dead);
}

TEST_F(Trails, TheCreationCallFollowsTheMissileTypesEffectWord) {
  struct Case {
    missile_effect word;
    int type;  // -1: no trail
  } cases[] = {{MISSILE_EFFECT_MAGIC, 0}, {MISSILE_EFFECT_FIRE, 1}, {MISSILE_EFFECT_ICE, 2},
               {MISSILE_EFFECT_EXPLOSIVE, 3}, {MISSILE_EFFECT_NONE, -1}};
  const float start[3] = {4.0f, 5.0f, 1.0f};
  const float target[3] = {4.0f, 15.0f, 1.0f};
  use_eye_candy = 0;  // the missile's own call stays out of the way
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    reset_missiles();
    missile_types[TEST_TYPE] = missile_type{"", 0.5f, 1.0f, 10.0f, c.word};
    ASSERT_EQ(add_missile(TEST_TYPE, start, target, 1), 0);
    ec_effect_handle* h = ec_add_missile_effect(0, 10, 1);
    if (c.type < 0) {
      EXPECT_EQ(h, nullptr);
      continue;
    }
    ASSERT_NE(h, nullptr);
    const auto* e = dynamic_cast<const MissileEffect*>(h->effect);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, c.type);
    EXPECT_EQ(h->missile, 0);
    EXPECT_EQ(h->position.x, 4.0f);
    EXPECT_EQ(h->position.y, 1.0f);
    EXPECT_EQ(h->position.z, -5.0f);
    EXPECT_EQ(ec_missile_effect_shot_kind(0), 1);
  }
}

TEST_F(Trails, AMissileOutsideTheTableOrAShotOfNoKindMakesNoTrail) {
  const float start[3] = {4.0f, 5.0f, 1.0f};
  const float target[3] = {4.0f, 15.0f, 1.0f};
  use_eye_candy = 0;
  reset_missiles();
  missile_types[TEST_TYPE] = missile_type{"", 0.5f, 1.0f, 10.0f, MISSILE_EFFECT_FIRE};
  ASSERT_EQ(add_missile(TEST_TYPE, start, target, 1), 0);
  const size_t handles = references.size();
  EXPECT_EQ(ec_add_missile_effect(1, 10, 1), nullptr);
  EXPECT_EQ(ec_add_missile_effect(-1, 10, 1), nullptr);
  // -1 would divide the spacing by zero, -2 and below would never end the trail's loop.
  for (int shot : {-1, -2, -7, 3}) {
    LogWatch log;
    EXPECT_EQ(ec_add_missile_effect(0, 10, shot), nullptr) << shot;
    EXPECT_TRUE(log.has("no miss, hit or critical hit")) << shot;
  }
  EXPECT_EQ(references.size(), handles);
}

}  // namespace
