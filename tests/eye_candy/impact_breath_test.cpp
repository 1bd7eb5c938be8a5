// Impacts and breath: counts by the manager's forced level whatever the caller asks, where an
// impact starts and how its particles leave, which particles burn, how particles fade and
// die; the breath's puff, stream spacing, level changes, burning times, spark streaks and the
// smoke it leaves; sizes that are no number refused at the call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effect_fixture.h"
#include "eye_candy/effect_breath.h"
#include "eye_candy/effect_impact.h"
#include "support/test_support.h"

namespace {

using ec::BreathEffect;
using ec::BreathParticle;
using ec::BreathSmokeParticle;
using ec::ImpactEffect;
using ec::ImpactParticle;

using ImpactCall = ec_effect_handle* (*)(int, float, float, float, float, float, float, float);
// Tests pick a call by its index here, so the order matters: 0 to 3 are the numbered kinds and 4
// is the damage impact, the blood burst.
constexpr ImpactCall IMPACT_CALLS[] = {ec_add_impact_effect_kind0, ec_add_impact_effect_kind1,
                                       ec_add_impact_effect_kind2, ec_add_impact_effect_kind3,
                                       ec_add_damage_impact_effect};
using BreathCall = ec_effect_handle* (*)(int, float, float, float, float, float, float, float);
// Indexed by breath kind, 0 to 5; the tests lean on this order for the kinds that smoke (0) or
// sparkle (4).
constexpr BreathCall BREATH_CALLS[] = {ec_add_breath_effect_kind0, ec_add_breath_effect_kind1,
                                       ec_add_breath_effect_kind2, ec_add_breath_effect_kind3,
                                       ec_add_breath_effect_kind4, ec_add_breath_effect_kind5};

class Impact : public ec_test::EffectKindTest {
 protected:
  // The forced level is set before the call because the particles are made during creation.
  // Position is fixed at 3, 4, 1 and the direction has only an x part, so dx = 0 gives a zero
  // direction. A refused creation is recorded as a failure and returns null.
  ImpactEffect* make(int kind, uint16_t forced, int desired, float strength = 4.0f, float dx = 1.0f) {
    ec_manager.last_forced_LOD = forced;
    ec_effect_handle* h = IMPACT_CALLS[kind](desired, 3.0f, 4.0f, 1.0f, dx, 0.0f, 0.0f, strength);
    EXPECT_NE(h, nullptr);
    return h ? static_cast<ImpactEffect*>(h->effect) : nullptr;
  }
};

TEST_F(Impact, CountsFollowTheForcedLevelWhateverTheDesiredOne) {
  struct Case {
    int kind;
    uint16_t forced;
    int desired;
    // The count scales with the forced level alone: 50 a level for kinds 0 to 3 and 20 for kind 4.
    // Kind 2 at level 4 gives 200 even though 10 was desired.
    size_t count;
  } cases[] = {{0, 10, 1, 500}, {0, 10, 10, 500}, {4, 10, 3, 200}, {0, 1, 10, 50},
               {4, 1, 10, 20},  {2, 4, 10, 200},  {3, 2, 10, 100}, {4, 0, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " forced " << c.forced << " desired " << c.desired);
    ImpactEffect* e = make(c.kind, c.forced, c.desired);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->particles.size(), c.count);
    // An effect that holds no particles ends at its first step, which the level 0 case shows.
    EXPECT_EQ(e->step(1000), c.count > 0);
    ec_destroy_all_effects();
  }
}

TEST_F(Impact, AZeroDirectionStartsAtThePointAndThrowsEveryWay) {
  ImpactEffect* e = make(0, 10, 10, 4.0f, 0.0f);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->center.x, 3.0f);
  EXPECT_FLOAT_EQ(e->center.y, 1.0f);
  // The call's coordinates are turned for the engine: height becomes y, and the map's y becomes
  // negative z. So 3, 4, 1 ends up as 3, 1, -4.
  EXPECT_FLOAT_EQ(e->center.z, -4.0f);
  EXPECT_EQ(e->velocity.magnitude_squared(), 0.0f);
  // Each leaves at the spread's length over its base size b = size / (0.3 x 1.3 x strength).
  ec::Vec3 sum;
  for (ImpactParticle* p : particles_of<ImpactParticle>(e)) {
    const float b = p->size / (0.3f * 1.3f * 4.0f);
    // Multiplying by b undoes the division and leaves the bare spread vector, whose length is 0.3.
    // At strength 4 a size of 0.78 gives b = 0.78 / 1.56 = 0.5, so that particle leaves at speed
    // 0.6.
    EXPECT_NEAR(p->velocity.magnitude() * b, 0.3f, 1e-4f);
    sum += p->velocity * b;
  }
  // Vectors of length 0.3 in random directions nearly cancel: the mean of 500 is typically about
  // 0.3 / sqrt(500) = 0.013, well inside the limit. A favoured direction would push it over.
  EXPECT_LT(sum.magnitude() / 500.0f, 0.05f);

  // A direction moves the start back along it and throws the burst against it.
  ImpactEffect* aimed = make(0, 10, 10, 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(aimed->center.x, 2.0f);
  EXPECT_NEAR(aimed->velocity.x, 2.0 * 0.44 * 2.0, 1e-5);
}

TEST_F(Impact, BloodAndTheLargeSplashDrawWithoutBurn) {
  ImpactEffect* blood = make(4, 10, 10, 9.0f);
  for (ImpactParticle* p : particles_of<ImpactParticle>(blood)) {
    EXPECT_EQ(p->burn_amount(), 0.0f);
    EXPECT_EQ(p->base_light(), 0.0f);
    EXPECT_FLOAT_EQ(p->alpha, 0.5f);
  }
  ImpactEffect* splash = make(3, 10, 10);
  int large = 0, small = 0;
  for (ImpactParticle* p : particles_of<ImpactParticle>(splash)) {
    // Texture 1 marks the large splash particles; the rest burn fully.
    if (p->texture_kind == 1) {
      ++large;
      EXPECT_EQ(p->burn_amount(), 0.0f);
      EXPECT_FLOAT_EQ(p->alpha, 0.5f);
    } else {
      ++small;
      EXPECT_EQ(p->burn_amount(), 1.0f);
    }
  }
  // Each particle's look is random, so the share is only near 0.4: between 160 and 240 large ones
  // out of 500 pass.
  EXPECT_NEAR(large / 500.0, 0.4, 0.08);
  EXPECT_EQ(large + small, 500);
  ImpactEffect* spray = make(1, 10, 10);
  for (ImpactParticle* p : particles_of<ImpactParticle>(spray)) EXPECT_EQ(p->burn_amount(), 1.0f);
}

TEST_F(Impact, StrengthZeroGivesStillParticlesOfNoSizeThatFadeAway) {
  // Made by a direct call, not through make, because the test needs the handle to see when the
  // manager marks the effect dead.
  ec_manager.last_forced_LOD = 10;
  ec_effect_handle* h = ec_add_damage_impact_effect(10, 3.0f, 4.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->effect->particles.size(), 200u);
  for (ImpactParticle* p : particles_of<ImpactParticle>(h->effect)) {
    EXPECT_EQ(p->size, 0.0f);
    EXPECT_EQ(p->velocity.magnitude_squared(), 0.0f);
  }
  // Stepped by the manager, the burst is gone well before its five seconds.
  ec_manager.framerate = 100.0f;
  ec_manager.time_diff = 100000;
  // Thirty ticks of 100000 us are 3 s at most. The clock and time_diff move by the same amount, so
  // fading by step and ageing by clock agree.
  for (int tick = 0; tick < 30 && !h->dead; ++tick) {
    now += 100000;
    ec_manager.advance();
  }
  // The particle count is read only while the handle is alive, since a dead one may no longer have
  // an effect to look at.
  EXPECT_TRUE(h->dead) << (h->dead ? 0 : h->effect->particles.size()) << " particles left";
}

TEST_F(Impact, AParticleDiesOnceItsAlphaFallsBelowTheLimit) {
  ImpactEffect* e = make(4, 1, 1);
  ImpactParticle* p = particles_of<ImpactParticle>(e).front();
  // Just above the limit of 0.02, so that a few short steps cross it.
  p->alpha = 0.021f;
  bool alive = true;
  while (alive) {
    const float before = p->alpha;
    // The step that takes alpha below the limit is the one that returns false. Called directly, it
    // leaves the particle in place, so its alpha can still be read after the loop.
    alive = p->step(10000);
    if (alive) EXPECT_GE(p->alpha, 0.02f);
    EXPECT_LE(p->alpha, before);
  }
  EXPECT_LT(p->alpha, 0.02f);
}

TEST_F(Impact, SizesThatAreNoNumberMakeNothing) {
  orvane_test::LogWatch log;
  // NaN needs its own case: every ordered comparison with it is false, so a plain test for less
  // than zero would let it through.
  for (float strength : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(ec_add_damage_impact_effect(10, 1, 1, 1, 0, 0, 0, strength), nullptr);
    EXPECT_EQ(ec_add_breath_effect_kind0(10, 1, 1, 1, 2, 2, 2, strength), nullptr);
  }
  EXPECT_TRUE(log.has("ec_add_damage_impact_effect: the strength"));
  EXPECT_TRUE(log.has("ec_add_breath_effect_kind0: the scale"));
  // Far from the camera nothing is made either.
  EXPECT_EQ(ec_add_damage_impact_effect(10, 100, 100, 0, 0, 0, 0, 1.0f), nullptr);
}

class Breath : public ec_test::EffectKindTest {
 protected:
  BreathEffect* make(int kind, uint16_t forced, int desired = 10, float scale = 1.0f) {
    ec_manager.last_forced_LOD = forced;
    ec_effect_handle* h = BREATH_CALLS[kind](desired, 1.0f, 2.0f, 1.0f, 3.0f, 2.0f, 1.0f, scale);
    EXPECT_NE(h, nullptr);
    return h ? static_cast<BreathEffect*>(h->effect) : nullptr;
  }
};

TEST_F(Breath, ThePuffAndTheStreamSpacingFollowTheLevel) {
  struct Case {
    uint16_t level;
    size_t puff;
    ec::Usec spacing;
  } cases[] = {{10, 640, 1200}, {1, 64, 39000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The cap is raised so that refused particles cannot distort the counts.
    ec_manager.max_particles = 100000;
    BreathEffect* e = make(0, c.level);
    ASSERT_EQ(e->particles.size(), c.puff);
    EXPECT_TRUE(e->step(10 * c.spacing));
    EXPECT_EQ(e->particles.size(), c.puff + 10);
    // A particle comes at the start of each spacing; what is owed is carried on.
    EXPECT_TRUE(e->step(c.spacing / 2));
    // The ten whole spacings left nothing owed, so half a spacing already brings the next
    // particle. The second half only completes that spacing, and one more microsecond opens
    // another.
    EXPECT_EQ(e->particles.size(), c.puff + 11);
    EXPECT_TRUE(e->step(c.spacing / 2));
    EXPECT_EQ(e->particles.size(), c.puff + 11);
    EXPECT_TRUE(e->step(1));
    EXPECT_EQ(e->particles.size(), c.puff + 12);
    // After 1.1 s the stream stops.
    now += 1100001;
    EXPECT_TRUE(e->step(100 * c.spacing));
    EXPECT_EQ(e->particles.size(), c.puff + 12);
    ec_destroy_all_effects();
  }
}

TEST_F(Breath, LevelChangesSetTheSpacingAndSize) {
  BreathEffect* e = make(1, 10, 10, 2.0f);
  e->set_detail_level(5.0f);
  EXPECT_EQ(e->LOD, 5);
  // The spacing is 3000 divided by the level for this kind: 600 at level 5 and 300 at level 10.
  // Level 0 gets the same 3000 as level 1 would.
  EXPECT_EQ(e->spawn_interval, 600.0f);
  EXPECT_FLOAT_EQ(e->particle_size, static_cast<float>(std::sqrt(5.0) * 2.0 / std::sqrt(10.0)));
  e->set_detail_level(5.9f);  // less than one away: nothing changes
  EXPECT_EQ(e->LOD, 5);
  e->set_detail_level(7.0f);
  // 9.6 is more than one away from 7, so it is taken, and it is rounded to 10 rather than cut to
  // 9.
  e->set_detail_level(9.6f);
  EXPECT_EQ(e->LOD, 10);
  EXPECT_EQ(e->spawn_interval, 300.0f);
  // A level of 0 never divides by it.
  e->set_detail_level(0.0f);
  EXPECT_EQ(e->LOD, 0);
  EXPECT_EQ(e->spawn_interval, 3000.0f);
}

TEST_F(Breath, AFullManagerGivesAnEffectThatEndsAtItsFirstStep) {
  // The cap must be 0 before creation, since the puff is made there. The handle still comes back,
  // only with an empty effect.
  ec_manager.max_particles = 0;
  BreathEffect* e = make(3, 10);
  EXPECT_TRUE(e->particles.empty());
  EXPECT_FALSE(e->step(1000));
}

TEST_F(Breath, StreamParticlesBurnOnlyBriefly) {
  BreathEffect* e = make(2, 10);
  ASSERT_TRUE(e->step(1200));
  BreathParticle* stream = nullptr;
  for (BreathParticle* p : particles_of<BreathParticle>(e))
    if (p->texture_kind == 1) stream = p;  // the pale stream, after the green puff
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->state, BreathParticle::BURNING);
  // Burning ends by the clock, just past 100 ms; the step itself is only 1 us long.
  now += 100001;
  stream->step(1);
  EXPECT_EQ(stream->state, BreathParticle::FADING);
}

TEST_F(Breath, KindZeroLeavesSmokeThatThickensThenThins) {
  BreathEffect* e = make(0, 10);
  BreathParticle* p = particles_of<BreathParticle>(e).front();
  p->state = BreathParticle::FADING;
  // Just above the point where a fading particle of this kind turns to smoke, so one step crosses
  // it.
  p->alpha = 0.049f;
  const size_t before = e->particles.size();
  // The particle stays alive after turning FADED, so the total grows by exactly the one smoke
  // particle.
  ASSERT_TRUE(p->step(1000));
  EXPECT_EQ(p->state, BreathParticle::FADED);
  ASSERT_EQ(particles_of<BreathSmokeParticle>(e).size(), 1u);
  EXPECT_EQ(e->particles.size(), before + 1);

  BreathSmokeParticle* smoke = particles_of<BreathSmokeParticle>(e).front();
  EXPECT_FLOAT_EQ(smoke->alpha, 0.06f);
  // The smoke thickens from 0.06 towards 0.4 in state 0, and turns to state 1 somewhere between
  // 160 and 180 ms.
  for (int ms = 0; ms < 160; ++ms) ASSERT_TRUE(smoke->step(1000));
  EXPECT_EQ(smoke->state, 0);
  for (int ms = 160; ms < 180; ++ms) ASSERT_TRUE(smoke->step(1000));
  EXPECT_EQ(smoke->state, 1);
  EXPECT_LE(smoke->alpha, 0.4f);
  EXPECT_GT(smoke->alpha, 0.39f);
  int steps = 0;
  while (smoke->step(100000)) ++steps;
  EXPECT_GT(steps, 10);
}

TEST_F(Breath, SparklingBreathSometimesLeavesAStreakOfTwelve) {
  ec_manager.max_particles = 1000000;
  BreathEffect* e = make(4, 10);
  const size_t puff = e->particles.size();
  // The list is gathered before the loop, so sparks added by these steps are not stepped in turn.
  for (BreathParticle* p : particles_of<BreathParticle>(e)) {
    p->state = BreathParticle::FADING;
    p->alpha = 0.039f;
    p->step(1000);
    EXPECT_EQ(p->state, BreathParticle::FADED);
  }
  // One in 64 of 640 leaves twelve sparks of texture 3, already faded.
  const size_t sparks = e->particles.size() - puff;
  EXPECT_EQ(sparks % 12, 0u);
  EXPECT_GT(sparks, 0u);
  // About ten streaks are expected (640 / 64), or 120 sparks. The bounds allow 1 to 29 streaks,
  // wide enough for chance.
  EXPECT_LT(sparks, 12u * 30);
  for (BreathParticle* p : particles_of<BreathParticle>(e))
    if (p->texture_kind == 3) EXPECT_EQ(p->state, BreathParticle::FADED);
}

TEST_F(Breath, RecallEndsEveryParticleAtItsNextStep) {
  BreathEffect* e = make(5, 3);
  ASSERT_FALSE(e->particles.empty());
  now += 5000001;
  EXPECT_LT(e->expiry_time(), now);
  // The flag is set directly on the effect, and each particle reads it at its own next step.
  e->recall = true;
  for (BreathParticle* p : particles_of<BreathParticle>(e)) EXPECT_FALSE(p->step(1000));
}

}  // namespace
