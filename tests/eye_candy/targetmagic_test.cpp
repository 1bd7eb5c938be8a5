// Target magic: kind 0's four shots, arrival (passed the aim, or too old), the bursts that
// keep their parent alive and follow their own targets, kind 2's columns, the drains' reversed
// ends, a full manager, an unknown kind, burn amounts, the creation calls (the prepared handle
// of the multi-target calls included), the skeleton's points, and random spells and recalls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../actors/actor_test_support.h"
#include "actors/actors.h"
#include "actors/skeletons.h"
#include "effect_fixture.h"
#include "eye_candy/effect_targetmagic.h"
#include "frame_rate_sample.h"
#include "hud/game_window.h"
#include "world/tile_map.h"

namespace {

using ec::TargetMagicEffect;
using ec::TargetMagicEffect2;
using ec::TargetMagicParticle;

// caster and target are passed by address, and the effects, particles and bursts keep those
// pointers. Tests compare against &caster and &target to see which end something belongs to, so
// these members must outlive the effects.
class TargetMagic : public ec_test::EffectKindTest {
 protected:
  // The kind is passed on unchecked, so that tests can build kinds such as 8 and -1, which no
  // creation call makes. level is the desired level; a test that wants a lower one forces it
  // through ec_manager.last_forced_LOD.
  TargetMagicEffect* make(int kind, uint16_t level = 10) {
    auto* effect = new TargetMagicEffect(&ec_manager, &dead, &caster, &target, kind, &ec::null_obstructions, level);
    ec_manager.push_back_effect(effect);
    return effect;
  }
  // The effect's particles in one state.
  static std::vector<TargetMagicParticle*> in_state(const ec::Effect* e, uint16_t state) {
    // The particles come from the effect passed in, so the same helper serves a spell and a burst,
    // and the pointers are good until the manager next removes particles.
    std::vector<TargetMagicParticle*> out;
    for (TargetMagicParticle* p : particles_of<TargetMagicParticle>(e))
      if (p->state == state) out.push_back(p);
    return out;
  }
  // The bursts the manager holds, oldest first.
  static std::vector<TargetMagicEffect2*> bursts() {
    // Spells and bursts sit in the same list of the manager, and the cast picks out the bursts.
    // New effects go to the end, which is why back() is the burst made last.
    std::vector<TargetMagicEffect2*> out;
    for (ec::Effect* e : ec_manager.effects)
      if (auto* b = dynamic_cast<TargetMagicEffect2*>(e)) out.push_back(b);
    return out;
  }
  // Steps one particle as arrival would find it: true while it still flies.
  static bool step_at_age(TargetMagicParticle* p, ec::Usec age) {
    // Arrival is judged by age, so the clock is set from the particle's own birth, and may move
    // backwards between calls. The particle's step is called directly: one that returns false
    // stays in its effect's set until the manager advances, and can still be counted.
    now = p->born + age;
    return p->step(10000);
  }

  ec::Vec3 caster{1.0f, 1.5f, -1.0f};
  ec::Vec3 target{5.0f, 1.0f, -4.0f};
  bool dead = false;
};

// The ages are measured from the effect's birth. They vary how the later shots fall into steps,
// while the expected result is the same for all rows.
struct ShotCase {
  const char* name;
  std::vector<ec::Usec> steps;  // ages at which the effect steps
};

class KindZeroShots : public TargetMagic, public testing::WithParamInterface<ShotCase> {};

// The first shot is made by the constructor, which is why stage is 1 before any step. The step at
// three seconds collects whatever is still due, and must not add a fifth shot in the rows where
// all four are out already.
TEST_P(KindZeroShots, FiresExactlyFourEachStrongerUpward) {
  TargetMagicEffect* e = make(0);
  ASSERT_EQ(e->particles.size(), 1u);
  EXPECT_EQ(e->stage, 1);
  for (ec::Usec age : GetParam().steps) {
    now = e->born + age;
    ASSERT_TRUE(e->step(age));
  }
  now = e->born + 3000000;
  ASSERT_TRUE(e->step(100000));
  EXPECT_EQ(e->stage, 4);
  ASSERT_EQ(e->particles.size(), 4u);
  // Shot k leaves upward at 10 k before the division by its size; n and the random part
  // move that by at most 2 k.
  std::vector<bool> seen(5, false);
  // Multiplying by the size undoes the division made at launch. An upward value of 21 is then shot
  // 2, within 4 of 20. Four particles that fill four different slots of seen also show that no
  // shot was fired twice; slot 0 is unused.
  for (TargetMagicParticle* p : particles_of<TargetMagicParticle>(e)) {
    const float up = p->velocity.y * p->size;
    const int k = static_cast<int>(std::lround(up / 10.0f));
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 4);
    EXPECT_NEAR(up, 10.0f * k, 2.0f * k);
    seen[k] = true;
    EXPECT_EQ(p->texture_kind, 1);
    EXPECT_EQ(p->target, &target);
  }
  EXPECT_TRUE(seen[1] && seen[2] && seen[3] && seen[4]);
}

// 200001 is one microsecond past a shot's age and 200000 is exactly on it, so the rows put steps
// on both sides of each boundary. The 700000 row leaves three shots due at once.
INSTANTIATE_TEST_SUITE_P(
    Steps, KindZeroShots,
    testing::Values(ShotCase{"each_in_its_step", {200001, 400001, 600001}},
                    ShotCase{"one_step_past_all", {700000}}, ShotCase{"just_before_each", {200000, 400000, 600000}},
                    ShotCase{"two_then_one", {450000, 650000}}),
    [](const testing::TestParamInfo<ShotCase>& info) { return info.param.name; });

// The comparison is strict: at exactly 400000 the third shot is not due, although the step comes
// late enough for the second.
TEST_F(TargetMagic, KindZeroShotsWaitForTheirAges) {
  TargetMagicEffect* e = make(0);
  now = e->born + 400000;  // 0.2 s is past, 0.4 s not yet
  ASSERT_TRUE(e->step(1000));
  EXPECT_EQ(e->stage, 2);
  EXPECT_EQ(e->particles.size(), 2u);
}

// The offset is taken from the aim point, which lies 0.5 above the target, not from the target
// itself.
struct ArrivalCase {
  const char* name;
  ec::Vec3 offset;   // where the particle is put, from the aim point
  ec::Usec age;      // of the step
  bool arrives;
};

class Arrival : public TargetMagic, public testing::WithParamInterface<ArrivalCase> {};

// The flight runs along x, so a positive x offset means past the aim and a negative one short of
// it. The velocity is cleared so that the particle is judged about where it was put. An arrival
// ends the particle and leaves one burst that points back to its parent and to the target.
TEST_P(Arrival, PassedTheAimOrTooOld) {
  const ArrivalCase c = GetParam();
  target = ec::Vec3(60.0f, 1.0f, 0.0f);  // far ahead: a flyer does not get there by itself
  caster = ec::Vec3(0.0f, 1.0f, 0.0f);
  TargetMagicEffect* e = make(1);
  TargetMagicParticle* p = in_state(e, 0).front();
  p->pos = ec::Vec3(target.x + c.offset.x, target.y + 0.5f + c.offset.y, target.z + c.offset.z);
  p->velocity = ec::Vec3();
  EXPECT_EQ(step_at_age(p, c.age), !c.arrives);
  EXPECT_EQ(e->live_bursts, c.arrives ? 1 : 0);
  ASSERT_EQ(bursts().size(), c.arrives ? 1u : 0u);
  if (c.arrives) {
    EXPECT_EQ(bursts().front()->parent, e);
    EXPECT_EQ(bursts().front()->pos, &target);
  }
}

// Age alone brings a particle in once it is over 1.2 s, and 1200000 exactly is not over. Before
// half a second even a particle past the aim goes on, as the 499999 row shows. The row beside the
// aim shows that passing it is what counts, not being near it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arrival,
    testing::Values(ArrivalCase{"short_of_the_aim", {-30.0f, 0.0f, 0.0f}, 600000, false},
                    ArrivalCase{"short_of_it_at_1_2_s", {-30.0f, 0.0f, 0.0f}, 1200000, false},
                    ArrivalCase{"short_of_it_past_1_2_s", {-30.0f, 0.0f, 0.0f}, 1200001, true},
                    ArrivalCase{"passed_it", {0.5f, 0.0f, 0.0f}, 600000, true},
                    ArrivalCase{"beside_it_not_passed", {0.0f, 0.0f, 3.0f}, 600000, false},
                    ArrivalCase{"still_gathering", {0.5f, 0.0f, 0.0f}, 499999, false}),
    [](const testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

// faders is compared with everything that is not in state 0, so states 1 and 2 are not told apart
// here.
struct CountCase {
  int kind;
  uint16_t level;
  size_t flyers;   // state 0
  size_t faders;   // states 1 and 2
  size_t columns;
};

class Counts : public TargetMagic, public testing::WithParamInterface<CountCase> {};

TEST_P(Counts, GroupsOfEveryKind) {
  const CountCase c = GetParam();
  TargetMagicEffect* e = make(c.kind, c.level);
  EXPECT_EQ(in_state(e, 0).size(), c.flyers);
  EXPECT_EQ(e->particles.size() - c.flyers, c.faders);
  EXPECT_EQ(e->columns.size(), c.columns);
  EXPECT_EQ(e->kind(), ec::EC_TARGETMAGIC);
  EXPECT_EQ(e->expiry_time(), e->born + 6000000);
}

// Kind 2 shows what scales with the level: 100 faders and 2 columns per level, so 1000 and 20 at
// level 10, 600 and 12 at level 6, while its 12 flyers stay. Kinds 5 and 6 make 4 flyers per
// target and have one target here. Kinds 8 and -1 make nothing.
INSTANTIATE_TEST_SUITE_P(Kinds, Counts,
                         testing::Values(CountCase{0, 10, 1, 0, 0}, CountCase{1, 10, 16, 0, 0},
                                         CountCase{2, 10, 12, 1000, 20}, CountCase{2, 6, 12, 600, 12},
                                         CountCase{3, 10, 16, 0, 0}, CountCase{4, 10, 8, 8, 0},
                                         CountCase{5, 10, 4, 0, 0}, CountCase{6, 10, 4, 0, 0},
                                         CountCase{7, 10, 8, 8, 0}, CountCase{8, 10, 0, 0, 0},
                                         CountCase{-1, 10, 0, 0, 0}));

TEST_F(TargetMagic, AKindAboveSevenEndsAtItsFirstStep) {
  TargetMagicEffect* e = make(8);
  EXPECT_FALSE(e->step(1000));
}

// An effect lives on through its particles or its bursts. With the cap at zero there are neither,
// so it must end at once and not wait for its expiry time.
TEST_F(TargetMagic, AllRefusedWithoutBurstsEndsAtItsFirstStep) {
  ec_manager.max_particles = 0;
  for (int kind = 0; kind <= ec::TARGETMAGIC_LAST_KIND; ++kind) {
    TargetMagicEffect* e = make(kind);
    EXPECT_TRUE(e->particles.empty()) << kind;
    EXPECT_FALSE(e->step(1000)) << kind;
  }
}

// The order of the groups decides who gets the room: the glows are made first and take 8 of the 10
// places, leaving 2 for the 8 flyers. A refusal has to end only the group it hits.
TEST_F(TargetMagic, FullManagerEndsAGroupAndTheNextStillStarts) {
  ec_manager.max_particles = 10;  // the drain's glows take 8, its flyers get 2
  TargetMagicEffect* e = make(7);
  EXPECT_EQ(in_state(e, 2).size(), 8u);
  EXPECT_EQ(in_state(e, 0).size(), 2u);
}

// A drain swaps the two ends inside the effect, so pos points to the target and the list of
// targets holds the caster. The arrays are still passed to make in the usual order.
TEST_F(TargetMagic, DrainsFlyFromTheTargetToTheCaster) {
  for (int kind : {4, 7}) {
    TargetMagicEffect* e = make(kind);
    EXPECT_EQ(e->pos, &target) << "gathers at the target";
    EXPECT_EQ(e->targets.front(), &caster) << "flies to the caster";
    for (TargetMagicParticle* p : in_state(e, 0)) {
      EXPECT_EQ(p->target, &caster);
      EXPECT_LT(std::hypot(p->pos.x - target.x, p->pos.z - target.z), 1.0f) << kind;
    }
    // The glows stay at the caster and fade from the start.
    for (TargetMagicParticle* p : in_state(e, 2))
      EXPECT_LT(std::hypot(p->pos.x - caster.x, p->pos.z - caster.z), 1.0f) << kind;
    TargetMagicParticle* flyer = in_state(e, 0).front();
    // 1.3 s is past the age limit, so the flyer arrives wherever it is and the test need not
    // simulate its flight.
    EXPECT_FALSE(step_at_age(flyer, 1300000));
    EXPECT_EQ(bursts().back()->pos, &caster) << "the burst is at the caster";
  }
}

// Kinds 5 and 6 through the multi-target call: three targets on a prepared handle.
class MultiTarget : public TargetMagic {
 protected:
  // The target positions have to be filled in before the creation call, which reads them.
  // Particles and bursts then point into this vector, so it may be changed in place but not
  // resized while the spell lives.
  ec_effect_handle* prepare() {
    ec_effect_handle* h = ec_new_effect_handle();
    h->target_positions = {ec::Vec3(2.0f, 0.0f, -1.0f), ec::Vec3(-2.0f, 0.0f, -3.0f), ec::Vec3(0.0f, 0.0f, 4.0f)};
    return h;
  }
};

// Three targets with four particles each make twelve. Their indices are checked against the
// addresses in the handle's vector, so a particle that points to a copy of a target would fail.
TEST_F(MultiTarget, ThreeTargetsTwelveParticlesEachBurstFollowsItsOwn) {
  for (int kind : {5, 6}) {
    ec_effect_handle* h = prepare();
    if (kind == 5)
      ec_add_targetmagic_multi_effect_kind5(h, 10, 1.0f, 1.0f, 0.0f);
    else
      ec_add_targetmagic_multi_effect_kind6(h, 10, 1.0f, 1.0f, 0.0f);
    ASSERT_TRUE(ec_handle_listed(h));
    auto* e = dynamic_cast<TargetMagicEffect*>(h->effect);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, kind);
    ASSERT_EQ(e->particles.size(), 12u);
    ASSERT_EQ(e->centers.size(), 3u);
    size_t per_target[3] = {};
    for (TargetMagicParticle* p : particles_of<TargetMagicParticle>(e)) {
      ASSERT_LT(p->target_index, 3);
      EXPECT_EQ(p->target, &h->target_positions[p->target_index]);
      ++per_target[p->target_index];
    }
    EXPECT_EQ(per_target[0], 4u);
    EXPECT_EQ(per_target[1], 4u);
    EXPECT_EQ(per_target[2], 4u);

    // The bursts of kind 5 are still in the manager when kind 6 runs, so the new ones are counted
    // from here.
    const size_t before = bursts().size();
    for (TargetMagicParticle* p : particles_of<TargetMagicParticle>(e)) EXPECT_FALSE(step_at_age(p, 1300000));
    const std::vector<TargetMagicEffect2*> made = bursts();
    ASSERT_EQ(made.size(), before + 12);
    EXPECT_EQ(e->live_bursts, 12);
    // Target 1 walks off; its bursts follow it sideways, the others stay.
    h->target_positions[1].x += 3.0f;
    // A burst reads its target again when it steps. shift is how far the target has moved since
    // the burst was made: 3 for target 1, and 0 for targets 0 and 2. Empty bursts are passed over
    // because their step returns false.
    for (size_t i = before; i < made.size(); ++i) {
      TargetMagicEffect2* b = made[i];
      EXPECT_EQ(b->pos, &h->target_positions[b->target_index]);
      const float x_before = b->center.x;
      if (b->particles.empty()) continue;  // a burst that the manager's level left empty
      ASSERT_TRUE(b->step(10000));
      EXPECT_FLOAT_EQ(b->center.x, h->target_positions[b->target_index].x);
      EXPECT_FLOAT_EQ(b->shift.x, b->target_index == 1 ? 3.0f : 0.0f) << x_before;
    }
  }
}

// The handle is listed as soon as it is made, so a refused call has to take it out again, or the
// list would keep a handle without an effect. After the call h serves only as a value to compare
// and must not be dereferenced.
TEST_F(MultiTarget, OutOfRangeTakesThePreparedHandleOutBeforeFreeingIt) {
  const size_t listed = references.size();
  ec_effect_handle* h = prepare();
  ASSERT_EQ(references.size(), listed + 1);
  ec_add_targetmagic_multi_effect_kind5(h, 10, 100.0f, 0.0f, 0.0f);  // 22 units is the range
  EXPECT_FALSE(ec_handle_listed(h));
  EXPECT_EQ(references.size(), listed);
  for (const auto& handle : references) EXPECT_NE(handle.get(), h);
  // A handle made without targets goes the same way; a handle that is gone, or null, is refused.
  ec_effect_handle* empty = ec_new_effect_handle();
  ec_add_targetmagic_multi_effect_kind6(empty, 10, 1.0f, 0.0f, 0.0f);
  EXPECT_FALSE(ec_handle_listed(empty));
  ec_add_targetmagic_multi_effect_kind6(nullptr, 10, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(references.size(), listed);
  EXPECT_EQ(ec_manager.effects.size(), 0u);
}

// The caster's 20 columns stand 0.7 below the caster's point, and the first arrival appends 20
// more at the target, so index 20 is the first of the second half. The second arrival adds a burst
// but no columns, which would otherwise pile up with each of the 12 flyers.
TEST_F(TargetMagic, KindTwoGetsTheTargetColumnFromItsFirstArrivalOnly) {
  TargetMagicEffect* e = make(2);
  ASSERT_EQ(e->columns.size(), 20u);
  EXPECT_FLOAT_EQ(e->columns.front()->orig_start.y, caster.y - 0.7f);
  std::vector<TargetMagicParticle*> flyers = in_state(e, 0);
  ASSERT_GE(flyers.size(), 2u);
  EXPECT_FALSE(step_at_age(flyers[0], 1300000));
  ASSERT_EQ(e->columns.size(), 40u);
  EXPECT_FLOAT_EQ(e->columns[20]->orig_start.x, target.x);
  EXPECT_FLOAT_EQ(e->columns[20]->orig_start.y, target.y);
  EXPECT_FALSE(step_at_age(flyers[1], 1300000));
  EXPECT_EQ(e->columns.size(), 40u);
  EXPECT_EQ(e->live_bursts, 2);

  // The caster's half fades from 1.2 s, the target's from 2.2 s.
  const float first = e->columns.front()->alpha;
  const float second = e->columns[20]->alpha;
  // The clock goes back a little here, from the arrivals at 1.3 s to one microsecond past the
  // first half's hold. A step of 0.4 s halves the alpha of a half that is fading, and the other
  // half must stay exactly as it was.
  now = e->born + 1200001;
  ASSERT_TRUE(e->step(400000));
  EXPECT_NEAR(e->columns.front()->alpha, first / 2, 1e-6);
  EXPECT_EQ(e->columns[20]->alpha, second);
  now = e->born + 2200001;
  ASSERT_TRUE(e->step(400000));
  EXPECT_NEAR(e->columns[20]->alpha, second / 2, 1e-6);
}

// The spell is made first and the level forced to 0 afterwards, so the burst alone comes out
// empty. The parent counts it all the same, and the burst's first step has to take it off again,
// or the parent would wait for it. That step ends before it moves the centre.
TEST_F(TargetMagic, ABurstAtLevelZeroOnlyLowersLiveBursts) {
  TargetMagicEffect* e = make(2);
  ec_manager.last_forced_LOD = 0;
  TargetMagicParticle* flyer = in_state(e, 0).front();
  EXPECT_FALSE(step_at_age(flyer, 1300000));
  ASSERT_EQ(e->live_bursts, 1);
  TargetMagicEffect2* b = bursts().back();
  EXPECT_TRUE(b->particles.empty());
  EXPECT_EQ(e->columns.size(), 20u) << "no column at level 0";
  const ec::Vec3 center = b->center;
  EXPECT_FALSE(b->step(10000));
  EXPECT_EQ(e->live_bursts, 0);
  EXPECT_EQ(b->center.y, center.y);
}

// The end passes up one stage per advance: first the burst's particles go, then the burst finds
// itself empty and lowers live_bursts, then the parent finds no burst left. The parent has to wait
// because a burst holds a pointer to it. dead belongs to the fixture, so it can be read after the
// spell is over.
TEST_F(TargetMagic, RecallWaitsForTheLastBurst) {
  ec_manager.last_forced_LOD = 1;
  TargetMagicEffect* e = make(1);
  TargetMagicParticle* flyer = in_state(e, 0).front();
  EXPECT_FALSE(step_at_age(flyer, 1300000));
  TargetMagicEffect2* b = bursts().back();
  ASSERT_FALSE(b->particles.empty());
  e->recall = true;
  // advance takes its step length from time_diff, which is set by hand because the test does not
  // go through ec_update_effects.
  ec_manager.time_diff = 10000;
  // Its own particles end at their next step; the burst's go on.
  ec_manager.advance();
  EXPECT_TRUE(e->particles.empty());
  ASSERT_FALSE(b->particles.empty());
  EXPECT_TRUE(e->step(1000)) << "a burst still lives";
  for (TargetMagicParticle* p : particles_of<TargetMagicParticle>(b)) p->alpha = 0.0f;
  ec_manager.advance();  // the burst's particles fade out
  ASSERT_TRUE(b->particles.empty());
  EXPECT_EQ(e->live_bursts, 1);
  ec_manager.advance();  // the burst ends
  EXPECT_EQ(e->live_bursts, 0);
  EXPECT_FALSE(dead);
  ec_manager.advance();  // and then its parent
  EXPECT_TRUE(dead);
}

// Particles of this burst that sink below the target are put back to its height, so they would not
// end by falling. The end comes from the centre's rise of 1/15 unit per 0.1 s step: seven steps
// make 0.467, and the eighth passes 0.5. The limit of 20 keeps the loop finite should it never
// come.
TEST_F(TargetMagic, FallingBurstsHeldAtTheTargetDieOnceTheCentreRoseHalfAUnit) {
  TargetMagicEffect* e = make(3);
  TargetMagicParticle* flyer = in_state(e, 0).front();
  EXPECT_FALSE(step_at_age(flyer, 1300000));
  TargetMagicEffect2* b = bursts().back();
  EXPECT_EQ(b->motion_blur_points, 3);
  ASSERT_FALSE(b->particles.empty());
  TargetMagicParticle* p = particles_of<TargetMagicParticle>(b).front();
  p->pos.y = target.y - 0.3f;
  EXPECT_TRUE(p->step(1000));
  EXPECT_EQ(p->pos.y, target.y) << "held at the target's height";
  int steps = 0;
  while (b->step(100000) && p->step(100000)) ASSERT_LT(++steps, 20);
  EXPECT_EQ(steps, 7) << "0.5 units at 1 unit in 1.5 s";
}

// A row with both flags false expects a mixture of results over the calls.
struct BurnCase {
  int kind;
  uint16_t state;
  bool always_one;
  bool always_zero;
};

class Burn : public TargetMagic, public testing::WithParamInterface<BurnCase> {};

// The particle is built directly with its own kind and state on an effect of kind 1, so the amount
// must come from the particle and not from its parent. ones counts the calls that return exactly
// 1.0; with 200 calls a mixed row is all but certain to show both outcomes.
TEST_P(Burn, AmountsByKindAndState) {
  const BurnCase c = GetParam();
  TargetMagicEffect* e = make(1);
  TargetMagicParticle p(e, nullptr, ec::Vec3(), ec::Vec3(), 1, 1.0f, 1.0f, 1, 1, 1, 10, c.kind, nullptr, nullptr,
                        &target, 0, c.state);
  int ones = 0;
  constexpr int CALLS = 200;
  for (int i = 0; i < CALLS; ++i) ones += p.burn_amount() == 1.0f ? 1 : 0;
  if (c.always_one) {
    EXPECT_EQ(ones, CALLS);
  } else if (c.always_zero) {
    EXPECT_EQ(ones, 0);
  } else {
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, CALLS);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Burn,
                         testing::Values(BurnCase{1, 2, false, true}, BurnCase{1, 1, true, false},
                                         BurnCase{3, 1, false, false}, BurnCase{6, 2, false, false},
                                         BurnCase{3, 0, true, false}, BurnCase{0, 1, true, false}));

// ---- the creation calls ----

class TargetMagicCalls : public TargetMagic {
 protected:
  // The actors have an id and a place but no model, so no bone can be looked up from them and the
  // calls have to work from their positions. The two ids differ so that swapped ends would show.
  void SetUp() override {
    TargetMagic::SetUp();
    caster_actor = std::make_unique<actor_record>();
    caster_actor->actor_id = 71;
    caster_actor->x = 1.0;
    caster_actor->y = 2.0;
    target_actor = std::make_unique<actor_record>();
    target_actor->actor_id = 72;
    target_actor->x = 4.0;
    target_actor->y = 6.0;
  }
  std::unique_ptr<actor_record> caster_actor;
  std::unique_ptr<actor_record> target_actor;
};

struct CallCase {
  int type;
  int kind;  // -1: nothing made
};

class ByType : public TargetMagicCalls, public testing::WithParamInterface<CallCase> {};

// A type that is refused must also leave the manager empty, not merely return null. For the others
// the handle has to remember both actors' ids, the caster as anchor and the target as target.
TEST_P(ByType, ForwardsToTheKindsCall) {
  const CallCase c = GetParam();
  ec_effect_handle* h = ec_add_target_magic_effect(caster_actor.get(), target_actor.get(), c.type, 10);
  if (c.kind < 0) {
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(ec_manager.effects.empty());
    return;
  }
  ASSERT_NE(h, nullptr);
  auto* e = static_cast<TargetMagicEffect*>(h->effect);
  EXPECT_EQ(e->type, c.kind);
  EXPECT_EQ(e->obstructions, &ec_active_obstructions);
  EXPECT_EQ(e->desired_LOD, 10);
  EXPECT_EQ(h->anchor_actor, 71);
  EXPECT_EQ(h->target_actor, 72);
}

// Types 5 and 6 are kinds that exist but need a prepared handle with a list of targets, so this
// call refuses them just like 8 and -1.
INSTANTIATE_TEST_SUITE_P(Types, ByType,
                         testing::Values(CallCase{0, 0}, CallCase{1, 1}, CallCase{2, 2}, CallCase{3, 3}, CallCase{4, 4},
                                         CallCase{7, 7}, CallCase{5, -1}, CallCase{6, -1}, CallCase{8, -1},
                                         CallCase{-1, -1}));

// Actor coordinates name a tile's corner, so a quarter tile is added and y is negated for engine
// space: the caster at (1, 2) becomes x 1.25 and z -2.25. The order of the later checks matters,
// as the actors are moved out of range in place and stay there.
TEST_F(TargetMagicCalls, EndsOfTheActorCalls) {
  ec_effect_handle* columns = ec_add_actor_targetmagic_effect_kind2(caster_actor.get(), target_actor.get(), 6);
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(columns->position.x, 1.25f);
  EXPECT_EQ(columns->position.z, -2.25f);
  EXPECT_EQ(columns->second_position.x, 4.25f);
  EXPECT_EQ(columns->second_position.z, -6.25f);
  EXPECT_EQ(columns->anchor_bone, -1);
  EXPECT_EQ(columns->target_bone, -1);
  EXPECT_EQ(static_cast<TargetMagicEffect*>(columns->effect)->LOD, 6);

  // The drops land on the target's ground point without the quarter tile.
  ec_effect_handle* drops = ec_add_actor_targetmagic_effect_kind1(caster_actor.get(), target_actor.get(), 10);
  ASSERT_NE(drops, nullptr);
  EXPECT_EQ(drops->second_position.x, 4.0f);
  EXPECT_EQ(drops->second_position.z, -6.0f);
  EXPECT_EQ(drops->target_bone, -1);

  // Only the caster is tested against the range; a far target does not stop the spell.
  target_actor->x = 500.0;
  EXPECT_NE(ec_add_actor_targetmagic_effect_kind0(caster_actor.get(), target_actor.get(), 10), nullptr);
  caster_actor->x = 30.0;
  EXPECT_EQ(ec_add_actor_targetmagic_effect_kind7(caster_actor.get(), target_actor.get(), 10), nullptr);
  EXPECT_EQ(ec_add_actor_targetmagic_effect_kind7(nullptr, target_actor.get(), 10), nullptr);
  EXPECT_EQ(ec_add_actor_targetmagic_effect_kind3(caster_actor.get(), nullptr, 10), nullptr);

  ec_effect_handle* at_points = ec_add_targetmagic_effect_kind4(10, 1.0f, 2.0f, 0.5f, 3.0f, 4.0f, 0.0f);
  ASSERT_NE(at_points, nullptr);
  auto* drain = static_cast<TargetMagicEffect*>(at_points->effect);
  EXPECT_EQ(drain->pos, &at_points->second_position) << "a drain gathers at the target";
  EXPECT_EQ(at_points->second_position.z, -4.0f);
  // An end at x = 22 is refused already, so the range does not include its limit.
  EXPECT_EQ(ec_add_targetmagic_effect_kind2(10, 22.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), nullptr);
}

// Spells of every kind made, moved, recalled and ended at random through the effect
// interface for ten seconds of engine time; then everything winds down and every handle goes.
TEST_F(TargetMagic, TenSecondsOfRandomSpellsAndRecalls) {
  // 25 ms matches the 40 frames a second sampled below, and 400 frames make the ten seconds.
  constexpr ec::Usec FRAME = 25000;
  ec_test::sample_frame_rate(40);
  ASSERT_GT(average_fps(), 30.0f);
  std::vector<ec_effect_handle*> made;
  size_t most_bursts = 0;
  for (int frame = 0; frame < 400; ++frame) {
    const int roll = rand() % 10;
    if (roll < 2) {
      const int kind = rand() % 8;
      ec_effect_handle* h = ec_new_effect_handle();
      h->position = ec::random_direction(3.0f);
      if (kind == 5 || kind == 6) {
        // The list gets its final size before the call, since particles point into it afterwards;
        // later frames change the entries only in place.
        h->target_positions.resize(1 + rand() % 4);
        for (ec::Vec3& t : h->target_positions) t = ec::random_direction(6.0f);
        if (kind == 5)
          ec_add_targetmagic_multi_effect_kind5(h, 10, h->position.x, -h->position.z, h->position.y);
        else
          ec_add_targetmagic_multi_effect_kind6(h, 10, h->position.x, -h->position.z, h->position.y);
      } else {
        h->second_position = ec::random_direction(6.0f);
        // The remaining kinds are built directly on the handle, without a creation call, which
        // lets both ends and the level be random. The level runs from 1 to 10 and is never 0.
        h->effect = new TargetMagicEffect(&ec_manager, &h->dead, &h->position, &h->second_position, kind,
                                          &ec_active_obstructions, static_cast<uint16_t>(1 + rand() % 10));
        ec_manager.push_back_effect(h->effect);
      }
      made.push_back(h);
    } else if (roll == 2 && !made.empty()) {
      ec_recall_effect(made[static_cast<size_t>(rand()) % made.size()]);  // perhaps gone already: a logged no-op
    }
    // The walk goes over the listed handles and not over made, which may hold pointers to handles
    // already freed. Moving both ends between steps exercises the pointers that particles and
    // bursts keep.
    for (const auto& h : references) {
      h->second_position += ec::random_direction(0.05f);
      for (ec::Vec3& t : h->target_positions) t += ec::random_direction(0.05f);
    }
    now += FRAME;
    ec_update_effects();
    most_bursts = std::max(most_bursts, bursts().size());
  }
  // Without this check a run in which no spell ever arrived would pass the rest of the test.
  EXPECT_GT(most_bursts, 10u) << "spells arrived";
  ec_recall_all_effects();
  // At most 200 frames, or five seconds, are given for the wind-down. A parent that kept waiting
  // for a burst already gone would leave its handle listed and fail the check after the loop.
  for (int frame = 0; frame < 200 && !references.empty(); ++frame) {
    now += FRAME;
    ec_update_effects();
  }
  EXPECT_TRUE(references.empty()) << "every spell waited for its bursts and ended";
  EXPECT_TRUE(ec_manager.effects.empty());
  EXPECT_TRUE(ec_manager.particle_list.empty());
  ec_test::sample_frame_rate(0);
  EXPECT_EQ(average_fps(), 0.0f);
}

// ---- the skeleton's points ----

class SkeletonPoints : public actor_test::DemoDataTest {
 protected:
  static constexpr int TYPE = 41;
  // The model is freed before the base class tears down the definitions whose core model it was
  // made from. The checks for null cover a test that stopped before the actor or its model
  // existed.
  void TearDown() override {
    if (actor && actor->cal_model) cal_model_free(actor->cal_model);
    actor.reset();
    DemoDataTest::TearDown();
  }
  std::unique_ptr<actor_record> actor;
};

// The expected places are built from the bone's point in the model's own axes, read once, so the
// test checks the turn and the shift and not the skeleton's data.
TEST_F(SkeletonPoints, BonePointsTurnWithTheActorAndStandOnItsGround) {
  define(TYPE, actor_test::HUMAN);
  actors_defs[TYPE].skeleton_type = get_skeleton(actors_defs[TYPE].core_model,
                                                 actor_test::path(actor_test::HUMAN, "medium.csf").c_str());
  actor = std::make_unique<actor_record>();
  actor->actor_type = TYPE;
  actor->x = 10.0;
  actor->y = 20.0;
  actor->cal_model = cal_model_new(actors_defs[TYPE].core_model);
  ASSERT_NE(actor->cal_model, nullptr);
  actor->cal_model->update(0.0f);
  const int bone = actor_test::HUMAN.bone_count - 1;
  float model[3] = {0, 0, 0};
  actor_bone_model_point(actor.get(), bone, nullptr, model);
  const float ground = terrain_height_at(0.0f, 0.0f);

  // At 0 degrees the model's horizontal axes point against the world's, hence both signs are
  // negative. Turning goes clockwise from there: for a point (1, 2) the offsets are (-1, -2) at 0,
  // (-2, 1) at 90 and (1, 2) at 180.
  struct turn_case {
    float rot_z;
    float dx, dy;  // from (x + 0.25, y + 0.25), world axes
  } cases[] = {{0.0f, -model[0], -model[1]}, {180.0f, model[0], model[1]}, {90.0f, -model[1], model[0]}};
  for (const turn_case& c : cases) {
    actor->rot_z = c.rot_z;
    ec::Vec3 out;
    ec_skeleton_point_position(out, actor.get(), bone, ec::Vec3());
    EXPECT_NEAR(out.x, 10.25f + c.dx, 1e-4) << c.rot_z;
    EXPECT_NEAR(-out.z, 20.25f + c.dy, 1e-4) << c.rot_z;
    EXPECT_NEAR(out.y, ground + model[2], 1e-4) << c.rot_z;
  }
  // An offset is added in the model's axes (its y and z swapped as engine space has them).
  actor->rot_z = 180.0f;
  ec::Vec3 out;
  // At 180 degrees the model's horizontal axes agree with the world's, so the offset can be read
  // off directly: 1 goes to x, 3 to the map's y, and 2 is taken from the height.
  ec_skeleton_point_position(out, actor.get(), bone, ec::Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_NEAR(out.x, 10.25f + model[0] + 1.0f, 1e-4);
  EXPECT_NEAR(out.y, ground + model[2] - 2.0f, 1e-4);
  EXPECT_NEAR(-out.z, 20.25f + model[1] + 3.0f, 1e-4);

  // An index outside the points leaves the output as it was.
  for (int index : {-1, actor_test::HUMAN.bone_count, 5000}) {
    ec::Vec3 left(7.0f, 8.0f, 9.0f);
    ec_skeleton_point_position(left, actor.get(), index, ec::Vec3());
    EXPECT_EQ(left.x, 7.0f) << index;
    EXPECT_EQ(left.y, 8.0f) << index;
    EXPECT_EQ(left.z, 9.0f) << index;
  }
  ec::Vec3 left(7.0f, 8.0f, 9.0f);
  // Index 0 would be a valid bone, so here it is the absent model that must stop the call before
  // it writes.
  actor_record bare{};
  ec_skeleton_point_position(left, &bare, 0, ec::Vec3());
  EXPECT_EQ(left.x, 7.0f) << "no model";
}

}  // namespace
