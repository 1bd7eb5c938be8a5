// Mine bursts: the counts of every kind at levels 10, 1 and 0, the mine type's kind, the
// explosion's fire and smoke (the smoke unseen for a quarter second, the fire gone by two and
// a half), the puffs that differ only in green, the floors and ceilings particles die at, the
// sparkles' orbits and where they settle (above the mine's own ground, also on a hill), the
// centre's climb, and the creation calls; then the special-effect codes of harvesting and
// mines reaching their effects through the server message's handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "actors/skeletons.h"
#include "effect_fixture.h"
#include "eye_candy/effect_harvesting.h"
#include "eye_candy/effect_mine.h"
#include "gfx/video_options.h"
#include "support/test_support.h"
#include "world/special_effects.h"

namespace {

using ec::MineEffect;
using ec::MineParticle;
using ec::MineParticleFire;
using ec::MineParticleSmoke;

class Mine : public ec_test::EffectKindTest {
 protected:
  MineEffect* make(uint32_t kind, uint16_t level) {
    // The forced level has to be set before the effect is made, because the number of particles
    // depends on it. The 10 passed to the constructor is only the level wished for.
    ec_manager.last_forced_LOD = level;
    auto* effect = new MineEffect(&ec_manager, &dead, &position, kind, 10);
    ec_manager.push_back_effect(effect);
    return effect;
  }
  // The effect is given the addresses of these two, so a test that changes the position moves the
  // ground under a running burst.
  ec::Vec3 position{1.0f, 0.0f, -3.0f};
  bool dead = false;
};

// One row is a kind at a forced level with the particles expected right after creation, before any
// step.
struct CountCase {
  uint32_t kind;
  uint16_t level;
  size_t fire;
  size_t smoke;
  size_t others;  // particles of kinds 3 to 9
};

class MineCounts : public Mine, public testing::WithParamInterface<CountCase> {};

TEST_P(MineCounts, EachKindMakesItsCount) {
  const CountCase c = GetParam();
  MineEffect* e = make(c.kind, c.level);
  EXPECT_EQ(particles_of<MineParticleFire>(e).size(), c.fire);
  EXPECT_EQ(particles_of<MineParticleSmoke>(e).size(), c.smoke);
  EXPECT_EQ(particles_of<MineParticle>(e).size(), c.others);
  // A burst with particles must go on after one millisecond, while level 0 and the unknown kind 10
  // must end at once.
  EXPECT_EQ(e->step(1000), c.fire + c.smoke + c.others > 0) << "an empty burst ends at its first step";
}

// Explosions scale with the level, 750 fire particles at level 10 and 75 at level 1. Their smoke
// is 0.32 of the fire: 240 of 750, 400 of 1250, 640 of 2000.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MineCounts,
    testing::Values(CountCase{0, 10, 750, 240, 0}, CountCase{1, 10, 1250, 400, 0}, CountCase{2, 10, 2000, 640, 0},
                    CountCase{0, 1, 75, 24, 0}, CountCase{1, 1, 125, 40, 0}, CountCase{3, 10, 0, 0, 1000},
                    CountCase{4, 10, 0, 0, 100}, CountCase{5, 1, 0, 0, 10}, CountCase{6, 10, 0, 0, 500},
                    CountCase{7, 10, 0, 0, 1000}, CountCase{8, 10, 0, 0, 2000}, CountCase{9, 1, 0, 0, 150},
                    CountCase{0, 0, 0, 0, 0}, CountCase{2, 0, 0, 0, 0}, CountCase{3, 0, 0, 0, 0},
                    CountCase{5, 0, 0, 0, 0}, CountCase{8, 0, 0, 0, 0}, CountCase{9, 0, 0, 0, 0},
                    CountCase{10, 10, 0, 0, 0}));

TEST_F(Mine, TypesChooseKindsAndSixAndElevenShowNone) {
  // The index is the mine type. Since type 6 has no kind, types 7 to 10 sit one higher than their
  // kinds: type 10 is kind 9.
  const int kinds[] = {0, 1, 2, 3, 4, 5, -1, 6, 7, 8, 9, -1};
  for (int type = 0; type < static_cast<int>(std::size(kinds)); ++type)
    EXPECT_EQ(ec::mine_kind_of_type(type), kinds[type]) << "type " << type;
  EXPECT_EQ(ec::mine_kind_of_type(-1), -1);
  EXPECT_EQ(ec::mine_kind_of_type(255), -1);
}

TEST_F(Mine, ExplosionFireRisesAndBurnsOutSmokeShowsAfterAQuarterSecond) {
  MineEffect* e = make(2, 1);
  // The smoke came from the wider spawner that replaced the fire's.
  const auto* spawner = dynamic_cast<ec::FilledSphereSpawner*>(e->spawner.get());
  ASSERT_NE(spawner, nullptr);
  // The radius is about 0.707.
  EXPECT_FLOAT_EQ(spawner->radius, 0.5f * std::sqrt(2.0f));
  for (MineParticleFire* f : particles_of<MineParticleFire>(e)) {
    EXPECT_GE(f->velocity.y, 0.0f);
    // Fire starts at or below the ground height and moves upwards. The small margin allows for
    // float rounding.
    EXPECT_LE(f->pos.y, position.y + 1e-5f);
    EXPECT_EQ(f->color[0], 1.0f);
    EXPECT_LT(f->color[1], 0.75f);
    EXPECT_EQ(f->burn_amount(), 1.0f);
  }
  for (MineParticleSmoke* s : particles_of<MineParticleSmoke>(e)) {
    EXPECT_EQ(s->alpha, 0.0f);
    EXPECT_GE(s->velocity.y, 0.0f);
    EXPECT_EQ(s->burn_amount(), 0.0f);
    EXPECT_GE(s->size, 3.0f);
    EXPECT_LT(s->size, 9.0f);
  }
  MineParticleSmoke* smoke = particles_of<MineParticleSmoke>(e).front();
  MineParticleFire* fire = particles_of<MineParticleFire>(e).front();
  // Age comes from the clock and movement from the step's argument, so the two are set apart here.
  // The smoke is now 0.2 s old, short of the quarter second.
  now += 200000;
  ASSERT_TRUE(smoke->step(100000));
  EXPECT_FLOAT_EQ(smoke->alpha, 0.025f);
  EXPECT_EQ(smoke->state, 0);
  // At 0.26 s the smoke is past the quarter second, and this step changes its state.
  now += 60000;
  ASSERT_TRUE(smoke->step(100000));
  EXPECT_EQ(smoke->state, 1);
  EXPECT_LT(smoke->alpha, 0.375f);

  e->recall = true;  // the explosion lives out its own short life
  // 0.2 + 0.06 + 1.74 s make exactly two seconds, where the fire is at half alpha.
  now += 1740000;    // two seconds old
  ASSERT_TRUE(fire->step(100000));
  EXPECT_FLOAT_EQ(fire->alpha, 0.5f);
  // At 2.5 s the step reports the fire as finished.
  now += 500000;
  EXPECT_FALSE(fire->step(100000));
}

TEST_F(Mine, PuffsDifferOnlyInGreen) {
  // Both bursts live at once and share the position, so the colour check has to tell them apart by
  // effect.
  MineEffect* brown = make(4, 1);
  MineEffect* green = make(5, 1);
  for (MineEffect* e : {brown, green}) {
    for (MineParticle* p : particles_of<MineParticle>(e)) {
      EXPECT_EQ(p->color[0], 0.4f);
      EXPECT_EQ(p->color[1], e == brown ? 0.3f : 0.5f);
      EXPECT_EQ(p->color[2], 0.3f);
      EXPECT_EQ(p->texture_kind, 5);
      EXPECT_FLOAT_EQ(p->alpha, 0.6f);
      EXPECT_EQ(p->velocity.y, 5.0f);
      EXPECT_EQ(p->burn_amount(), 1.0f);
    }
  }
  // They slow down for 0.7 s, then halve their alpha every second.
  MineParticle* p = particles_of<MineParticle>(brown).front();
  ASSERT_TRUE(p->step(100000));
  // A tenth of a second takes 0.75 off the starting speed of 5.
  EXPECT_FLOAT_EQ(p->velocity.y, 4.25f);
  now += 700000;
  // The puff is now 0.7 s old, and a step of one second halves its alpha from 0.6 to 0.3. The
  // first step slowed it but left the alpha alone.
  ASSERT_TRUE(p->step(1000000));
  EXPECT_FLOAT_EQ(p->alpha, 0.3f);
}

// The same particle is stepped at both heights, first where it must live on and then just past its
// limit, where it must die.
struct BoundCase {
  uint32_t kind;
  float alive_y;
  float dead_y;
};

class MineBounds : public Mine, public testing::WithParamInterface<BoundCase> {};

TEST_P(MineBounds, ParticlesDieOnlyPastTheirHeight) {
  const BoundCase c = GetParam();
  MineParticle* p = particles_of<MineParticle>(make(c.kind, 1)).front();
  p->alpha = 0.001f;  // too faint for most kinds, not for these
  p->pos.y = c.alive_y;
  EXPECT_TRUE(p->step(1000));
  p->pos.y = c.dead_y;
  EXPECT_FALSE(p->step(1000));
}

// Kind 6 has a floor at -2 and no ceiling, as it lives at 25. Kind 9 has a ceiling at 20 and no
// floor, as it lives at -25.
INSTANTIATE_TEST_SUITE_P(Kinds, MineBounds,
                         testing::Values(BoundCase{6, -1.99f, -2.01f}, BoundCase{9, 19.99f, 20.01f},
                                         BoundCase{6, 25.0f, -3.0f}, BoundCase{9, -25.0f, 21.0f}));

TEST_F(Mine, SparklesOrbitAndSettleAboveTheMineAlsoOnAHill) {
  for (float ground : {0.0f, 5.0f}) {
    SCOPED_TRACE(ground);
    // The height is set before the burst is made, since the sparkles are placed from it at
    // creation.
    position.y = ground;
    MineEffect* e = make(3, 1);
    const auto particles = particles_of<MineParticle>(e);
    ASSERT_EQ(particles.size(), 100u);
    EXPECT_EQ(static_cast<ec::OrbitalMover*>(e->mover.get())->orbits.size(), 100u);
    float lowest = 1e9f;
    for (MineParticle* p : particles) lowest = std::min(lowest, p->pos.y);
    EXPECT_FLOAT_EQ(lowest, ground - 0.3f);
    MineParticle* p = particles.back();
    // 60 steps of 25 ms carry the sparkle 1.5 s along its orbit while the clock stands still, so
    // it settles without ageing.
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(p->step(25000));
    EXPECT_NEAR(p->pos.y, ground + 0.4f, 1e-3f);
    EXPECT_GE(p->color[0], 0.4f);
    // This is one microsecond past 4.7 s. From there a single step halves the alpha, which is why
    // the value from before is kept.
    now += 4700001;
    const float alpha = p->alpha;
    ASSERT_TRUE(p->step(25000));
    EXPECT_FLOAT_EQ(p->alpha, alpha / 2.0f);
    // The burst goes before the next round, because that round changes the position and reuses the
    // dead flag this one points to.
    ec_destroy_all_effects();
  }
}

TEST_F(Mine, CentreFollowsAndClimbsWhateverTheRecall) {
  MineEffect* e = make(7, 1);
  EXPECT_FLOAT_EQ(e->center.y, position.y + 1.0f);
  position.x = 4.0f;
  e->recall = true;
  // In 0.3 s the centre climbs 0.1, from 1.0 to 1.1 above the ground, and takes up the new x
  // although the effect is recalled.
  ASSERT_TRUE(e->step(300000));
  EXPECT_FLOAT_EQ(e->center.x, 4.0f);
  EXPECT_FLOAT_EQ(e->center.y, position.y + 1.1f);
  EXPECT_EQ(e->expiry_time(), e->born + 5000000);
  // These sparkles end on a recall, unlike the explosion's fire, which burns on.
  EXPECT_FALSE(particles_of<MineParticle>(e).front()->step(1000)) << "its sparkles go once recalled";
}

// ---- the creation calls ----

class MineCalls : public Mine {
 protected:
  void SetUp() override {
    Mine::SetUp();
    // This record is passed straight to the calls and is not added to the registry here.
    actor = std::make_unique<actor_record>();
    actor->actor_id = 77;
    actor->x = 1.0;
    actor->y = 2.0;
  }
  std::unique_ptr<actor_record> actor;
};

TEST_F(MineCalls, ActorCallStandsOnTheGroundUnderTheHead) {
  ec_effect_handle* h = ec_add_actor_mine_effect(actor.get(), 10, 10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->effect->kind(), ec::EC_MINE);
  // Type 10 is kind 9, so a call that used the type as the kind would fail here.
  EXPECT_EQ(static_cast<MineEffect*>(h->effect)->mine_kind, 9u);
  EXPECT_EQ(h->anchor_actor, 77);
  EXPECT_EQ(h->anchor_bone, bone_id_for_actor_role(actor.get(), BONE_ROLE_HEAD));
  // The effect is anchored to the head bone, but its height is the ground's.
  EXPECT_EQ(h->position.y, ec_point_ground(actor.get()).y);

  orvane_test::LogWatch log;
  EXPECT_EQ(ec_add_actor_mine_effect(actor.get(), 6, 10), nullptr);
  EXPECT_EQ(ec_add_actor_mine_effect(actor.get(), 11, 10), nullptr);
  EXPECT_TRUE(log.has("ec_add_actor_mine_effect: mine type 11 shows no effect"));
  EXPECT_EQ(ec_add_actor_mine_effect(nullptr, 0, 10), nullptr);
  // Moving the actor far off makes a type that otherwise has a kind come back empty, so the
  // distance alone is the cause.
  actor->x = 30.0;
  EXPECT_EQ(ec_add_actor_mine_effect(actor.get(), 0, 10), nullptr) << "out of range";

  // Map (3, 4, 0.5) becomes engine (3, 0.5, -4), and type 8 becomes kind 7.
  ec_effect_handle* at_point = ec_add_mine_effect(8, 10, 3.0f, 4.0f, 0.5f);
  ASSERT_NE(at_point, nullptr);
  EXPECT_EQ(static_cast<MineEffect*>(at_point->effect)->mine_kind, 7u);
  EXPECT_EQ(at_point->position.x, 3.0f);
  EXPECT_EQ(at_point->position.y, 0.5f);
  EXPECT_EQ(at_point->position.z, -4.0f);
  EXPECT_EQ(ec_add_mine_effect(6, 10, 3.0f, 4.0f, 0.5f), nullptr);
  EXPECT_EQ(ec_add_mine_effect(0, 10, 21.0f, 0.0f, 0.0f), nullptr);
}

// ---- the special-effect codes ----

class BurstCodes : public Mine {
 protected:
  static constexpr int ACTOR_ID = 311;
  void SetUp() override {
    Mine::SetUp();
    // This is a global setting shared with other tests, so its old value is kept and put back in
    // TearDown.
    saved_poor_man_ = poor_man;
    poor_man = 0;
    actor_record* a = create_actor_record(ACTOR_ID, 0, 2.0, 3.0, 0.0, 0.0f, 1.0f);
    ASSERT_NE(a, nullptr);
    // The handler is given only an id, so the actor must be registered before a code can find it.
    add_actor_to_registry(a, nullptr);
  }
  void TearDown() override {
    // The actor leaves the registry before the base fixture is taken down, the reverse of the
    // order in SetUp.
    remove_actor_by_id(ACTOR_ID);
    poor_man = saved_poor_man_;
    Mine::TearDown();
  }
  // The newest effect the manager holds.
  static ec::Effect* newest() { return ec_manager.effects.empty() ? nullptr : ec_manager.effects.back(); }

 private:
  int saved_poor_man_ = 0;
};

struct CodeCase {
  int code;
  int effect_kind;  // ec::EffectKind
  int sub_kind;     // harvesting or mine kind
};

class BurstCodeCases : public BurstCodes, public testing::WithParamInterface<CodeCase> {};

TEST_P(BurstCodeCases, CodeStartsItsBurstOnTheActor) {
  const CodeCase c = GetParam();
  const size_t before = ec_manager.effects.size();
  handle_send_special_effect(c.code, ACTOR_ID, 0, 0);
  // Exactly one effect must have been added. Only then is the last one in the manager's list the
  // burst this code started.
  ASSERT_EQ(ec_manager.effects.size(), before + 1);
  ec::Effect* e = newest();
  // The kind is checked with an assertion that stops the test, since the casts below are valid
  // only for the matching class.
  ASSERT_EQ(e->kind(), c.effect_kind);
  EXPECT_EQ(e->desired_LOD, 10);
  if (c.effect_kind == ec::EC_HARVESTING)
    EXPECT_EQ(static_cast<ec::HarvestingEffect*>(e)->harvesting_kind, c.sub_kind);
  else
    EXPECT_EQ(static_cast<MineEffect*>(e)->mine_kind, static_cast<uint32_t>(c.sub_kind));
}

// The mine codes in the table are 61 plus the mine kind, so 70 is kind 9. The harvesting codes
// follow no such order and each needs its own row.
INSTANTIATE_TEST_SUITE_P(
    Codes, BurstCodeCases,
    testing::Values(CodeCase{13, ec::EC_HARVESTING, 6}, CodeCase{14, ec::EC_HARVESTING, 3},
                    CodeCase{15, ec::EC_HARVESTING, 5}, CodeCase{16, ec::EC_HARVESTING, 1},
                    CodeCase{17, ec::EC_HARVESTING, 4}, CodeCase{18, ec::EC_HARVESTING, 0},
                    CodeCase{19, ec::EC_HARVESTING, 7}, CodeCase{21, ec::EC_HARVESTING, 2},
                    CodeCase{61, ec::EC_MINE, 0}, CodeCase{63, ec::EC_MINE, 2}, CodeCase{66, ec::EC_MINE, 5},
                    CodeCase{67, ec::EC_MINE, 6}, CodeCase{70, ec::EC_MINE, 9}));

TEST_F(BurstCodes, NoBurstWithoutEyeCandyOrForAnotherCode) {
  const size_t before = ec_manager.effects.size();
  use_eye_candy = 0;
  handle_send_special_effect(61, ACTOR_ID, 0, 0);
  handle_send_special_effect(18, ACTOR_ID, 0, 0);
  // Eye candy is on again from here, so the remaining calls make nothing because of their code or
  // id and not because of the switch.
  use_eye_candy = 1;
  // 22 and 71 come right after the harvesting code 21 and the mine code 70, so a range one too
  // long would show.
  handle_send_special_effect(22, ACTOR_ID, 0, 0);
  handle_send_special_effect(71, ACTOR_ID, 0, 0);
  handle_send_special_effect(61, ACTOR_ID + 1, 0, 0);  // nobody by that id
  EXPECT_EQ(ec_manager.effects.size(), before);
}

}  // namespace
