// The teleporter: its column of 4 cylinders per level, the sparkle limit of 50 per level, the
// column kept for level changes under 1.5, and a recalled teleporter going once its sparkles
// have.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_fixture.h"
#include "eye_candy/effect_teleporter.h"

namespace {

using ec::TeleporterEffect;
using ec::TeleporterParticle;

// Long enough that every trial of a step adds a sparkle.
constexpr ec::Usec LONG_STEP = 1000000000;

// Each test makes its teleporters through make and reads the result straight from the effect's
// fields; ec_manager is shared, so a changed particle limit holds for every effect in the test.
class Teleporter : public ec_test::EffectKindTest {
 protected:
  // The forced level has to be set before the creation call, since the effect takes its starting
  // level from it; desired is the ceiling for later level changes. A second call overwrites
  // handle, so a test with two teleporters must save the first one.
  TeleporterEffect* make(uint16_t level, uint16_t desired = 10, float scale = 1.0f) {
    ec_manager.last_forced_LOD = level;
    handle = ec_add_teleporter_effect(desired, 1.0f, 2.0f, 0.5f, 0.0f, 1.0f, scale);
    EXPECT_NE(handle, nullptr);
    // EXPECT_NE doesn't stop the test, so a failed creation is passed on as null instead of being
    // dereferenced here.
    return handle ? static_cast<TeleporterEffect*>(handle->effect) : nullptr;
  }
  // Vertices of the column the effect should hold at its level.
  static uint32_t column_vertices(const TeleporterEffect* t) {
    // Two rings of vertices per cylinder, worked out from the effect's current level, so the same
    // check serves after a level change.
    uint32_t vertices = 0;
    for (const auto& item : ec::light_column_items(*t->pos, t->LOD, 10.0f, t->column_radius, t->color))
      vertices += 2 * static_cast<uint32_t>(ec::cylinder_ring_size(item.resolution));
    return vertices;
  }
  ec_effect_handle* handle = nullptr;
};

struct LevelCase {
  uint16_t level;
  size_t cylinders;
  float innermost_height;
  size_t sparkles;
};

class TeleporterLevels : public Teleporter, public testing::WithParamInterface<LevelCase> {};

TEST_P(TeleporterLevels, ColumnAndSparkleLimitFollowTheLevel) {
  const LevelCase c = GetParam();
  TeleporterEffect* t = make(c.level);
  const auto items = ec::light_column_items(*t->pos, t->LOD, 10.0f, t->column_radius, t->color);
  ASSERT_EQ(items.size(), c.cylinders);
  // The items run from the tallest cylinder to the shortest: at level 10 from 400 down to 10, at
  // level 1 from 40 down to 10.
  EXPECT_FLOAT_EQ(items.front().end.y - t->pos->y, c.innermost_height);
  EXPECT_FLOAT_EQ(items.back().end.y - t->pos->y, 10.0f);
  EXPECT_FLOAT_EQ(items.back().radius, 0.377628f);
  ASSERT_NE(t->light_column, nullptr);
  EXPECT_EQ(t->light_column->vertex_count, column_vertices(t));
  EXPECT_TRUE(t->particles.empty()) << "the step feeds the sparkles";

  // Stepping the effect adds sparkles without ageing them, so the exact count shows that the limit
  // is reached and then held.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(t->step(LONG_STEP));
  EXPECT_EQ(t->particles.size(), c.sparkles);
  for (const auto& p : particles_of<TeleporterParticle>(t)) {
    EXPECT_GE(p->pos.y, t->pos->y);
    // The height bound grows with the root of the level: 8 at level 1, about 25.3 at level 10.
    EXPECT_LE(p->pos.y, t->pos->y + 8.0f * std::sqrt(static_cast<float>(c.level)));
    EXPECT_LE(p->alpha, 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, TeleporterLevels,
                         testing::Values(LevelCase{10, 40, 400.0f, 500}, LevelCase{1, 4, 40.0f, 50}));

TEST_F(Teleporter, ColumnIsFaintlyBlueWhiteAndScalesItsRadius) {
  TeleporterEffect* t = make(10, 10, 2.0f);
  EXPECT_FLOAT_EQ(t->column_radius, 0.755256f);
  // Hue 0.67 and saturation 0.05: blue, a little red, least green.
  EXPECT_NEAR(t->color[0], 0.951f, 1e-5f);
  // At full value the least channel is 1 - 0.05 = 0.95; hue 0.67 x 6 = 4.02 lies 0.02 past pure
  // blue, which lifts red to 0.95 + 0.05 x 0.02 = 0.951.
  EXPECT_NEAR(t->color[1], 0.95f, 1e-5f);
  EXPECT_FLOAT_EQ(t->color[2], 1.0f);
}

struct DetailCase {
  uint16_t level;
  uint16_t desired;
  float asked;
  uint16_t expected_level;
  bool rebuilt;
};

class TeleporterDetail : public Teleporter, public testing::WithParamInterface<DetailCase> {};

TEST_P(TeleporterDetail, ColumnRebuiltOnlyForAChangeOfOneAndAHalfLevels) {
  const DetailCase c = GetParam();
  TeleporterEffect* t = make(c.level, c.desired);
  const ec::CylinderMesh* before = t->light_column.get();
  t->set_detail_level(c.asked);
  // A kept column keeps its level too: asking for 8.6 at level 10 is a change of 1.4 and leaves
  // 10, not the rounded 9.
  EXPECT_EQ(t->LOD, c.expected_level);
  EXPECT_EQ(t->light_column.get() != before, c.rebuilt);
  ASSERT_NE(t->light_column, nullptr);
  EXPECT_EQ(t->light_column->vertex_count, column_vertices(t));
  // Sparkles double their size scalar at the lowest levels; the cases reach this only through
  // level 1.
  EXPECT_FLOAT_EQ(t->size_scalar, c.expected_level <= 2 ? 2.0f : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Changes, TeleporterDetail,
                         testing::Values(DetailCase{10, 10, 8.6f, 10, false},  // within 1.5
                                         DetailCase{10, 10, 8.5f, 9, true},    // rounded half away from zero
                                         DetailCase{10, 10, 1.0f, 1, true},
                                         DetailCase{1, 10, 2.4f, 1, false},
                                         DetailCase{1, 6, 9.0f, 6, true},      // never above the desired level
                                         DetailCase{3, 10, 0.4f, 1, true}));   // a level below 1 counts as 1

TEST_F(Teleporter, FullManagerStopsTheTrialsAtTheFirstRefusal) {
  // The limit counts the manager's particles, so raising it from 7 to 9 leaves room for just two
  // more.
  ec_manager.max_particles = 7;
  TeleporterEffect* t = make(10);
  EXPECT_TRUE(t->step(LONG_STEP));
  EXPECT_EQ(t->particles.size(), 7u);
  ec_manager.max_particles = 9;
  EXPECT_TRUE(t->step(LONG_STEP));
  EXPECT_EQ(t->particles.size(), 9u) << "tried again at the next step";
}

TEST_F(Teleporter, SparklesFadeAndDieBelowAlphaThreeHundredths) {
  TeleporterEffect* t = make(10);
  t->step(LONG_STEP);
  TeleporterParticle* p = particles_of<TeleporterParticle>(t).front();
  // Alpha is set by hand so that the result doesn't hang on the sparkle's starting value: 0.8
  // seconds take 0.5 to 0.25.
  p->alpha = 0.5f;
  EXPECT_TRUE(p->step(800000));
  EXPECT_NEAR(p->alpha, 0.25f, 1e-6f);
  p->alpha = 0.029f;
  // 0.029 is already under the limit, so even a step of one microsecond ends the sparkle.
  EXPECT_FALSE(p->step(1));
}

TEST_F(Teleporter, RecalledTeleporterEndsOnceItsSparklesHave) {
  // Without sparkles it is deleted at its next step.
  ec_manager.max_particles = 0;
  TeleporterEffect* bare = make(10);
  (void)bare;
  // Saved because the next make replaces handle.
  ec_effect_handle* bare_handle = handle;
  ec_manager.max_particles = 10000;
  TeleporterEffect* t = make(10);
  t->step(LONG_STEP);
  // Without sparkles this teleporter would end at the first advance like the bare one, and the two
  // cases could not be told apart.
  ASSERT_FALSE(t->particles.empty());
  ec_recall_effect(bare_handle);
  ec_recall_effect(handle);
  ec_manager.time_diff = 20000;
  ec_manager.advance();
  EXPECT_TRUE(bare_handle->dead);
  EXPECT_FALSE(handle->dead) << "its sparkles died in this step";
  EXPECT_TRUE(t->particles.empty());
  // The first advance emptied the list; this one finds a recalled effect with nothing left and
  // ends it.
  ec_manager.advance();
  EXPECT_TRUE(handle->dead);
}

TEST_F(Teleporter, BadScaleMakesNothing) {
  EXPECT_EQ(ec_add_teleporter_effect(10, 1.0f, 2.0f, 0.0f, 0.0f, 1.0f, -1.0f), nullptr);
  // NaN compares false with everything, so a plain test for a negative scale would let it through.
  EXPECT_EQ(ec_add_teleporter_effect(10, 1.0f, 2.0f, 0.0f, 0.0f, 1.0f, NAN), nullptr);
}

}  // namespace
