// Glow effects without GL: the bursts of each look at level 10 and at the manager's cap (the
// second white flash skipped after a refused first, the red figure asking for every point),
// the sparkles' and the ring's four seconds, the size curve of the spell bursts, look 4's turn
// and pull back, the end of a look above 22, expiry and recall; and the creation calls' range,
// anchors and ground look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "actors/actors.h"
#include "effect_fixture.h"
#include "eye_candy/effect_glow.h"
#include "support/test_support.h"

using ec::GlowEffect;
using ec::GlowParticle;

namespace {

// Makes a glow look at a forced level of detail, then checks the particles it holds or steps the
// effect and single particles by hand. Time enters twice: the shared clock now gives ages, while
// the argument of step gives the elapsed time to apply, so the tests move the two separately. The
// particle cap has to be set before an effect is made, because its first burst is already there
// when make returns. Refused particles leave nothing to inspect, so those tests compare how far
// the rand() sequence has advanced. The last tests use the creation calls, where an actor gives
// the place and the camera decides the range.
constexpr int SEED = 1234;

class Glow : public ec_test::EffectKindTest {
 protected:
  // The effect itself always asks for level 10; the parameter is the manager's forced level, which
  // has to be in place before the constructor runs.
  GlowEffect* make(int look, uint16_t level = 10) {
    ec_manager.last_forced_LOD = level;
    auto* effect = new GlowEffect(&ec_manager, &dead, &position, look, 10);
    ec_manager.push_back_effect(effect);
    return effect;
  }
  static int with_texture(const ec::Effect* e, int texture) {
    int n = 0;
    // The comparison counts as 0 or 1, so the sum is the number of matches.
    for (GlowParticle* p : particles_of<GlowParticle>(e)) n += p->texture == texture;
    return n;
  }
  // The effect receives the address of this member, so assigning to it moves the centre of a
  // living effect.
  ec::Vec3 position{1.0f, 2.0f, -3.0f};
  bool dead = false;
};

// Particles each look asks for at level 10, when the manager takes them all.
struct CountCase {
  int look;
  size_t particles;
};

class GlowCounts : public Glow, public testing::WithParamInterface<CountCase> {};

TEST_P(GlowCounts, AtLevelTen) {
  ec_manager.max_particles = 100000;
  GlowEffect* e = make(GetParam().look);
  EXPECT_EQ(e->particles.size(), GetParam().particles);
}

// The 642 of look 0 is a burst of 640 and two white flashes. Look 13 starts with one particle
// because its ring is fed later by the effect's steps, and 23 lies past the last look.
INSTANTIATE_TEST_SUITE_P(Looks, GlowCounts,
                         testing::Values(CountCase{0, 642}, CountCase{1, 642}, CountCase{2, 642}, CountCase{3, 640},
                                         CountCase{4, 640}, CountCase{5, 640}, CountCase{6, 1920},
                                         CountCase{7, 1920}, CountCase{8, 40}, CountCase{10, 800},
                                         CountCase{13, 1}, CountCase{21, 40}, CountCase{22, 92},
                                         CountCase{23, 0}));

TEST_F(Glow, LookZeroIsFaintYellowGreenWithTwoWhiteFlashes) {
  ec_manager.max_particles = 100000;
  GlowEffect* e = make(0);
  // Texture 3 marks the burst and texture 0 the flashes, which lets the loop below tell them
  // apart.
  EXPECT_EQ(with_texture(e, 3), 640);
  ASSERT_EQ(with_texture(e, 0), 2);
  for (GlowParticle* p : particles_of<GlowParticle>(e)) {
    if (p->texture == 0) {
      EXPECT_EQ(p->alpha, 1.0f);
      EXPECT_EQ(p->color[0], 1.0f);
      EXPECT_EQ(p->pos.y, position.y);
    } else {
      EXPECT_EQ(p->alpha, 0.05f);
      EXPECT_GE(p->color[0], 0.4f);
      EXPECT_LT(p->color[0], 0.7f);
      EXPECT_EQ(p->color[1], 0.7f);
      EXPECT_EQ(p->color[2], 0.2f);
    }
    // Larger at lower detail: (U + 0.5) x size x 15 / (L + 5).
    EXPECT_LE(p->size, (p->texture == 0 ? 7.5f : 0.65f) * 1.5f * 15.0f / 15.0f + 1e-5f);
  }
}

TEST_F(Glow, ARefusedFirstWhiteFlashSkipsTheSecond) {
  // The draws left after the burst tell how many particles were made: each takes one for its
  // size. With room for the burst only, one white flash is tried; with room for one more, both.
  ec_manager.max_particles = 640;
  srand(SEED);
  make(0);
  ASSERT_EQ(ec_manager.particle_count(), 640u);
  // With the cap at 640 the sequence stands just past the burst and one refused flash. The number
  // after this one is kept too, as it is what a single further try would leave next in line.
  const int after_one = rand();
  const int after_one_next = rand();
  // The first 640 particles must go, or they would still count against the new cap and the second
  // run could not repeat the burst.
  ec_destroy_all_effects();

  ec_manager.max_particles = 641;
  srand(SEED);
  make(0);
  ASSERT_EQ(ec_manager.particle_count(), 641u);
  const int after_two = rand();
  // The second run draws for the burst and two flashes, one draw more than the first, so its next
  // number is the first run's second. Had the first run also tried two flashes, both runs would
  // have used equally many draws and after_two would equal after_one.
  EXPECT_EQ(after_one_next, after_two) << "one flash tried, not two";
  EXPECT_NE(after_one, after_two);
}

TEST_F(Glow, TheRedFigureAsksForEveryPointEvenAfterARefusal) {
  ec_manager.max_particles = 0;
  srand(SEED);
  GlowEffect* e = make(22);
  EXPECT_TRUE(e->particles.empty());
  // Each of the 92 points uses one draw even when refused. Stopping at the first refusal would
  // leave the sequence after one draw, and this number would not match the one read after 92 draws
  // below.
  const int after = rand();
  srand(SEED);
  for (int i = 0; i < 92; ++i) rand();
  EXPECT_EQ(rand(), after);
}

TEST_F(Glow, ALookAbove22EndsAtItsFirstStep) {
  GlowEffect* e = make(23);
  EXPECT_TRUE(e->particles.empty());
  // With no particles and nothing left to feed, the step reports the end at once.
  EXPECT_FALSE(e->step(100000));
}

TEST_F(Glow, SparklesStopAfterFourSeconds) {
  ec_manager.max_particles = 100000;
  GlowEffect* e = make(9);
  ASSERT_EQ(e->particles.size(), 40u);
  // The constant is the last age at which sparkles are still added, so this step brings another
  // 40; one microsecond later the feed is closed. The first 40 still count because no particle is
  // stepped here.
  now += ec::GLOW_FEED_LAST_AGE_USEC;
  ASSERT_TRUE(e->step(100000));
  EXPECT_EQ(e->particles.size(), 80u);
  now += 1;
  ASSERT_TRUE(e->step(100000));
  EXPECT_EQ(e->particles.size(), 80u) << "four seconds have passed";
}

TEST_F(Glow, TheRingGrowsForFourSecondsAroundTheCentre) {
  ec_manager.max_particles = 100000;
  GlowEffect* e = make(13);
  now += 1000000;
  ASSERT_TRUE(e->step(100000));
  // A tenth of a second gives eight or nine groups of four.
  const size_t made = e->particles.size() - 1;
  EXPECT_GE(made, 32u);
  EXPECT_LE(made, 36u);
  for (GlowParticle* p : particles_of<GlowParticle>(e)) {
    // The particle from birth has an older time stamp and does not lie on the ring, so it is
    // passed over.
    if (p->born != now) continue;
    EXPECT_NEAR(std::hypot(p->pos.x - position.x, p->pos.z - position.z), 0.5f, 1e-4f) << "radius (1 + 1) / 4";
    EXPECT_EQ(p->pos.y, position.y);
  }
  // The age is now exactly four seconds, which is already too late for the ring.
  now += 3000000;
  const size_t before = e->particles.size();
  ASSERT_TRUE(e->step(100000));
  EXPECT_EQ(e->particles.size(), before) << "four seconds have passed";
}

TEST_F(Glow, SpellBurstsTakeTheirSizeFromTheirAge) {
  ec_manager.max_particles = 1;
  GlowEffect* e = make(1);
  GlowParticle* p = particles_of<GlowParticle>(e).at(0);
  // A step of zero length still sets the size, since it is worked out from now and the birth time
  // and not summed over steps.
  EXPECT_TRUE(p->step(0));
  EXPECT_EQ(p->size, 0.0f) << "nothing at birth";
  now += 666667;
  EXPECT_TRUE(p->step(0));
  // 32 x 0.6667 = 21.33, divided by e = 2.718, gives about 7.85.
  EXPECT_NEAR(p->size, 32.0 * (2.0 / 3.0) / std::exp(1.0), 1e-3);
  EXPECT_EQ(p->color[0], 1.0f);
}

TEST_F(Glow, LookFourTurnsAboutTheAnchorAndIsPulledBack) {
  ec_manager.max_particles = 1;
  GlowEffect* e = make(4);
  GlowParticle* p = particles_of<GlowParticle>(e).at(0);
  // One unit east of the anchor, a hundredth of a second: a small turn, no pull.
  p->pos = ec::Vec3(position.x + 1.0f, 5.0f, position.z);
  EXPECT_TRUE(p->step(10000));
  EXPECT_NEAR(p->pos.x - position.x, 1.0f, 1e-3f);
  // The turn is half a circle a second, from +x towards +z: 0.01 s gives 0.0314 radians.
  EXPECT_NEAR(p->pos.z - position.z, std::sin(0.01 * M_PI), 1e-4f);
  // Three units away: pulled in by 32 x 0.025.
  p->pos = ec::Vec3(position.x + 3.0f, 5.0f, position.z);
  // One microsecond makes the turn negligible, and the pull does not shrink with the step. It
  // stops after 32 pulls although the particle is still outside: 3 - 0.8 = 2.2.
  EXPECT_TRUE(p->step(1));
  EXPECT_NEAR(std::hypot(p->pos.x - position.x, p->pos.z - position.z), 2.2f, 1e-3f);
  // Just beyond the ring: pulled until inside it.
  p->pos = ec::Vec3(position.x + 1.31f, 5.0f, position.z);
  EXPECT_TRUE(p->step(1));
  // Three pulls of 0.025 were needed: 1.31, 1.285, 1.26, 1.235. The edge of the ring therefore
  // lies between the last two.
  EXPECT_NEAR(std::hypot(p->pos.x - position.x, p->pos.z - position.z), 1.235f, 1e-3f);
  EXPECT_EQ(p->pos.y, 5.0f);
}

TEST_F(Glow, ParticlesFollowTheCentreAndDieOnceRecalled) {
  ec_manager.max_particles = 100000;
  GlowEffect* e = make(6);
  EXPECT_EQ(e->expiry_time(), e->born + 7500000);
  GlowParticle* p = particles_of<GlowParticle>(e).at(0);
  position = ec::Vec3(position.x + 0.5f, position.y + 0.25f, position.z);
  const ec::Vec3 before = p->pos;
  // The effect's step must come before the particle's: it measures how far the centre has moved
  // into shift, which the particle then adds to its own position.
  ASSERT_TRUE(e->step(1000));
  EXPECT_FLOAT_EQ(e->shift.x, 0.5f);
  EXPECT_FLOAT_EQ(e->shift.y, 0.25f);
  EXPECT_TRUE(p->step(1000));
  EXPECT_FLOAT_EQ(p->pos.x, before.x + 0.5f);
  EXPECT_FLOAT_EQ(p->pos.y, before.y + 0.25f);
  e->recall = true;
  const size_t count = e->particles.size();
  // A recalled effect stays alive while it holds particles but feeds no new ones; the particles
  // end themselves by returning false from their next step.
  EXPECT_TRUE(e->step(1000)) << "waits for its particles";
  EXPECT_EQ(e->particles.size(), count);
  EXPECT_FALSE(p->step(1000));
}

// ---- the creation calls ----

class GlowCalls : public Glow {
 protected:
  void SetUp() override {
    Glow::SetUp();
    you->actor_id = 77;
    you->x = 3.0;
    you->y = 4.0;
    // Tile numbers are twice the coordinates, so tile 6 begins at 3.0.
    you->tile_x = 6;
    you->tile_y = 8;
  }
  std::unique_ptr<actor_record> you = std::make_unique<actor_record>();
};

TEST_F(GlowCalls, EveryLookFollowsTheActorAndLookSevenStandsOnTheGround) {
  ec_effect_handle* (*const calls[])(actor_record*, int) = {
      ec_add_glow_effect_kind0,  ec_add_glow_effect_kind1,  ec_add_glow_effect_kind2,  ec_add_glow_effect_kind3,
      ec_add_glow_effect_kind4,  ec_add_glow_effect_kind5,  ec_add_glow_effect_kind6,  ec_add_glow_effect_kind7,
      ec_add_glow_effect_kind8,  ec_add_glow_effect_kind9,  ec_add_glow_effect_kind10, ec_add_glow_effect_kind11,
      ec_add_glow_effect_kind12, ec_add_glow_effect_kind13, ec_add_glow_effect_kind14, ec_add_glow_effect_kind15,
      ec_add_glow_effect_kind16, ec_add_glow_effect_kind17, ec_add_glow_effect_kind18, ec_add_glow_effect_kind19,
      ec_add_glow_effect_kind20, ec_add_glow_effect_kind21, ec_add_glow_effect_kind22};
  for (int look = 0; look <= 22; ++look) {
    ec_effect_handle* h = calls[look](you.get(), 6);
    ASSERT_NE(h, nullptr) << look;
    const auto* e = dynamic_cast<GlowEffect*>(h->effect);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, look);
    EXPECT_EQ(e->desired_LOD, 6);
    EXPECT_EQ(h->anchor_actor, 77);
    if (look == 7) {
      // Look 7 stands a quarter unit further along both axes than the actor's coordinates, and the
      // map's y becomes a negative z.
      EXPECT_FLOAT_EQ(h->position.x, 3.25f);
      EXPECT_FLOAT_EQ(h->position.z, -4.25f);
    }
  }
  EXPECT_EQ(ec_glow_count(), 23);
  EXPECT_EQ(ec_glow_at(7).kind, 7);
  EXPECT_EQ(ec_glow_at(7).actor_id, 77);
}

TEST_F(GlowCalls, MadeOnlyWithinTheirRangeAndOnlyForTheirLooks) {
  // The camera holds negated map coordinates, so this puts the viewer at x = 26 against the
  // actor's 3.
  camera_x = -3.0f - 23.0f;  // 23 units east of you: in range
  camera_y = -4.0f;
  EXPECT_NE(ec_add_glow_effect(you.get(), 5, 10), nullptr);
  camera_x = -3.0f - 23.5f;
  EXPECT_EQ(ec_add_glow_effect(you.get(), 5, 10), nullptr) << "on the range circle";
  // Back over the actor, so that distance cannot be the reason for the refusals that follow.
  camera_x = -3.0f;
  EXPECT_EQ(ec_add_glow_effect(nullptr, 5, 10), nullptr);
  orvane_test::LogWatch log;
  EXPECT_EQ(ec_add_glow_effect(you.get(), 23, 10), nullptr);
  EXPECT_EQ(ec_add_glow_effect(you.get(), -1, 10), nullptr);
  EXPECT_TRUE(log.has("there is no glow 23")) << log.text();
  // Only the first call added a glow; the refused ones left no entry behind.
  EXPECT_EQ(ec_glow_count(), 1);
}

TEST_F(GlowCalls, TheLevelUpNamesMakeTheirLooks) {
  ec_effect_handle* (*const calls[])(actor_record*, int) = {
      ec_add_level_up_glow,                ec_add_overall_level_glow,           ec_add_attack_level_glow,
      ec_add_defense_level_glow,           ec_add_harvesting_level_glow,        ec_add_alchemy_level_glow_left,
      ec_add_alchemy_level_glow_right,     ec_add_magic_level_glow,             ec_add_potion_level_glow_left,
      ec_add_potion_level_glow_right,      ec_add_summoning_level_glow,         ec_add_manufacturing_level_glow_left,
      ec_add_manufacturing_level_glow_right, ec_add_crafting_level_glow_left,   ec_add_crafting_level_glow_right,
      ec_add_engineering_level_glow_left,  ec_add_engineering_level_glow_right, ec_add_tailoring_level_glow_left,
      ec_add_tailoring_level_glow_right,   ec_add_ranging_level_glow};
  for (auto call : calls) call(you.get(), 10);
  ASSERT_EQ(ec_glow_count(), 20);
  // The table's order matters: entry 0 must make look 3 and entry 19 look 22.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ec_glow_at(i).kind, i + 3);
}

}  // namespace
