// Ongoing effects: nothing at scale or level 0, the harvesting sparks' golden colours and their
// pairs at the manager's cap, the spiral's heights above the effect, the bobbing ring's white,
// burn by kind, recall, and the actor calls with their buff bits as the buff update keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "actors/actors.h"
#include "effect_fixture.h"
#include "eye_candy/effect_ongoing.h"

namespace {

using ec::OngoingEffect;
using ec::OngoingParticle;

// A step so long that every pass of the draw goes on until the manager refuses.
constexpr ec::Usec LONG_STEP = 100000000;

// Effects built here hold pointers to the fixture's position and dead flag, so a test learns
// through dead that the manager has deleted its effect.
class Ongoing : public ec_test::EffectKindTest {
 protected:
  // The level reaches the effect through the manager's last_forced_LOD, which must be set before
  // the constructor runs; the 10 passed to the constructor is the same for every test. The manager
  // owns the effect afterwards, so the returned pointer is good only until the manager deletes it.
  OngoingEffect* make(uint32_t kind, uint16_t level, float hue = 0.5f, float saturation = 0.5f, float scale = 1.0f) {
    ec_manager.last_forced_LOD = level;
    auto* effect = new OngoingEffect(&ec_manager, &dead, &position, kind, 10, hue, saturation, scale, 0);
    ec_manager.push_back_effect(effect);
    return effect;
  }
  ec::Vec3 position{1.0f, 50.0f, -3.0f};
  bool dead = false;
};

// A case draws nothing because its scale is 0 or its level is 0. The last row has neither zero: it
// shows that kind 5, one past the kinds the creation calls cover, makes nothing either.
struct NothingCase {
  uint32_t kind;
  uint16_t level;
  float scale;
};

class OngoingNothing : public Ongoing, public testing::WithParamInterface<NothingCase> {};

// Having no particles does not end an effect that was never recalled, so every step must still
// return true. With LONG_STEP, a single successful draw would fill the manager, so even a tiny
// chance of drawing would show.
TEST_P(OngoingNothing, ZeroExponentNeverDraws) {
  const NothingCase c = GetParam();
  OngoingEffect* e = make(c.kind, c.level, 0.5f, 0.5f, c.scale);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(e->step(LONG_STEP));
  EXPECT_TRUE(e->particles.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OngoingNothing,
                         testing::Values(NothingCase{0, 10, 0.0f}, NothingCase{4, 10, 0.0f}, NothingCase{0, 0, 1.0f},
                                         NothingCase{3, 0, 1.0f}, NothingCase{5, 10, 1.0f}));

// The effects are stepped directly and their particles are not, so what is made accumulates: 200
// steps give about 92 particles at level 1 and 1,640 at level 10. The bounds are wide because the
// draws are random, and the raised cap keeps the manager from levelling the two counts.
TEST_F(Ongoing, StepsMakeMoreForLongerStepsAndHigherLevels) {
  ec_manager.max_particles = 100000;
  OngoingEffect* low = make(2, 1);
  OngoingEffect* high = make(2, 10);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(low->step(100000));
    ASSERT_TRUE(high->step(100000));
  }
  // About 0.46 and 8.2 a step on average.
  EXPECT_GT(low->particles.size(), 50u);
  EXPECT_LT(low->particles.size(), 150u);
  EXPECT_GT(high->particles.size(), 4 * low->particles.size());
}

TEST_F(Ongoing, HarvestingSparksAreGoldenOrange) {
  // The cap decides the sample size: one long step fills the manager to exactly 400, enough to try
  // the random colour ranges.
  ec_manager.max_particles = 400;
  OngoingEffect* e = make(4, 10, 1.0f, 1.0f);
  ASSERT_TRUE(e->step(LONG_STEP));
  ASSERT_EQ(e->particles.size(), 400u);
  for (const auto& entry : e->particles) {
    const auto* p = static_cast<const OngoingParticle*>(entry.first);
    EXPECT_GE(p->color[0], 0.75f);
    EXPECT_LE(p->color[0], 1.0f);
    EXPECT_GE(p->color[1], 0.5f);
    EXPECT_LE(p->color[1], 0.6f);
    EXPECT_GE(p->color[2], 0.0f);
    EXPECT_LE(p->color[2], 0.1f);
    EXPECT_EQ(p->alpha, 1.0f);
    // Velocity stays zero because a spark's place is worked out from its start and its age, as the
    // swing test below shows.
    EXPECT_EQ(p->velocity.magnitude_squared(), 0.0f);
  }
}

// Sparks come in pairs, the first with texture 1 or 3 and the second with 5 or 6. A cap of 7 takes
// three whole pairs and the first of a fourth, whose second is refused: 4 firsts and 3 seconds.
TEST_F(Ongoing, RefusedFirstOfAPairSkipsTheSecond) {
  ec_manager.max_particles = 7;
  OngoingEffect* e = make(4, 10);
  ASSERT_TRUE(e->step(LONG_STEP));
  int firsts = 0, seconds = 0;
  for (const auto& entry : e->particles) {
    const int texture = static_cast<const OngoingParticle*>(entry.first)->texture_kind;
    if (texture == 1 || texture == 3) ++firsts;
    if (texture == 5 || texture == 6) ++seconds;
  }
  EXPECT_EQ(firsts, 4);
  EXPECT_EQ(seconds, 3);
  // Full: the next pass's first is refused and nothing else is tried.
  ASSERT_TRUE(e->step(LONG_STEP));
  EXPECT_EQ(e->particles.size(), 7u);
}

TEST_F(Ongoing, HarvestingSparkSwingsOutAndClimbs) {
  OngoingEffect* e = make(4, 10);
  ec_manager.max_particles = 1;
  ASSERT_TRUE(e->step(LONG_STEP));
  auto* p = static_cast<OngoingParticle*>(e->particles.begin()->first);
  // The clock moves a quarter of a second while the step is given one microsecond, so the movement
  // can only come from age. The expected radius is 0.625 / e, about 0.23, and the height is 0.0469
  // below the start.
  now += 250000;
  ASSERT_TRUE(p->step(1));
  const float dx = p->pos.x - p->start.x, dz = p->pos.z - p->start.z;
  EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 2.5 * 0.25 / std::exp(1.0), 1e-4);
  EXPECT_NEAR(p->pos.y, p->start.y - 0.0625f + 0.25f * 0.0625f, 1e-5);
}

// The effect stands at height 50, so the allowed range is 0.3 to 1.1 above it. A spiral that
// ignored the effect's height would fail by far.
TEST_F(Ongoing, SpiralStandsAboveTheEffectWhateverItsHeight) {
  ec_manager.max_particles = 300;
  OngoingEffect* e = make(3, 10);
  ASSERT_TRUE(e->step(LONG_STEP));
  ASSERT_EQ(e->particles.size(), 300u);
  int large = 0;
  for (const auto& entry : e->particles) {
    auto* p = static_cast<OngoingParticle*>(entry.first);
    EXPECT_GE(p->pos.y, 50.3f);
    EXPECT_LE(p->pos.y, 51.1f);
    if (p->state == 1) {
      ++large;
      EXPECT_EQ(p->texture_kind, 6);
      EXPECT_EQ(p->burn_amount(), 0.0f);
    } else {
      EXPECT_EQ(p->texture_kind, 7);
      EXPECT_EQ(p->burn_amount(), 1.0f);
    }
  }
  // About 120 of the 300 should be large, with a standard deviation near 8.5, so both bounds lie
  // more than four deviations away and random draws hardly ever cross them.
  EXPECT_GT(large, 80);  // four in ten
  EXPECT_LT(large, 160);
}

TEST_F(Ongoing, BobbingRingIsNearlyWhiteWhateverTheHue) {
  ec_manager.max_particles = 50;
  OngoingEffect* e = make(1, 10, 0.3f, 1.0f);
  ASSERT_TRUE(e->step(LONG_STEP));
  for (const auto& entry : e->particles) {
    auto* p = static_cast<OngoingParticle*>(entry.first);
    EXPECT_GE(std::min({p->color[0], p->color[1], p->color[2]}), 0.85f);
    EXPECT_EQ(p->burn_amount(), 1.0f);
  }
}

TEST_F(Ongoing, RecalledMakesNothingMoreAndEndsWithItsLastParticle) {
  ec_manager.max_particles = 20;
  OngoingEffect* e = make(0, 10);
  ASSERT_TRUE(e->step(LONG_STEP));
  ASSERT_EQ(e->particles.size(), 20u);
  e->recall = true;
  // Room is made again after the recall, so the count staying at 20 is due to the recall and not
  // to a full manager.
  ec_manager.max_particles = 1000;
  EXPECT_TRUE(e->step(LONG_STEP));
  EXPECT_EQ(e->particles.size(), 20u);
  // Clock and time_diff advance together, a tenth of a second a turn, for at most 100 seconds.
  // Once dead is set the effect is gone, so e must not be read after this loop.
  for (int i = 0; i < 1000 && !dead; ++i) {
    now += 100000;
    ec_manager.time_diff = 100000;
    ec_manager.advance();
  }
  EXPECT_TRUE(dead) << "the manager deleted it";
}

// ---- the actor calls ----

struct ActorCallCase {
  // The floats are hue, saturation and scale, in that order; the int before them is the level of
  // detail.
  ec_effect_handle* (*call)(actor_record*, int, float, float, float);
  uint32_t kind;
  // Zero means that no buff is tied to the effect, as for kinds 3 and 4.
  int buff_bit;
};

class OngoingActorCalls : public Ongoing, public testing::WithParamInterface<ActorCallCase> {};

TEST_P(OngoingActorCalls, AnchoredWithTheirBuffBits) {
  const ActorCallCase c = GetParam();
  auto actor = std::make_unique<actor_record>();
  actor->actor_id = 31;
  actor->x = 500.0;  // far from the camera: no range test
  ec_effect_handle* h = c.call(actor.get(), 6, 1.0f, 1.0f, 1.0f);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->anchor_actor, 31);
  auto* e = static_cast<OngoingEffect*>(h->effect);
  EXPECT_EQ(e->type, c.kind);
  EXPECT_EQ(e->buff_bit, c.buff_bit);
  EXPECT_EQ(e->desired_LOD, 6);
  // Effects are looked up on an actor by EC_ONGOING_EFFECT plus the kind, so each kind is counted
  // apart from the others.
  EXPECT_EQ(ec_actor_effects_of_kind(actor.get(), EC_ONGOING_EFFECT + static_cast<int>(c.kind)), 1);
  EXPECT_EQ(ec_actor_effect_level_of_detail(actor.get(), EC_ONGOING_EFFECT + static_cast<int>(c.kind)), 6);
  EXPECT_EQ(c.call(actor.get(), 6, 1.0f, 1.0f, -1.0f), nullptr) << "no size";
  // Releasing the actor recalls its effects without deleting them at once, which is why e can
  // still be read on the next line.
  ec_release_actor(actor.get());
  EXPECT_TRUE(e->recall);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OngoingActorCalls,
                         testing::Values(ActorCallCase{ec_add_actor_ongoing_effect_kind0, 0, 4},
                                         ActorCallCase{ec_add_actor_ongoing_effect_kind1, 1, 64},
                                         ActorCallCase{ec_add_actor_ongoing_effect_kind2, 2, 2},
                                         ActorCallCase{ec_add_actor_ongoing_effect_kind3, 3, 0},
                                         ActorCallCase{ec_add_actor_ongoing_effect_kind4, 4, 0}));

// The call takes map coordinates with the height third, while the engine has height in y and the
// map's second axis negated in z: (400, 2, 0.5) becomes (400, 0.5, -2).
TEST_F(Ongoing, PointCallsStandWhereTheyAreToldWithoutRangeTest) {
  ec_effect_handle* h = ec_add_ongoing_effect_kind3(10, 400.0f, 2.0f, 0.5f, 0.1f, 0.2f, 1.0f);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->position.x, 400.0f);
  EXPECT_EQ(h->position.y, 0.5f);
  EXPECT_EQ(h->position.z, -2.0f);
  EXPECT_EQ(h->anchor_actor, -1);
  EXPECT_EQ(static_cast<OngoingEffect*>(h->effect)->buff_bit, 0);
}

// Bits 4 and 64 belong to kinds 0 and 1. Dropping 64 must end kind 1 alone, and passing 4 again
// must not add a second kind 0. No engine tick runs between the calls, so a recalled effect has to
// leave the count immediately.
TEST_F(Ongoing, ClearedBuffBitRecallsItsEffect) {
  auto actor = std::make_unique<actor_record>();
  actor->actor_id = 12;
  apply_actor_buffs(actor.get(), nullptr, 4u | 64u);
  EXPECT_EQ(ec_actor_effects_of_kind(actor.get(), EC_ONGOING_EFFECT + 0), 1);
  EXPECT_EQ(ec_actor_effects_of_kind(actor.get(), EC_ONGOING_EFFECT + 1), 1);
  apply_actor_buffs(actor.get(), nullptr, 4u);
  EXPECT_EQ(ec_actor_effects_of_kind(actor.get(), EC_ONGOING_EFFECT + 0), 1);
  EXPECT_EQ(ec_actor_effects_of_kind(actor.get(), EC_ONGOING_EFFECT + 1), 0);
  apply_actor_buffs(actor.get(), nullptr, 0u);
  EXPECT_EQ(ec_actor_effects_of_kind(actor.get(), EC_ONGOING_EFFECT + 0), 0);
  // The release comes before the unique_ptr frees the record, so the actor's effects are let go
  // while it still exists.
  ec_release_actor(actor.get());
}

}  // namespace
