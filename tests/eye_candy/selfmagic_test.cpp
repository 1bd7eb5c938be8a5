// Self magic: the counts of every kind's groups at levels of detail 10 and 1, groups cut short
// by a full manager, kind 8's light column (also at the cap) and its fade, kind 7's stream and
// bursts, sideways following, expiry, an unknown kind, and the creation calls by code.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/actors.h"
#include "effect_fixture.h"
#include "eye_candy/effect_selfmagic.h"

namespace {

using ec::SelfMagicEffect;
using ec::SelfMagicParticle;

// Unlike ongoing effects, these have their particles as soon as make() returns, so a test that
// limits max_particles must do so before calling it.
class SelfMagic : public ec_test::EffectKindTest {
 protected:
  SelfMagicEffect* make(int kind, uint16_t level) {
    ec_manager.last_forced_LOD = level;
    auto* effect = new SelfMagicEffect(&ec_manager, &dead, &position, kind, 10);
    ec_manager.push_back_effect(effect);
    return effect;
  }
  // Particles of the effect moved by the given mover.
  static size_t moved_by(const SelfMagicEffect* e, const ec::ParticleMover* mover) {
    size_t n = 0;
    for (const auto& entry : e->particles)
      if (entry.first->mover == mover) ++n;
    return n;
  }
  ec::Vec3 position{1.0f, 2.0f, -3.0f};
  bool dead = false;
};

struct CountCase {
  int kind;
  uint16_t level;
  size_t total;
  size_t first_group;  // the particles of spawner and mover; the rest are the ring's
};

class SelfMagicCounts : public SelfMagic, public testing::WithParamInterface<CountCase> {};

// Kind 3 at level 10, for example, has 960 particles, 480 of them under mover and the other 480 in
// the ring. State 0 marks particles made by the effect itself; the sparks of a burst have state 1.
TEST_P(SelfMagicCounts, GroupsFillTheirTotals) {
  const CountCase c = GetParam();
  SelfMagicEffect* e = make(c.kind, c.level);
  EXPECT_EQ(e->particles.size(), c.total);
  EXPECT_EQ(moved_by(e, e->mover.get()), c.first_group);
  EXPECT_EQ(e->light_column != nullptr, c.kind == 8);
  for (const auto& entry : e->particles) {
    const auto* p = static_cast<const SelfMagicParticle*>(entry.first);
    EXPECT_EQ(p->type, c.kind);
    EXPECT_EQ(p->LOD, c.level);
    EXPECT_EQ(p->state, 0);
  }
}

// Level 1 makes a tenth of level 10: 960 becomes 96 and 320 becomes 32. Kind 7 starts with a
// single particle, the rest coming from its stream, so it has no level 1 row.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SelfMagicCounts,
    testing::Values(CountCase{0, 10, 960, 960}, CountCase{1, 10, 960, 960}, CountCase{2, 10, 960, 960},
                    CountCase{3, 10, 960, 480}, CountCase{4, 10, 960, 360}, CountCase{5, 10, 960, 320},
                    CountCase{6, 10, 960, 480}, CountCase{7, 10, 1, 1}, CountCase{8, 10, 960, 960},
                    CountCase{9, 10, 320, 320}, CountCase{10, 10, 320, 320}, CountCase{0, 1, 96, 96},
                    CountCase{3, 1, 96, 48}, CountCase{4, 1, 96, 36}, CountCase{5, 1, 96, 32}, CountCase{6, 1, 96, 48},
                    CountCase{8, 1, 96, 96}, CountCase{9, 1, 32, 32}, CountCase{10, 1, 32, 32}));

// Kind 3 wants 480 particles in its first group, so a cap of 100 is reached inside that group. The
// ring is still set up, then stops at its first refusal.
TEST_F(SelfMagic, FullManagerEndsTheGroupAndKeepsWhatItTook) {
  ec_manager.max_particles = 100;
  SelfMagicEffect* e = make(3, 10);
  EXPECT_EQ(e->particles.size(), 100u);
  EXPECT_EQ(moved_by(e, e->mover.get()), 100u);
  EXPECT_EQ(moved_by(e, e->mover2.get()), 0u) << "the ring's first particle was refused";
  ASSERT_NE(e->mover2, nullptr) << "the ring group started all the same";
}

// The column's list runs from the tallest cylinder, 400 units, to the shortest, 10 units. It is
// mesh and not particles, so the manager's particle cap must not shorten it.
TEST_F(SelfMagic, LightColumnOfFortyCylindersAlsoAtTheCap) {
  const auto items = ec::selfmagic_light_column(position, 10);
  ASSERT_EQ(items.size(), 40u);
  EXPECT_FLOAT_EQ(items.back().end.y - items.back().start.y, 10.0f);
  EXPECT_FLOAT_EQ(items.back().radius, 0.377628f);
  EXPECT_EQ(items.back().resolution, 30);
  EXPECT_FLOAT_EQ(items.front().end.y - position.y, 400.0f);
  EXPECT_FLOAT_EQ(items.front().a, (0.975f * 0.05f + 0.1f) / 12.0f);
  uint32_t vertices = 0;
  // Each cylinder contributes two rings of vertices, one for each end, and the ring size follows
  // from its resolution.
  for (const auto& item : items) vertices += 2 * static_cast<uint32_t>(ec::cylinder_ring_size(item.resolution));

  ec_manager.max_particles = 10;
  SelfMagicEffect* e = make(8, 10);
  EXPECT_EQ(e->particles.size(), 10u);
  ASSERT_NE(e->light_column, nullptr);
  EXPECT_EQ(e->light_column->vertex_count, vertices);
  // Level 0 must give an empty list and no cylinders at all.
  EXPECT_TRUE(ec::selfmagic_light_column(position, 0).empty());
}

TEST_F(SelfMagic, LightColumnStaysHalfASecondThenHalvesEveryFifthAndEndsTheEffect) {
  ec_manager.max_particles = 0;  // no particle: only the column keeps the effect
  SelfMagicEffect* e = make(8, 10);
  ASSERT_TRUE(e->particles.empty());
  // At exactly half a second the column is still at full strength; the fade starts one microsecond
  // later.
  now += 500000;
  ASSERT_TRUE(e->step(100000));
  EXPECT_EQ(e->light_column_alpha, 1.0f);
  now += 1;
  ASSERT_TRUE(e->step(200000));
  EXPECT_NEAR(e->light_column_alpha, 0.5f, 1e-6);
  // The clock now stands still, so the fade depends on the step length alone. The sixth step takes
  // the alpha from 0.0156 to 0.0078 and still returns true; the seventh returns false, so six are
  // counted. The limit of 20 keeps a fade that never ends from hanging the test.
  int steps = 0;
  while (e->step(200000)) ASSERT_LT(++steps, 20);
  EXPECT_LT(e->light_column_alpha, 0.01f);
  EXPECT_EQ(steps, 6);  // 0.5 / 2^6 < 0.01 <= 0.5 / 2^5
}

// The stream pays out elapsed time as particles, one for each spawn_interval, on top of the one
// made at creation. The second step would owe five more, but by then the effect is too old to
// stream.
TEST_F(SelfMagic, SparkStreamRunsThreeQuartersOfASecond) {
  SelfMagicEffect* e = make(7, 10);
  EXPECT_EQ(e->spawn_interval, 10000u);
  ASSERT_TRUE(e->step(50000));
  EXPECT_EQ(e->particles.size(), 1u + 5u);  // debt 50,000 at 10,000 apart
  now += 750000;
  ASSERT_TRUE(e->step(50000));
  EXPECT_EQ(e->particles.size(), 6u) << "no stream after 0.75 s";
}

// The sparks left are the smaller of room and five.
struct BurstCase {
  int room;       // particles the manager still takes when the particle bursts
  size_t sparks;  // sparks left
};

class SelfMagicBursts : public SelfMagic, public testing::WithParamInterface<BurstCase> {};

TEST_P(SelfMagicBursts, RisingSparkBurstsIntoFiveAndGoesEvenWhenRefused) {
  SelfMagicEffect* e = make(7, 10);
  ASSERT_EQ(e->particles.size(), 1u);
  auto* p = static_cast<SelfMagicParticle*>(e->particles.begin()->first);
  // The bursting particle still counts against the cap while it steps, hence the 1 added to the
  // room.
  ec_manager.max_particles = 1 + GetParam().room;
  now += 500001;  // past the rising limit
  EXPECT_FALSE(p->step(1000));
  size_t sparks = 0;
  // Returning false only reports the particle's end. It was stepped directly, not by the manager,
  // so it is still in the effect's list and has to be passed over.
  for (const auto& entry : e->particles) {
    const auto* s = static_cast<const SelfMagicParticle*>(entry.first);
    if (s == p) continue;
    ++sparks;
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(s->texture_kind, 3);
    EXPECT_EQ(s->color[2], 0.5f);
  }
  EXPECT_EQ(sparks, GetParam().sparks);
}

// The rows cover no room, too little, exactly enough, and plenty, where the burst must still stop
// at five.
INSTANTIATE_TEST_SUITE_P(Room, SelfMagicBursts,
                         testing::Values(BurstCase{0, 0}, BurstCase{2, 2}, BurstCase{5, 5}, BurstCase{50, 5}));

// The order matters: the effect's step works out the shift since its last position, and each
// particle adds that shift in its own step. The centre rises by 0.1 over 150,000 microseconds
// although the followed position rose by 7.
TEST_F(SelfMagic, FollowsSidewaysOnlyAndRises) {
  SelfMagicEffect* e = make(2, 10);
  auto* p = static_cast<SelfMagicParticle*>(e->particles.begin()->first);
  const ec::Vec3 before = p->pos;
  const float centre_y = e->center.y;
  position.x += 1.0f;
  position.z -= 0.5f;
  position.y += 7.0f;  // the followed height is not used
  ASSERT_TRUE(e->step(150000));
  EXPECT_EQ(e->shift.x, 1.0f);
  EXPECT_EQ(e->shift.y, 0.0f);
  EXPECT_EQ(e->shift.z, -0.5f);
  EXPECT_FLOAT_EQ(e->center.y, centre_y + 0.1f);
  ASSERT_TRUE(p->step(1000));
  EXPECT_FLOAT_EQ(p->pos.x, before.x + 1.0f);
  EXPECT_FLOAT_EQ(p->pos.z, before.z - 0.5f);
  EXPECT_FLOAT_EQ(p->pos.y, before.y);
}

// A recalled effect returns true while it has particles, and each particle sees the recall and
// returns false at its next step. Ending the effect first would take it from under particles that
// still refer to it.
TEST_F(SelfMagic, ExpiresAfterFourSecondsAndEndsOnceEmpty) {
  SelfMagicEffect* e = make(9, 1);
  EXPECT_EQ(e->expiry_time(), e->born + 4000000);
  e->recall = true;
  EXPECT_TRUE(e->step(1000)) << "its particles die first";
  auto* p = e->particles.begin()->first;
  EXPECT_FALSE(p->step(1000));
}

// With neither particles nor a light column, nothing keeps the effect going, so it ends without a
// recall or an expiry.
TEST_F(SelfMagic, KindAboveTenMakesNothingAndEndsAtItsFirstStep) {
  SelfMagicEffect* e = make(11, 10);
  EXPECT_TRUE(e->particles.empty());
  EXPECT_FALSE(e->step(1000));
}

TEST_F(SelfMagic, FadingThinsAndEnds) {
  SelfMagicEffect* e = make(10, 1);
  auto* p = static_cast<SelfMagicParticle*>(e->particles.begin()->first);
  EXPECT_FLOAT_EQ(p->alpha, 0.12f);
  int steps = 0;
  while (p->step(100000)) ASSERT_LT(++steps, 10);
  EXPECT_EQ(steps, 5);  // 0.12 - 0.02 per step falls below 0.01 at the sixth
}

// ---- the creation calls ----

class SelfMagicCalls : public SelfMagic {
 protected:
  // The base set-up runs first. The actor stands at (1, 2) on the map, within the self-magic
  // range, so the calls below are accepted until a test moves it.
  void SetUp() override {
    SelfMagic::SetUp();
    actor = std::make_unique<actor_record>();
    actor->actor_id = 77;
    actor->x = 1.0;
    actor->y = 2.0;
  }
  std::unique_ptr<actor_record> actor;
};

struct CodeCase {
  int code;
  int kind;  // -1: none
};

class SelfMagicCodes : public SelfMagicCalls, public testing::WithParamInterface<CodeCase> {};

// A code that names no kind must return null and also leave the manager's effects as they were, so
// nothing is half made.
TEST_P(SelfMagicCodes, CodeChoosesTheKind) {
  const CodeCase c = GetParam();
  const size_t before = ec_manager.effects.size();
  ec_effect_handle* h = ec_add_actor_selfmagic_effect_by_code(actor.get(), 10, c.code);
  if (c.kind < 0) {
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ec_manager.effects.size(), before);
    return;
  }
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(static_cast<SelfMagicEffect*>(h->effect)->type, c.kind);
  EXPECT_EQ(h->anchor_actor, 77);
  EXPECT_EQ(h->effect->kind(), ec::EC_SELFMAGIC);
}

// Codes 72 to 74 give kinds 3 to 5. The refused ones include 75, just past that run, and -3, which
// must not be taken for 3.
INSTANTIATE_TEST_SUITE_P(Codes, SelfMagicCodes,
                         testing::Values(CodeCase{3, 2}, CodeCase{72, 3}, CodeCase{73, 4}, CodeCase{74, 5},
                                         CodeCase{5, -1}, CodeCase{0, -1}, CodeCase{75, -1}, CodeCase{-3, -1}));

TEST_F(SelfMagicCalls, GroundCallsAndPointForms) {
  ec_effect_handle* flash = ec_add_actor_selfmagic_effect_kind8(actor.get(), 10);
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->anchor_actor, -1) << "the flash stays where it began";
  EXPECT_EQ(flash->position.x, 1.25f);
  EXPECT_EQ(flash->position.z, -2.25f);
  ec_effect_handle* puff = ec_add_actor_selfmagic_effect_kind10(actor.get(), 10);
  ASSERT_NE(puff, nullptr);
  EXPECT_EQ(puff->anchor_actor, 77);
  EXPECT_EQ(puff->anchor_bone, -1);

  ec_effect_handle* at_point = ec_add_selfmagic_effect_kind8(10, 3.0f, 4.0f, 0.5f);
  ASSERT_NE(at_point, nullptr);
  EXPECT_EQ(at_point->position.x, 3.0f);
  EXPECT_EQ(at_point->position.z, -4.0f);
  ec_effect_handle* shifted = ec_add_selfmagic_effect_kind9(10, 3.0f, 4.0f, 0.5f);
  ASSERT_NE(shifted, nullptr);
  EXPECT_EQ(shifted->position.x, 3.25f);
  EXPECT_EQ(shifted->position.z, -4.25f);
  // 20 units is the self-magic range; the circle itself is out.
  EXPECT_EQ(ec_add_selfmagic_effect_kind1(10, 20.0f, 0.0f, 0.0f), nullptr);
  EXPECT_NE(ec_add_selfmagic_effect_kind7(10, 19.9f, 0.0f, 0.0f), nullptr);
  // Actor calls are range-tested as well, unlike those for ongoing effects: 30 units is beyond the
  // limit of 20. A null actor is refused in the same way, with a null handle.
  actor->x = 30.0;
  EXPECT_EQ(ec_add_actor_selfmagic_effect_kind0(actor.get(), 10), nullptr);
  EXPECT_EQ(ec_add_actor_selfmagic_effect_kind0(nullptr, 10), nullptr);
}

}  // namespace
