// Harvesting bursts: each kind's batches at levels 10, 1 and 0 (held batches fill the effect
// up to their total, made batches count their own), a full manager splitting the batches, the
// chunks' floor, the glow's growth and fade, kind 4's drift, the centre's climb, which
// particles burn, the wrong constructor for a kind, expiry, and the creation calls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/actors.h"
#include "effect_fixture.h"
#include "eye_candy/effect_harvesting.h"
#include "support/test_support.h"

namespace {

using ec::HarvestingEffect;
using ec::HarvestingParticle;

// Builds harvesting bursts of each kind at a forced level, then checks their batches and drives
// the effect and chosen particles by hand. Particles are picked by texture kind, which tells the
// batches of one burst apart. The clock now decides ages and phases, while the argument of step
// decides how far a fade or climb goes, so a test often moves both. The effect reads its centre
// through the address of position, and the ring kind takes second as well. The later tests use the
// creation calls to check which kind a type gives, whether it follows the actor and how far away
// it may be.
class Harvesting : public ec_test::EffectKindTest {
 protected:
  HarvestingEffect* make(int kind, uint16_t level) {
    ec_manager.last_forced_LOD = level;
    auto* effect = kind == ec::HARVESTING_RING_KIND
                       ? new HarvestingEffect(&ec_manager, &dead, &position, &second, kind, 10)
                       : new HarvestingEffect(&ec_manager, &dead, &position, kind, 10);
    ec_manager.push_back_effect(effect);
    return effect;
  }
  static size_t with_texture(const HarvestingEffect* e, int texture_kind) {
    size_t n = 0;
    for (HarvestingParticle* p : particles_of<HarvestingParticle>(e)) n += p->texture_kind == texture_kind;
    return n;
  }
  // Gives null when the batch made nothing, as happens at level 0 or with a full manager.
  static HarvestingParticle* first_with_texture(const HarvestingEffect* e, int texture_kind) {
    for (HarvestingParticle* p : particles_of<HarvestingParticle>(e))
      if (p->texture_kind == texture_kind) return p;
    return nullptr;
  }
  ec::Vec3 position{1.0f, 2.0f, -3.0f};
  ec::Vec3 second{3.0f, 4.0f, -5.0f};
  bool dead = false;
};

// One burst to build, with its whole particle count and the count of one texture kind within it.
struct BatchCase {
  int kind;
  uint16_t level;
  size_t total;
  int first_texture;  // the first batch's texture kind
  size_t first;       // particles of the first batch
};

class HarvestingBatches : public Harvesting, public testing::WithParamInterface<BatchCase> {};

TEST_P(HarvestingBatches, BatchesFillTheirCounts) {
  const BatchCase c = GetParam();
  HarvestingEffect* e = make(c.kind, c.level);
  EXPECT_EQ(e->particles.size(), c.total);
  EXPECT_EQ(with_texture(e, c.first_texture), c.first);
  for (HarvestingParticle* p : particles_of<HarvestingParticle>(e)) {
    EXPECT_EQ(p->harvesting_kind, c.kind);
    EXPECT_EQ(p->level, c.level);
  }
  // An effect without particles ends at its first step, so the zero totals at level 0 expect
  // false.
  EXPECT_EQ(e->step(1000), c.total > 0);
}

// The batches scale with the level: 1,000 at level 10 become 100 at level 1. Kind 5 adds one core
// to its sparks, 600 + 1 or 60 + 1, and kind 6 adds two glows, 600 + 2 or 60 + 2; these extras do
// not scale, so they are what remains at level 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HarvestingBatches,
    testing::Values(BatchCase{0, 10, 1000, 1, 500}, BatchCase{1, 10, 1000, 4, 500}, BatchCase{2, 10, 1000, 5, 1000},
                    BatchCase{3, 10, 1000, 3, 1000}, BatchCase{4, 10, 40, 5, 40}, BatchCase{5, 10, 601, 1, 600},
                    BatchCase{6, 10, 602, 1, 600}, BatchCase{7, 10, 320, 1, 320}, BatchCase{0, 1, 100, 1, 50},
                    BatchCase{4, 1, 4, 5, 4}, BatchCase{5, 1, 61, 1, 60}, BatchCase{6, 1, 62, 6, 2},
                    // At level 0 the held batches make nothing; the core and the glows still come.
                    BatchCase{0, 0, 0, 1, 0}, BatchCase{3, 0, 0, 3, 0}, BatchCase{7, 0, 0, 1, 0},
                    BatchCase{5, 0, 1, 3, 1}, BatchCase{6, 0, 2, 6, 2}));

TEST_F(Harvesting, BatchStatesAndBurn) {
  HarvestingEffect* dust = make(0, 1);
  for (HarvestingParticle* p : particles_of<HarvestingParticle>(dust)) {
    // Kind 0 is half cloud and half a second batch; state, burning and light all follow from which
    // batch a particle is in, while the base light is the same for both.
    const bool cloud = p->texture_kind == 1;
    EXPECT_EQ(p->state, cloud ? 0 : 1);
    EXPECT_EQ(p->burn_amount(), cloud ? 1.0f : 0.0f);
    EXPECT_EQ(p->light_strength() > 0.0f, cloud);
    EXPECT_FLOAT_EQ(p->base_light(), 0.0015f);
  }
  HarvestingEffect* core = make(5, 1);
  HarvestingParticle* c = first_with_texture(core, 3);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->state, 0);
  EXPECT_EQ(c->burn_amount(), 1.0f);
  EXPECT_EQ(first_with_texture(core, 1)->burn_amount(), 0.0f) << "the sparks of kind 5";
  EXPECT_EQ(first_with_texture(make(6, 1), 1)->burn_amount(), 1.0f) << "the sparks of kind 6";
  HarvestingEffect* chunks = make(1, 1);
  for (HarvestingParticle* p : particles_of<HarvestingParticle>(chunks)) {
    EXPECT_EQ(p->burn_amount(), 0.0f);
    EXPECT_EQ(p->light_strength(), 0.0f);
    // One grey for the three channels, each with its own tenth.
    if (p->texture_kind == 4) {
      // The shared grey cancels out in the difference, leaving two offsets of at most a tenth
      // each.
      EXPECT_LE(std::fabs(p->color[0] - p->color[1]), 0.1f);
      EXPECT_LE(std::fabs(p->color[1] - p->color[2]), 0.1f);
    }
  }
}

TEST_F(Harvesting, AFullManagerEndsABatchAndTheNextStillStarts) {
  ec_manager.max_particles = 700;
  HarvestingEffect* dust = make(0, 10);
  EXPECT_EQ(with_texture(dust, 1), 500u);
  // The first batch takes its full 500, and the second gets the 200 places left under the cap of
  // 700.
  EXPECT_EQ(with_texture(dust, 7), 200u);
  // Clears the 700 particles, which would otherwise exceed the next cap before the new burst
  // began.
  ec_destroy_all_effects();
  ec_manager.max_particles = 30;
  HarvestingEffect* glows = make(6, 10);
  EXPECT_EQ(glows->particles.size(), 30u);
  // The sparks come first and use up the 30 places, so nothing is left for the glows.
  EXPECT_EQ(with_texture(glows, 6), 0u) << "offered, and refused";
}

TEST_F(Harvesting, ChunksFallFromHighAndDieBelowTheFloor) {
  HarvestingEffect* e = make(1, 1);
  // The centre is raised above the given position before the chunks are made, so they have a
  // height to fall from.
  EXPECT_FLOAT_EQ(e->center.y, position.y + 15.0f);
  HarvestingParticle* p = particles_of<HarvestingParticle>(e).front();
  EXPECT_LT(p->velocity.y, -5.0f);
  // The height is set by hand to either side of -2, which spares the test from moving the chunk
  // through its whole fall.
  p->pos.y = -1.99f;
  EXPECT_TRUE(p->step(1000));
  p->pos.y = -2.01f;
  EXPECT_FALSE(p->step(1000));
}

TEST_F(Harvesting, GlowGrowsForSevenTenthsOfASecondThenShrinksAndFades) {
  HarvestingEffect* e = make(6, 10);
  HarvestingParticle* glow = first_with_texture(e, 6);
  HarvestingParticle* spark = first_with_texture(e, 1);
  ASSERT_NE(glow, nullptr);
  EXPECT_FLOAT_EQ(glow->velocity.y, 0.01f);
  const float spark_size = spark->size;
  // One microsecond before growth ends. The full size is reached although the step is only a tenth
  // of a second long, because growth follows age.
  now += 699999;
  ASSERT_TRUE(glow->step(100000));
  ASSERT_TRUE(spark->step(100000));
  EXPECT_NEAR(glow->size, 15.6f, 0.05f);
  EXPECT_EQ(spark->size, spark_size) << "only the glows grow";
  EXPECT_GE(glow->color[0], 0.4f);
  EXPECT_LE(glow->color[0], 1.0f);
  now += 1000000;
  ASSERT_TRUE(glow->step(1000000));
  // After the turn, size and alpha both halve every two seconds, so one second divides each by the
  // square root of 2.
  EXPECT_NEAR(glow->size, 15.5556f / std::sqrt(2.0f), 0.01f);
  EXPECT_NEAR(glow->alpha, 1.0f / std::sqrt(2.0f), 1e-4f);
  // After k seconds of fading alpha is 2^(-k/2): 0.011 at k = 13 and 0.0078 at k = 14. The loop
  // thus ends well before 20 steps, and the limit turns a glow that never fades into a failure
  // instead of a hang.
  int steps = 0;
  while (glow->step(1000000)) ASSERT_LT(++steps, 20);
  EXPECT_LT(glow->alpha, 0.01f);
}

TEST_F(Harvesting, CoreSparksHoldThenFade) {
  HarvestingEffect* e = make(5, 1);
  HarvestingParticle* spark = first_with_texture(e, 1);
  const float alpha = spark->alpha;
  // The hold includes this very age: the step changes nothing, however long it is. One microsecond
  // more and fading starts.
  now += 220000;
  ASSERT_TRUE(spark->step(100000));
  EXPECT_EQ(spark->alpha, alpha);
  now += 1;
  ASSERT_TRUE(spark->step(100000));
  // Alpha halves six times a second, so 0.1 s gives 2^-0.6, about 0.66. The whole step counts,
  // even though the hold ended only a microsecond ago.
  EXPECT_NEAR(spark->alpha, alpha * std::exp2(-0.6f), 1e-5f);
  EXPECT_FALSE(spark->step(1000000)) << "0.75 x 2^-6.6 is below 0.02";
}

TEST_F(Harvesting, CentreClimbsAndFollowsSideways) {
  HarvestingEffect* e = make(0, 1);
  EXPECT_FLOAT_EQ(e->center.y, position.y + 0.5f);
  position.x += 1.0f;
  // The clock stands still here, so the climb comes from the step's length: 0.3 s raises the
  // centre by 0.1, on top of the 0.5 it starts with. Sideways it takes over the new position at
  // once.
  ASSERT_TRUE(e->step(300000));
  EXPECT_FLOAT_EQ(e->center.x, position.x);
  EXPECT_FLOAT_EQ(e->center.y, position.y + 0.6f);
}

TEST_F(Harvesting, MotesDriftLevelForASecondThenRise) {
  HarvestingEffect* e = make(4, 10);
  EXPECT_EQ(e->drift.y, 0.0f);
  EXPECT_LE(e->drift.x * e->drift.x + e->drift.z * e->drift.z, 1.0001f);
  now += 500000;
  ASSERT_TRUE(e->step(100000));
  EXPECT_EQ(e->drift.y, 0.0f) << "level for the first second";
  // The centre lies at the position plus drift times (age - 1 s). At 0.5 s it is half a drift
  // behind, at one second it passes through the position, and at 1.5 s it is half a drift beyond.
  EXPECT_FLOAT_EQ(e->center.x, position.x - 0.5f * e->drift.x);
  now += 1000000;
  ASSERT_TRUE(e->step(100000));
  // Past the first second the drift has an upward part, drawn between 0 and 1.25, which the height
  // check below then uses at half its value.
  EXPECT_GE(e->drift.y, 0.0f);
  EXPECT_LT(e->drift.y, 1.25f);
  EXPECT_FLOAT_EQ(e->center.y, position.y + 0.5f * e->drift.y);
  // A mote lives 2.5 seconds at least and 6.25 at most, flickering all the while.
  HarvestingParticle* mote = particles_of<HarvestingParticle>(e).front();
  EXPECT_TRUE(mote->step(1000));
  EXPECT_GE(mote->size, 0.5f);
  EXPECT_LT(mote->size, 1.0f);
  // A mote of the first batch is now 6.5 s old, beyond the longest life.
  now += 5000000;
  EXPECT_FALSE(mote->step(1000));
}

TEST_F(Harvesting, RingIsCentredBetweenItsPointsSpreadsFlatAndSinks) {
  HarvestingEffect* e = make(7, 1);
  // Midway between the two points: (1 + 3) / 2, (2 + 4) / 2 and (-3 - 5) / 2.
  EXPECT_FLOAT_EQ(e->center.x, 2.0f);
  EXPECT_FLOAT_EQ(e->center.y, 3.0f);
  EXPECT_FLOAT_EQ(e->center.z, -4.0f);
  HarvestingParticle* p = particles_of<HarvestingParticle>(e).front();
  EXPECT_EQ(p->velocity.y, 0.0f);
  // Kept from before the step, since the particle overwrites its velocity.
  const float vx = p->velocity.x;
  now += 1000000;
  ASSERT_TRUE(p->step(1000));
  // A step of a single millisecond halves the speed, so the slowing follows the age of one second
  // and not the step's length. The sinking speed comes from the age in the same way.
  EXPECT_FLOAT_EQ(p->velocity.x, vx / 2.0f);
  EXPECT_FLOAT_EQ(p->velocity.y, -0.25f);
}

TEST_F(Harvesting, WrongConstructorForAKindGivesAnEffectEndedAtItsFirstStep) {
  ec_manager.last_forced_LOD = 10;
  // The ring kind needs two points and the other kinds one; 8 and -1 are no kinds at all. Each
  // mismatch leaves the effect without spawner and mover, so its step has to return false before
  // it uses either.
  HarvestingEffect* wrong[] = {new HarvestingEffect(&ec_manager, &dead, &position, 7, 10),
                               new HarvestingEffect(&ec_manager, &dead, &position, &second, 3, 10),
                               new HarvestingEffect(&ec_manager, &dead, &position, 8, 10),
                               new HarvestingEffect(&ec_manager, &dead, &position, -1, 10)};
  for (HarvestingEffect* e : wrong) {
    ec_manager.push_back_effect(e);
    EXPECT_TRUE(e->particles.empty());
    EXPECT_EQ(e->spawner, nullptr);
    EXPECT_EQ(e->mover, nullptr);
    EXPECT_FALSE(e->step(1000));
  }
}

TEST_F(Harvesting, RecalledAfterFiveSecondsItsParticlesGoAtTheirNextStep) {
  HarvestingEffect* e = make(3, 1);
  EXPECT_EQ(e->expiry_time(), e->born + 5000000);
  HarvestingParticle* p = particles_of<HarvestingParticle>(e).front();
  ASSERT_TRUE(p->step(1000));
  // The flag is raised by hand, as no manager tick runs here to reach the expiry time. The same
  // particle survived the step just before, so the recall alone ends it.
  e->recall = true;
  EXPECT_FALSE(p->step(1000));
}

// ---- the creation calls ----

class HarvestingCalls : public Harvesting {
 protected:
  void SetUp() override {
    Harvesting::SetUp();
    actor = std::make_unique<actor_record>();
    actor->actor_id = 41;
    actor->x = 1.0;
    actor->y = 2.0;
  }
  std::unique_ptr<actor_record> actor;
};

// What one type should give: its kind, whether the handle follows the actor, and whether it stands
// at the actor's ground point.
struct ActorCallCase {
  int type;
  int kind;
  bool anchored;
  bool on_ground;
};

class HarvestingTypes : public HarvestingCalls, public testing::WithParamInterface<ActorCallCase> {};

TEST_P(HarvestingTypes, TypeChoosesTheKindAndWhereItStands) {
  const ActorCallCase c = GetParam();
  ec_effect_handle* h = ec_add_harvesting_effect(actor.get(), c.type, 10);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->effect->kind(), ec::EC_HARVESTING);
  EXPECT_EQ(static_cast<HarvestingEffect*>(h->effect)->harvesting_kind, c.kind);
  // -1 marks a handle that follows no actor.
  EXPECT_EQ(h->anchor_actor, c.anchored ? 41 : -1);
  if (c.on_ground) {
    const ec::Vec3 ground = ec_point_ground(actor.get());
    EXPECT_EQ(h->position.x, ground.x);
    EXPECT_EQ(h->position.y, ground.y);
    EXPECT_EQ(h->position.z, ground.z);
  }
  // This also shows that the right constructor was used for the kind, since the wrong one gives an
  // effect with no particles.
  EXPECT_FALSE(h->effect->particles.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, HarvestingTypes,
                         testing::Values(ActorCallCase{0, 0, false, true}, ActorCallCase{1, 1, false, true},
                                         ActorCallCase{2, 2, false, true}, ActorCallCase{3, 3, false, true},
                                         ActorCallCase{4, 4, true, false}, ActorCallCase{5, 5, true, false},
                                         ActorCallCase{6, 6, true, false}, ActorCallCase{7, 7, true, false}));

TEST_F(HarvestingCalls, RangeUnknownTypesAndPointCalls) {
  orvane_test::LogWatch log;
  EXPECT_EQ(ec_add_harvesting_effect(actor.get(), 8, 10), nullptr);
  EXPECT_EQ(ec_add_harvesting_effect(actor.get(), -1, 10), nullptr);
  EXPECT_TRUE(log.has("ec_add_harvesting_effect: no harvesting type 8"));
  // The null actor is refused before anything is read from it.
  EXPECT_EQ(ec_add_actor_harvesting_effect_kind7(nullptr, 10), nullptr);

  ec_effect_handle* h = ec_add_harvesting_effect_kind6(10, 3.0f, 4.0f, 0.5f);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->position.x, 3.0f);
  // The last argument is the height and becomes y, while the map's y is negated into z.
  EXPECT_EQ(h->position.y, 0.5f);
  EXPECT_EQ(h->position.z, -4.0f);
  EXPECT_EQ(h->anchor_actor, -1);
  // 21 units is the harvesting range; the circle itself is out.
  EXPECT_EQ(ec_add_harvesting_effect_kind0(10, 21.0f, 0.0f, 0.0f), nullptr);
  EXPECT_NE(ec_add_harvesting_effect_kind0(10, 20.9f, 0.0f, 0.0f), nullptr);
  // Beyond the range of 21, so the actor calls are held to the same limit as the point calls.
  actor->x = 30.0;
  EXPECT_EQ(ec_add_actor_harvesting_effect_kind5(actor.get(), 10), nullptr);
}

}  // namespace
