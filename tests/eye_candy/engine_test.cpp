// The effect engine without GL: level of detail from the particle count and the frame rate,
// culling around the camera centre, the particle cap, thinning, effect and particle life,
// the helpers, the quads written for a particle and its trail, the atlas layout (and the
// generated atlas file), the open-cylinder geometry and the log stream.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "eye_candy/eye_candy.h"
#include "gfx/dds.h"
#include "gfx/images.h"
#include "settable_effect.h"
#include "support/test_support.h"

using ec_test::SettableEffect;
using ec_test::SettableParticle;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

ec::Usec fake_now = 1000000000;
ec::Usec fake_clock() { return fake_now; }

class Engine : public testing::Test {
 protected:
  void SetUp() override {
    ec::set_time_source(fake_clock);
    srand(7);
  }
  void TearDown() override { ec::set_time_source(nullptr); }

  SettableEffect* add_effect(ec::Vec3* where, bool* dead, int kind = ec::EC_LAMP) {
    auto* e = new SettableEffect(&manager, where, dead, kind);
    manager.push_back_effect(e);
    return e;
  }
  void fill(SettableEffect* e, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(manager.push_back_particle(new SettableParticle(e, ec::Vec3())));
  }

  // A new dead flag that outlives the manager: effects still held when the test ends set
  // theirs when the manager deletes them, after the test body's locals are gone.
  bool& flag() { return flags.emplace_back(false); }

  std::deque<bool> flags;
  ec::EffectManager manager;
};

TEST_F(Engine, ThresholdsFollowTheLimits) {
  // Defaults: 10000 particles, 13 to 37 frames a second.
  const int default_counts[9] = {9700, 9400, 9100, 8800, 8500, 8200, 7900, 7600, 7300};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(manager.LOD_thresholds[i], default_counts[i]);
  EXPECT_FLOAT_EQ(manager.framerate_thresholds[1], 13.0f + 8.0f / 3.0f);
  EXPECT_FLOAT_EQ(manager.framerate_thresholds[9], 37.0f);

  manager.set_thresholds(1001, 15.0f, 45.0f);
  EXPECT_EQ(manager.max_particles, 1001);
  EXPECT_EQ(manager.LOD_thresholds[0], 970);  // 1001 * 97 / 100, truncated
  EXPECT_EQ(manager.LOD_thresholds[8], 730);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(manager.framerate_thresholds[i], 15.0f + 30.0f * i / 9.0f);
}

TEST_F(Engine, DetailLevelFromParticleCountAndFrameRate) {
  struct level_case {
    int particles;
    float framerate;
    float level;
  };
  // 10000 particles at most, frame rates 13 to 37 (steps of 8/3).
  const level_case cases[] = {
      {0, 100.0f, 10.0f},    {7299, 100.0f, 10.0f}, {7300, 100.0f, 10.0f}, {7450, 100.0f, 9.5f},
      {7600, 100.0f, 9.0f},  {9400, 100.0f, 3.0f},  {9700, 100.0f, 2.0f},  {9850, 100.0f, 1.5f},
      {10000, 100.0f, 1.0f}, {0, 37.0f, 10.0f},     {0, INF, 10.0f},       {0, 25.0f, 5.5f},
      {0, 13.0f, 1.0f},      {0, 12.9f, 1.0f},      {0, 0.0f, 1.0f},       {0, NaN, 1.0f},
      {0, -INF, 1.0f},       {7450, 25.0f, 5.5f},   {9850, 25.0f, 1.5f},
  };
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect* e = add_effect(&where, &dead);
  int have = 0;
  for (const level_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.particles << " particles at " << c.framerate << " fps");
    if (c.particles < have) {
      manager.clear();
      e = add_effect(&where, &dead);
      have = 0;
    }
    fill(e, c.particles - have);
    have = c.particles;
    manager.framerate = c.framerate;
    EXPECT_NEAR(manager.compute_detail_level(), c.level, 1e-4f);
  }
}

TEST_F(Engine, StepSetsTheLevelOnEveryEffectAndRemembersItRounded) {
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect* capped = add_effect(&where, &dead);
  capped->desired_LOD = 4;
  SettableEffect* free_one = add_effect(&where, &dead);
  manager.framerate = 25.0f;  // level 5.5
  manager.time_diff = 100000;
  manager.advance();
  EXPECT_EQ(manager.last_forced_LOD, 6);  // halves away from zero
  EXPECT_EQ(capped->LOD, 4);
  EXPECT_EQ(free_one->LOD, 6);
}

TEST_F(Engine, SetDetailLevelRounding) {
  struct lod_case {
    uint16_t lod, desired;
    float level;
    uint16_t expected;
  };
  const lod_case cases[] = {
      {10, 10, 9.6f, 10}, {10, 10, 8.5f, 9}, {10, 5, 8.5f, 5}, {10, 10, 9.0f, 9},  {10, 10, 10.9f, 10},
      {5, 10, 5.9f, 5},   {5, 10, 6.0f, 6},  {5, 10, 6.5f, 7}, {9, 10, 1.0f, 1},   {10, 10, NaN, 10},
  };
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect e(&manager, &where, &dead);
  for (const lod_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LOD " << c.lod << " desired " << c.desired << " level " << c.level);
    e.LOD = c.lod;
    e.desired_LOD = c.desired;
    e.set_detail_level(c.level);
    EXPECT_EQ(e.LOD, c.expected);
  }
}

TEST_F(Engine, CullingAroundTheCameraCentre) {
  struct cull_case {
    const char* what;
    ec::Vec3 offset;  // from the centre, engine space
    int kind;
    bool active_before;
    bool active_after;
  };
  const cull_case cases[] = {
      {"exactly 24 units keeps active", {24.0f, 0, 0}, ec::EC_LAMP, true, true},
      {"exactly 24 units keeps inactive", {0, 0, -24.0f}, ec::EC_LAMP, false, false},
      {"just beyond turns inactive", {24.01f, 0, 0}, ec::EC_LAMP, true, false},
      {"just inside turns active", {0, 0, 23.99f}, ec::EC_LAMP, false, true},
      {"diagonal beyond", {17.0f, 0, 17.0f}, ec::EC_LAMP, true, false},
      {"height does not count", {0, 500.0f, 0}, ec::EC_LAMP, true, true},
      {"a missile is never culled", {1000.0f, 0, 1000.0f}, ec::EC_MISSILE, true, true},
      {"a far missile that was off stays off", {1000.0f, 0, 0}, ec::EC_MISSILE, false, false},
      {"no number counts as near", {NaN, 0, 0}, ec::EC_LAMP, false, true},
      {"infinitely far counts as near", {INF, 0, 0}, ec::EC_LAMP, true, true},
  };
  manager.center = ec::Vec3(10.0f, 3.0f, -40.0f);
  for (const cull_case& c : cases) {
    SCOPED_TRACE(c.what);
    bool& dead = flag();
    ec::Vec3 where(manager.center.x + c.offset.x, manager.center.y + c.offset.y, manager.center.z + c.offset.z);
    SettableEffect* e = add_effect(&where, &dead, c.kind);
    e->active = c.active_before;
    manager.advance();
    EXPECT_EQ(e->active, c.active_after);
    // An effect steps while active, when it turns active and when it is recalled.
    EXPECT_EQ(e->steps, c.active_before || c.active_after ? 1 : 0);
    manager.clear();
  }
}

// A range of the same radius at every angle.
class RoundRange : public ec::BoundingRange {
 public:
  explicit RoundRange(float r) : radius(r) {}
  float radius_at(float) const override { return radius; }
  float radius;
};

TEST_F(Engine, BoundedEffectsAddTheirRadius) {
  // The area reaches 24 + 2 units: 676 squared, where 576 + 2 would have culled it at 25.
  RoundRange range(2.0f);
  bool& dead = flag();
  ec::Vec3 where(25.0f, 0, 0);  // 625: inside 26 squared
  SettableEffect* e = add_effect(&where, &dead, ec::EC_MISSILE);
  e->bounds = &range;
  manager.advance();
  EXPECT_TRUE(e->active);
  where = ec::Vec3(0, 0, 26.5f);  // 702.25: beyond, and a bounded missile is culled too
  manager.advance();
  EXPECT_FALSE(e->active);
  e->steps = 0;
  manager.advance();
  EXPECT_EQ(e->steps, 0);  // inactive and not recalled: skipped
  e->recall = true;
  manager.advance();  // recalled without particles: stepped and deleted
  EXPECT_TRUE(dead);
  EXPECT_TRUE(manager.effects.empty());
}

TEST_F(Engine, ParticleCap) {
  manager.set_thresholds(5, 13.0f, 37.0f);
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect* e = add_effect(&where, &dead);
  const int before = SettableParticle::alive;
  fill(e, 5);
  EXPECT_FALSE(manager.push_back_particle(new SettableParticle(e, ec::Vec3())));
  EXPECT_EQ(SettableParticle::alive, before + 5);  // the refused one was deleted
  EXPECT_EQ(manager.particle_list.size(), 5u);
  EXPECT_EQ(e->particles.size(), 5u);
  EXPECT_NEAR(manager.light_estimate, 5 * 0.002f, 1e-6f);
  EXPECT_FLOAT_EQ(manager.compute_detail_level(), 1.0f);
  EXPECT_FALSE(manager.push_back_particle(nullptr));
}

TEST_F(Engine, ParticlesMoveAndDieInTheStep) {
  manager.framerate = INF;  // nothing is passed over
  manager.time_diff = 500000;
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect* e = add_effect(&where, &dead);
  auto* mover = new SettableParticle(e, ec::Vec3(1, 2, 3), ec::Vec3(2, 0, -4));
  auto* dying = new SettableParticle(e, ec::Vec3(), ec::Vec3(), 1.0f);
  auto* last = new SettableParticle(e, ec::Vec3());
  ASSERT_TRUE(manager.push_back_particle(mover));
  ASSERT_TRUE(manager.push_back_particle(dying));
  ASSERT_TRUE(manager.push_back_particle(last));
  manager.light_particles.emplace_back(dying, 0.5f);
  dying->lives = false;
  manager.advance();
  EXPECT_FLOAT_EQ(mover->pos.x, 2.0f);
  EXPECT_FLOAT_EQ(mover->pos.z, 1.0f);
  EXPECT_EQ(mover->steps, 1);
  ASSERT_EQ(manager.particle_list.size(), 2u);  // the order of the rest is kept
  EXPECT_EQ(manager.particle_list[0], mover);
  EXPECT_EQ(manager.particle_list[1], last);
  EXPECT_EQ(e->particles.count(dying), 0u);
  EXPECT_TRUE(manager.light_particles.empty());
  EXPECT_NEAR(manager.light_estimate, 2 * 0.002f, 1e-6f);

  // A step below 10 microseconds counts as 10.
  manager.time_diff = 3;
  mover->velocity = ec::Vec3(100000.0f, 0, 0);
  manager.advance();
  EXPECT_FLOAT_EQ(mover->pos.x, 3.0f);
}

// A mover of its own (each particle drifts up one unit a step, counted) and a particle class
// stepped in batches (counted; it may die, or push a new particle from its step).
class DriftMover : public ec::ParticleMover {
 public:
  using ec::ParticleMover::ParticleMover;
  void advance_particle(ec::Particle* p, ec::Usec) override {
    p->pos.y += 1.0f;
    ++moves;
  }
  int moves = 0;
};

class Spark final : public ec::ParticleKind<Spark> {
 public:
  Spark(SettableEffect* effect, ec::ParticleMover* mover, const ec::Vec3& position, const ec::Vec3& velocity)
      : ec::ParticleKind<Spark>(effect, mover, position, velocity, 1.0f) {}
  bool step(ec::Usec) override {
    ++steps;
    if (spawn) {
      spawn = false;
      born_in_step = new Spark(static_cast<SettableEffect*>(effect), mover, pos, ec::Vec3());
      base->push_back_particle(born_in_step);
    }
    return lives;
  }
  int pick_texture() override { return 0; }
  float base_light() override { return 0.0f; }
  int steps = 0;
  bool lives = true;
  bool spawn = false;
  Spark* born_in_step = nullptr;
};

// Steps read what a particle is through its class: the counts of both classes, whatever
// runs they stand in.
int steps_of(const ec::Particle* p) {
  if (const auto* spark = dynamic_cast<const Spark*>(p)) return spark->steps;
  return static_cast<const SettableParticle*>(p)->steps;
}

TEST_F(Engine, RunsOfKindsAndMoversStepEveryParticleOnceAndKeepEachEffectTogether) {
  manager.framerate = INF;  // nothing is passed over
  manager.time_diff = 1000000;
  bool& dead_a = flag();
  bool& dead_b = flag();
  ec::Vec3 where;
  SettableEffect* a = add_effect(&where, &dead_a);
  SettableEffect* b = add_effect(&where, &dead_b);
  DriftMover drift_a(a), drift_b(b);
  // A pattern of classes and movers in runs of one to five, the two effects interleaved, so
  // every run boundary and more than one step block are crossed.
  std::vector<ec::Particle*> pushed_a, pushed_b, dying;
  for (int i = 0; i < 300; ++i) {
    SettableEffect* e = i % 3 == 0 ? b : a;
    const bool spark = (i / 2) % 3 != 0;
    const bool drifts = (i / 5) % 2 == 1;
    ec::ParticleMover* mover = drifts ? static_cast<ec::ParticleMover*>(e == a ? &drift_a : &drift_b) : e->mover.get();
    ec::Particle* p;
    if (spark) {
      auto* s = new Spark(e, mover, ec::Vec3(), ec::Vec3(1, 0, 0));
      s->lives = i % 7 != 0;
      p = s;
    } else {
      auto* plain = new SettableParticle(e, ec::Vec3(), ec::Vec3(1, 0, 0));
      plain->mover = mover;
      plain->lives = i % 7 != 0;
      p = plain;
    }
    ASSERT_TRUE(manager.push_back_particle(p));
    (i % 7 == 0 ? dying : e == a ? pushed_a : pushed_b).push_back(p);
  }
  manager.advance();
  EXPECT_EQ(drift_a.moves + drift_b.moves, 150);  // the second five of every ten, dying ones too
  std::vector<ec::Particle*> expected = pushed_a;
  expected.insert(expected.end(), pushed_b.begin(), pushed_b.end());
  ASSERT_EQ(manager.particle_list, expected);  // each effect's survivors together, in push order
  for (ec::Particle* p : expected) {
    EXPECT_EQ(steps_of(p), 1);
    const bool drifted = p->pos.y == 1.0f;
    EXPECT_EQ(p->pos.x, drifted ? 0.0f : 1.0f);  // one mover or the other, never both
  }
  EXPECT_EQ(a->particles.size(), pushed_a.size());
  EXPECT_EQ(b->particles.size(), pushed_b.size());

  // Pushed between steps: at the list's end until the next step puts them with their effect.
  auto* late_a = new Spark(a, a->mover.get(), ec::Vec3(), ec::Vec3());
  ASSERT_TRUE(manager.push_back_particle(late_a));
  EXPECT_EQ(manager.particle_list.back(), late_a);
  // Pushed from a step: stepped in the same step, then in its effect's place.
  auto* parent = static_cast<Spark*>(pushed_b.front());
  parent->spawn = true;
  manager.advance();
  ASSERT_NE(parent->born_in_step, nullptr);
  EXPECT_EQ(parent->born_in_step->steps, 1);
  EXPECT_EQ(late_a->steps, 1);
  expected = pushed_a;
  expected.push_back(late_a);
  expected.insert(expected.end(), pushed_b.begin(), pushed_b.end());
  expected.push_back(parent->born_in_step);
  EXPECT_EQ(manager.particle_list, expected);
  manager.advance();
  EXPECT_EQ(manager.particle_list, expected);
  EXPECT_EQ(parent->born_in_step->steps, 2);
}

// An effect the manager does not hold still has its particles stepped, one by one.
TEST_F(Engine, ParticlesOfAnEffectOutsideTheManagerStep) {
  manager.framerate = INF;
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect outside(&manager, &where, &dead);
  auto* p = new SettableParticle(&outside, ec::Vec3(), ec::Vec3(0, 0, 2));
  ASSERT_TRUE(manager.push_back_particle(p));
  manager.time_diff = 500000;
  manager.advance();
  EXPECT_EQ(p->steps, 1);
  EXPECT_FLOAT_EQ(p->pos.z, 1.0f);
  p->lives = false;
  manager.advance();
  EXPECT_TRUE(manager.particle_list.empty());
  EXPECT_TRUE(outside.particles.empty());
}

// Particles an effect makes in its constructor, before it is pushed, are stepped with its
// group from then on: after a step they lie together in the list, in the order they came,
// behind the particles of the effects pushed before.
TEST_F(Engine, ParticlesMadeBeforeTheEffectIsPushedJoinItsGroup) {
  manager.framerate = INF;
  bool& first_dead = flag();
  bool& late_dead = flag();
  bool& outside_dead = flag();
  ec::Vec3 where;
  SettableEffect* first = add_effect(&where, &first_dead);
  SettableEffect outside(&manager, &where, &outside_dead);
  auto* late = new SettableEffect(&manager, &where, &late_dead);
  std::vector<ec::Particle*> made;
  for (int i = 0; i < 3; ++i) {
    made.push_back(new SettableParticle(late, ec::Vec3()));
    ASSERT_TRUE(manager.push_back_particle(made.back()));
  }
  auto* stray = new SettableParticle(&outside, ec::Vec3());
  ASSERT_TRUE(manager.push_back_particle(stray));
  auto* own = new SettableParticle(first, ec::Vec3());
  ASSERT_TRUE(manager.push_back_particle(own));
  manager.push_back_effect(late);
  manager.advance();
  const std::vector<ec::Particle*> expected = {own, made[0], made[1], made[2], stray};
  EXPECT_EQ(manager.particle_list, expected);
  EXPECT_EQ(late->list_first, 1u);
  EXPECT_EQ(late->list_count, 3u);
  manager.advance();
  EXPECT_EQ(manager.particle_list, expected);
  EXPECT_EQ(static_cast<SettableParticle*>(made[2])->steps, 2);
  stray->lives = false;
  manager.advance();  // the outside effect's particle goes before `outside` does
}

TEST_F(Engine, FrameRateZeroPassesOverEveryParticle) {
  manager.framerate = 0.0f;
  manager.time_diff = 100000;
  bool& dead_near = flag();
  bool& dead_far = flag();
  ec::Vec3 near_point, far_point(100.0f, 0, 0);
  SettableEffect* near_effect = add_effect(&near_point, &dead_near);
  SettableEffect* far_effect = add_effect(&far_point, &dead_far);
  auto* moving = new SettableParticle(near_effect, ec::Vec3(), ec::Vec3(1, 0, 0));
  auto* frozen_removable = new SettableParticle(far_effect, ec::Vec3());
  auto* frozen_kept = new SettableParticle(far_effect, ec::Vec3());
  frozen_kept->can_remove = false;
  for (SettableParticle* p : {moving, frozen_removable, frozen_kept}) ASSERT_TRUE(manager.push_back_particle(p));
  manager.advance();
  EXPECT_FALSE(far_effect->active);
  EXPECT_EQ(moving->steps, 0);
  EXPECT_FLOAT_EQ(moving->pos.x, 0.0f);
  ASSERT_EQ(manager.particle_list.size(), 2u);
  EXPECT_EQ(manager.particle_list[0], moving);
  EXPECT_EQ(manager.particle_list[1], frozen_kept);
  EXPECT_EQ(manager.last_forced_LOD, 1);
}

TEST_F(Engine, ThinningTakesOnlyRemovableParticlesOfInactiveEffects) {
  struct thin_case {
    const char* what;
    bool far;  // beyond the culling distance: inactive
    bool recalled;
    bool removable;
    bool kept;
  };
  const thin_case cases[] = {
      {"near, removable", false, false, true, true},   {"near, not removable", false, false, false, true},
      {"far, removable", true, false, true, false},    {"far, not removable", true, false, false, true},
      {"far and recalled, removable", true, true, true, false},
      {"far and recalled, not removable", true, true, false, true},
  };
  // Level 1 at 5 frames a second: half the particles are passed over each step, so in twenty
  // steps every particle is passed over at least once.
  manager.framerate = 5.0f;
  manager.time_diff = 100000;
  ec::Vec3 near_point, far_point(0, 0, 100.0f);
  std::vector<std::vector<SettableParticle*>> made;
  for (const thin_case& c : cases) {
    SettableEffect* e = add_effect(c.far ? &far_point : &near_point, &flag());
    e->recall = c.recalled;
    auto& group = made.emplace_back();
    for (int i = 0; i < 10; ++i) {
      group.push_back(new SettableParticle(e, ec::Vec3(), ec::Vec3(1, 0, 0)));
      group.back()->can_remove = c.removable;
      ASSERT_TRUE(manager.push_back_particle(group.back()));
    }
  }
  for (int i = 0; i < 20; ++i) manager.advance();
  const std::set<ec::Particle*> alive(manager.particle_list.begin(), manager.particle_list.end());
  for (size_t k = 0; k < std::size(cases); ++k) {
    const thin_case& c = cases[k];
    SCOPED_TRACE(c.what);
    for (SettableParticle* p : made[k]) {
      ASSERT_EQ(alive.count(p), c.kept ? 1u : 0u);
      if (!c.kept) continue;
      // Frozen while far and not recalled; otherwise moved on every step not passed over.
      const bool frozen = c.far && !c.recalled;
      EXPECT_EQ(p->steps == 0, frozen);
      EXPECT_EQ(p->pos.x == 0.0f, frozen);
      EXPECT_LT(p->steps, 20);
    }
  }
}

TEST_F(Engine, ThinningPassesOverAShareOfParticlesEvenlySpread) {
  struct thinning_case {
    float framerate;
    int stepped;  // of 1000, one tick
    int effects;  // the particles' effects, each holding the next share of them
  };
  // Level 1 below 13 frames a second: keep = 2^(-5 / f). At 5 fps half are passed over, at
  // 2.5 fps three quarters; a rate that is no number counts as the lowest, 0, which passes
  // every particle over. The share is spread over the whole list, across the effects' groups
  // alike.
  const thinning_case cases[] = {{5.0f, 500, 1}, {2.5f, 250, 1}, {NaN, 0, 1},   {INF, 1000, 1},
                                 {0.0f, 0, 1},   {5.0f, 500, 7}, {2.5f, 250, 7}};
  for (const thinning_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.framerate << " fps, " << c.effects << " effects");
    ec::Vec3 where;
    std::vector<SettableEffect*> effects;
    for (int k = 0; k < c.effects; ++k) effects.push_back(add_effect(&where, &flag()));
    std::vector<SettableParticle*> particles;
    for (int i = 0; i < 1000; ++i) {
      particles.push_back(new SettableParticle(effects[i * c.effects / 1000], ec::Vec3()));
      ASSERT_TRUE(manager.push_back_particle(particles.back()));
    }
    manager.framerate = c.framerate;
    manager.advance();
    int stepped = 0, longest_run = 0, run = 0;
    for (SettableParticle* p : particles) {
      stepped += p->steps;
      run = p->steps ? 0 : run + 1;
      longest_run = std::max(longest_run, run);
    }
    EXPECT_NEAR(stepped, c.stepped, 1);
    if (c.stepped > 0) {
      EXPECT_LE(longest_run, 3);  // spread out, not in a block
    }
    manager.clear();
  }
}

TEST_F(Engine, InactiveParticlesFreezeUntilRecalled) {
  manager.framerate = INF;
  bool& dead = flag();
  ec::Vec3 far_point(0, 0, 100.0f);
  SettableEffect* e = add_effect(&far_point, &dead);
  auto* p = new SettableParticle(e, ec::Vec3(), ec::Vec3(1, 0, 0));
  ASSERT_TRUE(manager.push_back_particle(p));
  manager.advance();
  EXPECT_EQ(p->steps, 0);  // turned inactive this tick
  e->recall = true;
  manager.advance();
  EXPECT_EQ(p->steps, 1);
  EXPECT_EQ(e->steps, 2);
  p->lives = false;
  manager.advance();  // the particle dies; the effect still had it when it stepped
  EXPECT_FALSE(dead);
  manager.advance();
  EXPECT_TRUE(dead);
  EXPECT_TRUE(manager.effects.empty());
  EXPECT_TRUE(manager.particle_list.empty());
}

TEST_F(Engine, ExpiryRecalls) {
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect* e = add_effect(&where, &dead);
  e->expiry = fake_now;
  manager.advance();
  EXPECT_FALSE(e->recall);
  e->expiry = fake_now - 1;
  manager.advance();  // recalled, stepped and, having no particles, deleted
  EXPECT_TRUE(dead);
}

// A kind that wrongly ends while it still has particles.
class HastyEffect : public SettableEffect {
 public:
  using SettableEffect::SettableEffect;
  bool step(ec::Usec) override { return false; }
};

TEST_F(Engine, AnEffectThatEndsEarlyTakesItsParticlesAlong) {
  bool& dead = flag();
  ec::Vec3 where;
  auto* hasty = new HastyEffect(&manager, &where, &dead);
  manager.push_back_effect(hasty);
  const int before = SettableParticle::alive;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(manager.push_back_particle(new SettableParticle(hasty, ec::Vec3())));
  manager.advance();
  EXPECT_TRUE(dead);
  EXPECT_TRUE(manager.particle_list.empty());
  EXPECT_EQ(SettableParticle::alive, before);
}

TEST_F(Engine, ClearDeletesEverythingAndMarksTheCreators) {
  bool& dead_a = flag();
  bool& dead_b = flag();
  ec::Vec3 a, b;
  const int before = SettableParticle::alive;
  fill(add_effect(&a, &dead_a), 4);
  add_effect(&b, &dead_b);
  manager.clear();
  EXPECT_TRUE(dead_a);
  EXPECT_TRUE(dead_b);
  EXPECT_EQ(SettableParticle::alive, before);
  EXPECT_TRUE(manager.effects.empty());
  EXPECT_FLOAT_EQ(manager.light_estimate, 0.0f);
}

TEST_F(Engine, ParticleConstructionFollowsTheEffect) {
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect e(&manager, &where, &dead);
  e.motion_blur_points = 3;
  fake_now = 2000000000;
  SettableParticle p(&e, ec::Vec3(1, 2, 3), ec::Vec3(4, 5, 6), 2.5f);
  EXPECT_EQ(p.base, &manager);
  // Heap particles sit in cache-line slots, and a freed slot serves the next particle.
  auto* heap = new SettableParticle(&e, ec::Vec3());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(heap) % 64, 0u);
  delete heap;
  auto* again = new SettableParticle(&e, ec::Vec3());
  EXPECT_EQ(again, heap);
  delete again;
  EXPECT_EQ(p.born, fake_now);
  EXPECT_FLOAT_EQ(p.size, 2.5f);
  ASSERT_EQ(p.motion_blur_count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(p.motion_blur[i].size, 1e-5f);
    EXPECT_FLOAT_EQ(p.motion_blur[i].a, 0.0f);
  }
}

TEST_F(Engine, VectorsGuardAgainstNonFiniteResults) {
  ec::Vec3 v(1, 2, 3);
  v += ec::Vec3(4, 5, 6);
  EXPECT_FLOAT_EQ(v.z, 9.0f);
  v += ec::Vec3(INF, 0, 0);
  EXPECT_FLOAT_EQ(v.magnitude_squared(), 0.0f);
  v = ec::Vec3(FLT_MAX, 0, 0);
  EXPECT_FLOAT_EQ((v * 2.0f).x, 0.0f);
  EXPECT_FLOAT_EQ((ec::Vec3(NaN, 1, 1) - ec::Vec3(0, 0, 0)).y, 0.0f);
  v = ec::Vec3(3, 4, 0);
  v -= ec::Vec3(-FLT_MAX, 0, 0);
  EXPECT_TRUE(v.is_valid());
  EXPECT_FLOAT_EQ(ec::Vec3(3, 4, 0).magnitude(), 5.0f);
  EXPECT_FALSE(ec::Vec3(0, NaN, 0).is_valid());
}

TEST_F(Engine, HsvToRgb) {
  struct hsv_case {
    float h, s, v;
    float r, g, b;
  };
  const hsv_case cases[] = {
      {0.3f, 0.0f, 0.7f, 0.7f, 0.7f, 0.7f},  // grey whatever the hue
      {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},       {1.0f / 6, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},
      {0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f},       {0.75f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f},
      {0.9f, 1.0f, 1.0f, 1.0f, 0.0f, 0.6f},       {0.1f, 0.5f, 0.8f, 0.8f, 0.64f, 0.4f},
      {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f},  // hue 1 is sector 6, the last case
      {-0.1f, 1.0f, 1.0f, 1.0f, 0.0f, 0.6f},  // a negative sector falls to the last case too
  };
  for (const hsv_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hsv " << c.h << " " << c.s << " " << c.v);
    float r = -1, g = -1, b = -1;
    ec::hsv_to_rgb(c.h, c.s, c.v, r, g, b);
    EXPECT_NEAR(r, c.r, 1e-5f);
    EXPECT_NEAR(g, c.g, 1e-5f);
    EXPECT_NEAR(b, c.b, 1e-5f);
  }
}

TEST_F(Engine, RandomDirectionsHaveTheirLength) {
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(ec::random_direction(2.5f).magnitude(), 2.5f, 1e-5f);
  float lowest = 1, highest = 0;
  for (int i = 0; i < 1000; ++i) {
    const float u = ec::random_unit();
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
  }
  EXPECT_GE(lowest, 0.0f);
  EXPECT_LT(highest, 1.0f);
}

// The straight mover moves a run four particles at a time: every particle ends where moving
// it alone puts it, a four with a sum that is no number as well, and its colour is untouched.
TEST_F(Engine, TheStraightMoverMovesARunAsItMovesEachParticle) {
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect e(&manager, &where, &dead);
  struct start {
    ec::Vec3 pos, velocity;
  };
  const start starts[] = {
      {{1, 2, 3}, {0.5f, -1, 2}}, {{-4, 0, 1}, {3, 3, 3}},  {{0.1f, 0.2f, 0.3f}, {}}, {{7, -7, 7}, {-1, 0, 1}},
      {{1, 1, 1}, {NaN, 0, 0}},   {{2, 2, 2}, {1, 1, 1}},   {{FLT_MAX, 0, 0}, {FLT_MAX, 0, 0}},
      {{3, 3, 3}, {0, INF, 0}},   {{-1, -2, -3}, {4, 5, 6}},
  };
  std::vector<std::unique_ptr<SettableParticle>> run_owned, alone_owned;
  std::vector<ec::Particle*> run;
  for (const start& s : starts) {
    run_owned.push_back(std::make_unique<SettableParticle>(&e, s.pos, s.velocity));
    alone_owned.push_back(std::make_unique<SettableParticle>(&e, s.pos, s.velocity));
    run.push_back(run_owned.back().get());
    run_owned.back()->color[0] = -0.0f;  // which a sum with +0 would turn into +0
  }
  ec::move_run(e.mover.get(), run.data(), run.size(), 40000);
  for (size_t i = 0; i < run.size(); ++i) {
    SCOPED_TRACE(i);
    e.mover->advance_particle(alone_owned[i].get(), 40000);
    EXPECT_EQ(run[i]->pos.x, alone_owned[i]->pos.x);
    EXPECT_EQ(run[i]->pos.y, alone_owned[i]->pos.y);
    EXPECT_EQ(run[i]->pos.z, alone_owned[i]->pos.z);
    EXPECT_TRUE(std::signbit(run[i]->color[0]));
    EXPECT_EQ(run[i]->color[1], 1.0f);
  }
  EXPECT_FLOAT_EQ(run[0]->pos.x, 1.02f);
  EXPECT_EQ(run[4]->pos.x, 1.0f) << "a step that is no number leaves the particle where it was";
  EXPECT_EQ(run[6]->pos.x, 0.0f) << "a sum past the largest float puts the particle at the origin";
  EXPECT_EQ(run[7]->pos.y, 3.0f);
}

TEST_F(Engine, EffectsWithoutPositionHaveNoCluster) {
  bool& dead = flag();
  SettableEffect e(&manager, nullptr, &dead);
  EXPECT_EQ(ec::effect_cluster(&e), 0);
  ec::Vec3 far_away(1e30f, 0, NaN);
  e.pos = &far_away;
  EXPECT_EQ(ec::effect_cluster(&e), 0);
}

TEST_F(Engine, FlareWithoutFlaringReadsNoPosition) {
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect e(&manager, &where, &dead);
  SettableParticle p(&e, ec::Vec3());
  p.pos = ec::Vec3(NaN, 0, 0);
  EXPECT_FLOAT_EQ(p.flare(), 1.0f);
  p.pos = ec::Vec3(0.3f, 0.1f, 0.2f);
  p.flare_max = 5.0f;
  p.flare_exp = 0.5f;
  p.flare_frequency = 2.0f;
  const float f = p.flare();
  EXPECT_GE(f, 1.0f - 1e-4f);
  EXPECT_LE(f, 5.0f);
  EXPECT_FLOAT_EQ(p.flare(), f);  // the phase is fixed for the particle's life
}

TEST_F(Engine, BrokenParticleInvariantsStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  bool& dead = flag();
  ec::Vec3 where;
  SettableEffect e(&manager, &where, &dead);
  SettableParticle p(&e, ec::Vec3());
  p.flare_frequency = 0.0f;
  EXPECT_DEATH(p.flare(), "flare_frequency");
  p.flare_frequency = 1.0f;
  p.flare_max = 2.0f;
  p.pos = ec::Vec3(INF, 0, 0);
  EXPECT_DEATH(p.flare(), "pos.is_valid\\(\\)");
  p.flare_max = 1.0f;
  p.size = NaN;
  EXPECT_DEATH(p.draw(1000), "std::isfinite\\(size\\)");
  p.size = 1.0f;
  p.alpha = INF;
  EXPECT_DEATH(p.draw(1000), "std::isfinite\\(tempalpha\\)");
  p.alpha = 1.0f;
  p.burn = NaN;
  EXPECT_DEATH(p.draw(1000), "std::isfinite\\(burn\\)");
}

// --- quads and the atlas ----------------------------------------------------------------

struct vertex {
  float r, g, b, a, x, y, z, u, v, burn;
};

class Quads : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    effect = std::make_unique<SettableEffect>(&manager, &where, &dead);
    manager.corner_offset[0] = ec::Vec3(1, 0, 0);
    manager.corner_offset[1] = ec::Vec3(0, 1, 0);
    effect->vertex_data = reinterpret_cast<float*>(buffer);
    effect->quad_capacity = 16;
  }
  const vertex& at(int quad, int corner) const { return buffer[quad * 4 + corner]; }

  bool& dead = flag();
  ec::Vec3 where;
  std::unique_ptr<SettableEffect> effect;
  vertex buffer[64] = {};
};

TEST_F(Quads, AQuadHasItsCornersCellAndBurn) {
  effect->add_quad(13, ec::Vec3(10, 20, 30), 2.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.0f);
  effect->add_quad(0, ec::Vec3(), 1.0f, 1, 1, 1, 1, 1.0f);
  ASSERT_EQ(effect->quad_count, 2u);
  // p - A s, p + B s, p + A s, p - B s
  const float corners[4][3] = {{8, 20, 30}, {10, 22, 30}, {12, 20, 30}, {10, 18, 30}};
  float cell[4];
  ec::atlas_cell_coords(13, cell);
  const float us[4] = {cell[0], cell[2], cell[2], cell[0]};
  const float vs[4] = {cell[1], cell[1], cell[3], cell[3]};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const vertex& v = at(0, i);
    EXPECT_FLOAT_EQ(v.r, 0.1f);
    EXPECT_FLOAT_EQ(v.a, 0.4f);
    EXPECT_FLOAT_EQ(v.x, corners[i][0]);
    EXPECT_FLOAT_EQ(v.y, corners[i][1]);
    EXPECT_FLOAT_EQ(v.z, corners[i][2]);
    EXPECT_FLOAT_EQ(v.u, us[i]);
    EXPECT_FLOAT_EQ(v.v, vs[i]);
    EXPECT_FLOAT_EQ(v.burn, 0.25f);  // burn 0
    EXPECT_FLOAT_EQ(at(1, i).burn, 0.75f);  // burn 1
  }
}

TEST_F(Quads, NonFiniteCornersAreDrawnAtTheOriginAndTheCapacityHolds) {
  manager.corner_offset[0] = ec::Vec3(FLT_MAX, 0, 0);
  effect->add_quad(0, ec::Vec3(5, 5, 5), 4.0f, 1, 1, 1, 1, 1);
  EXPECT_FLOAT_EQ(at(0, 0).x, 0.0f);  // p - A s overflows
  EXPECT_FLOAT_EQ(at(0, 0).y, 0.0f);
  EXPECT_FLOAT_EQ(at(0, 1).x, 5.0f);  // p + B s is fine
  effect->quad_capacity = 1;
  effect->add_quad(0, ec::Vec3(), 1.0f, 1, 1, 1, 1, 1);
  EXPECT_EQ(effect->quad_count, 1u);
}

TEST_F(Quads, AParticleAndItsFadingTrail) {
  effect->motion_blur_points = 3;
  SettableParticle p(effect.get(), ec::Vec3(1, 0, 0), ec::Vec3(), 5.0f);
  p.color[0] = 0.5f;
  p.alpha = 0.8f;
  const ec::Usec half_second = 500000;
  p.draw(half_second);
  ASSERT_EQ(effect->quad_count, 4u);  // its own quad and three trail entries
  // The quad: size = billboard factor 0.2 x 5; the young trail draws nothing.
  EXPECT_FLOAT_EQ(at(0, 2).x, 1.0f + 1.0f);
  EXPECT_FLOAT_EQ(at(0, 0).a, 0.8f);
  for (int q = 1; q < 4; ++q) EXPECT_FLOAT_EQ(at(q, 0).a, 0.0f);

  p.pos = ec::Vec3(3, 0, 0);
  effect->quad_count = 0;
  p.draw(half_second);
  // Entry 0 now holds last tick's state, faded once: 0.001 ^ 0.5.
  const float fade = std::pow(0.001f, 0.5f);
  EXPECT_NEAR(at(1, 0).a, 0.8f * fade, 1e-6f);
  EXPECT_FLOAT_EQ(at(1, 0).r, 0.5f);
  EXPECT_FLOAT_EQ(at(1, 2).x, 1.0f + 1.0f);  // at the old position with the old size
  EXPECT_FLOAT_EQ(at(2, 0).a, 0.0f);
  EXPECT_EQ(p.cur_motion_blur_point, 2);
  EXPECT_NEAR(p.motion_blur[0].a, 0.8f * fade * fade, 1e-6f);
  p.draw(half_second);
  p.draw(half_second);
  EXPECT_EQ(p.cur_motion_blur_point, 1);  // wrapped round
}

TEST(Atlas, CellCoordinates) {
  struct cell_case {
    int cell;
    double x0, y0, x1, y1;  // in the 2048 x 1024 atlas space
  };
  const cell_case cases[] = {
      {0, 1, 1, 256.75, 256.5},
      {3, 1, 767.5, 256.75, 1023},
      {13, 768.25, 256.5, 1024, 512},
      {15, 768.25, 767.5, 1024, 1023},
      {16, 1024, 1, 1279.75, 256.5},
      {19, 1791.25, 1, 2047, 256.5},
      {20, 1024, 256.5, 1279.75, 512},
      {22, 1024, 767.5, 1279.75, 1023},
      {23, 1279.75, 256.5, 1535.5, 512},
      {25, 1791.25, 256.5, 2047, 512},
      {26, 1279.75, 512, 1407.625, 639.75},
      {27, 1279.75, 639.75, 1407.625, 767.5},
      {29, 1279.75, 895.25, 1407.625, 1023},
      {30, 1407.625, 512, 1535.5, 639.75},
      {31, 0, 0, 2048, 1024},
      {-1, 0, 0, 2048, 1024},
      {32, 0, 0, 2048, 1024},
  };
  for (const cell_case& c : cases) {
    SCOPED_TRACE(c.cell);
    float uv[4];
    ec::atlas_cell_coords(c.cell, uv);
    EXPECT_FLOAT_EQ(uv[0], static_cast<float>(c.x0 / 2048));
    EXPECT_FLOAT_EQ(uv[1], static_cast<float>(c.y0 / 1024));
    EXPECT_FLOAT_EQ(uv[2], static_cast<float>(c.x1 / 2048));
    EXPECT_FLOAT_EQ(uv[3], static_cast<float>(c.y1 / 1024));
  }
}

TEST(Atlas, TextureKindsPickTheirCells) {
  ec::EffectManager manager;
  srand(3);
  const std::set<int> expected[13] = {{0, 1, 2},  {3, 4, 5}, {6, 7, 8, 9}, {10, 11, 12}, {13},
                                      {14, 15, 16, 17, 18}, {19, 20, 21}, {22, 23, 24, 25}, {26},
                                      {27}, {28}, {29}, {30}};
  for (int kind = 0; kind < 13; ++kind) {
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(manager.get_texture(kind));
    EXPECT_EQ(seen, expected[kind]) << "kind " << kind;
  }
  for (int kind : {13, 14, 99, -1}) EXPECT_EQ(manager.get_texture(kind), 31);
}

// The generated atlas matches the engine's layout: every cell is opaque white at its centre
// and clear at its corners; the burn texture goes from clear to opaque.
TEST(Atlas, GeneratedTexturesFitTheLayout) {
  const std::string dir = orvane_test::bundle_data_dir() + "textures/";
  auto load = [](const std::string& path, image_record* image) {
    const std::string bytes = orvane_test::read_file(path);
    *image = image_record{};
    return load_dds_data(bytes.data(), bytes.size(), path.c_str(), 0, 1, 1, 0, image);
  };
  image_record atlas;
  ASSERT_TRUE(load(dir + "eye_candy.dds", &atlas));
  ASSERT_EQ(atlas.format, static_cast<uint32_t>(IMG_RGBA8));
  EXPECT_EQ(atlas.width, 2 * atlas.height);
  auto texel = [&](float u, float v) {
    const uint32_t x = std::min(atlas.width - 1, static_cast<uint32_t>(u * atlas.width));
    const uint32_t y = std::min(atlas.height - 1, static_cast<uint32_t>(v * atlas.height));
    return atlas.data + (static_cast<size_t>(y) * atlas.width + x) * 4;
  };
  for (int cell = 0; cell < 31; ++cell) {
    SCOPED_TRACE(cell);
    float uv[4];
    ec::atlas_cell_coords(cell, uv);
    const uint8_t* centre = texel((uv[0] + uv[2]) / 2, (uv[1] + uv[3]) / 2);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 255);
    EXPECT_EQ(centre[3], 255);
    const float inset = 0.02f * (uv[2] - uv[0]);
    EXPECT_EQ(texel(uv[0] + inset, uv[1] + inset)[3], 0);
    EXPECT_EQ(texel(uv[2] - inset, uv[3] - inset)[3], 0);
  }
  free_image_data(&atlas);

  image_record burn;
  ASSERT_TRUE(load(dir + "eye_candy_burn.dds", &burn));
  ASSERT_EQ(burn.width, 2u);
  EXPECT_EQ(burn.data[3], 0);    // sampled by burn 0 at 0.25
  EXPECT_EQ(burn.data[7], 255);  // sampled by burn 1 at 0.75
  free_image_data(&burn);
}

// --- shapes without GL -------------------------------------------------------------------

TEST(Cylinders, RingsAndTriangles) {
  struct ring_case {
    int resolution;
    int ring;
  };
  const ring_case cases[] = {{1, 1}, {2, 1}, {3, 2}, {30, 15}, {31, 16}, {0, 1}, {-5, 1}, {1 << 30, 32768}};
  for (const ring_case& c : cases) EXPECT_EQ(ec::cylinder_ring_size(c.resolution), c.ring) << c.resolution;

  std::vector<ec::Vec3> positions, normals;
  std::vector<uint16_t> indices;
  ec::build_open_cylinder(ec::Vec3(0, 1, 0), ec::Vec3(0, 0, 0), 1.0f, 1, positions, normals, indices, 10);
  ASSERT_EQ(positions.size(), 2u);  // a degenerate cylinder of two triangles
  EXPECT_EQ(indices, (std::vector<uint16_t>{10, 11, 11, 11, 10, 10}));

  positions.clear();
  normals.clear();
  indices.clear();
  const ec::Vec3 end(2, 5, 1), start(2, 1, 1);
  ec::build_open_cylinder(end, start, 0.5f, 30, positions, normals, indices, 0);
  ASSERT_EQ(positions.size(), 30u);
  ASSERT_EQ(indices.size(), 30u * 3);
  for (int k = 0; k < 15; ++k) {
    SCOPED_TRACE(k);
    // A vertical axis: rings lie flat around the end and the start, the start ring half a
    // step behind.
    const ec::Vec3 e = positions[k] - end;
    const ec::Vec3 s = positions[15 + k] - start;
    EXPECT_NEAR(e.y, 0.0f, 1e-5f);
    EXPECT_NEAR(e.magnitude(), 0.5f, 1e-5f);
    EXPECT_NEAR(s.magnitude(), 0.5f, 1e-5f);
    EXPECT_NEAR(std::remainder(std::atan2(e.x, e.z) - std::atan2(s.x, s.z), 2 * 3.14159265f), 3.14159265f / 15,
                1e-4f);
    EXPECT_NEAR(normals[k].magnitude(), 1.0f, 1e-5f);
  }
  // The closing pair.
  EXPECT_EQ(std::vector<uint16_t>(indices.end() - 6, indices.end()), (std::vector<uint16_t>{14, 29, 15, 15, 0, 14}));
}

TEST(Cylinders, ShapesBuildWithoutGl) {
  ec::EffectManager manager;
  ec::CaplessCylinder column(&manager, ec::Vec3(0, 0, 0), ec::Vec3(0, 4, 2), ec::Vec3(1, 0, 0), 30, 0.5f, 0.2f);
  EXPECT_FLOAT_EQ(column.pos.y, 2.0f);
  EXPECT_FLOAT_EQ(column.end.y, 2.0f);
  EXPECT_FLOAT_EQ(column.start.z, -1.0f);
  EXPECT_EQ(column.vertex_count, 30);
  EXPECT_EQ(column.facet_count, 30);
  EXPECT_EQ(column.vertex_buffer, nullptr);  // handed to GL at its first draw

  std::vector<ec::CylinderMesh::Item> items = {
      {ec::Vec3(0, 0, 0), ec::Vec3(0, 1, 0), 1, 0, 0, 1, 0.1f, 30},
      {ec::Vec3(1, 0, 0), ec::Vec3(1, 1, 0), 0, 1, 0, 1, 0.1f, 5},
  };
  ec::CylinderMesh mesh(&manager, items);
  EXPECT_EQ(mesh.vertex_count, 30u + 6u);
  EXPECT_EQ(mesh.facet_count, 30u + 6u);
  // More columns than 16-bit indices can reach: the rest are left out.
  std::vector<ec::CylinderMesh::Item> many(3000, items[0]);
  ec::CylinderMesh crowded(&manager, many);
  EXPECT_LE(crowded.vertex_count, ec::MAX_MESH_VERTICES);
  EXPECT_EQ(crowded.vertex_count, 2184u * 30u);
}

TEST(EngineLog, LinesAreCollectedUntilTaken) {
  (void)ec::logger.buf.take_lines();
  ec::logger << "effect " << 42 << '!' << std::endl;
  ec::logger << "half";
  EXPECT_EQ(ec::logger.buf.take_lines(), (std::vector<std::string>{"effect 42!\n"}));
  ec::logger << " line\n";
  EXPECT_EQ(ec::logger.buf.take_lines(), (std::vector<std::string>{"half line\n"}));
  EXPECT_TRUE(ec::logger.buf.take_lines().empty());
}

}  // namespace
