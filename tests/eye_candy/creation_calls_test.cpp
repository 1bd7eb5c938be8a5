// The creation calls' shared pattern: the camera range test by span, the engine-space point
// forms, and the refusal of size arguments that are no sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "actors/actors.h"
#include "effect_fixture.h"
#include "support/test_support.h"

namespace {

using ec_test::EffectKindTest;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

struct RangeCase {
  const char* what;
  uint64_t span;
  float distance;  // from the camera centre, along the ground's y
  bool in_range;
};

class CameraRange : public testing::TestWithParam<RangeCase> {
 protected:
  void SetUp() override {
    // The camera looks at world (3, -4, 1): its translation is the negation.
    camera_x = -3.0f;
    camera_y = 4.0f;
    camera_z = -1.0f;
  }
  void TearDown() override { camera_x = camera_y = camera_z = 0.0f; }
};

TEST_P(CameraRange, ReachesSpanSecondsPlusSixteenUnitsStrictly) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(ec_in_camera_range(c.span, 3.0f, -4.0f + c.distance, 1.0f), c.in_range) << c.what;
  // The height counts as much as the ground plane.
  EXPECT_EQ(ec_in_camera_range(c.span, 3.0f, -4.0f, 1.0f + c.distance), c.in_range) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Spans, CameraRange,
    testing::Values(RangeCase{"bag inside", EC_SPAN_BAG, 17.99f, true},
                    RangeCase{"bag on the circle", EC_SPAN_BAG, 18.0f, false},
                    RangeCase{"self magic inside", EC_SPAN_SELFMAGIC, 19.99f, true},
                    RangeCase{"self magic on the circle", EC_SPAN_SELFMAGIC, 20.0f, false},
                    RangeCase{"summon kind 0 at 25", EC_SPAN_SELFMAGIC, 25.0f, false},
                    RangeCase{"impact inside", EC_SPAN_SHORT_BURST, 20.99f, true},
                    RangeCase{"impact on the circle", EC_SPAN_SHORT_BURST, 21.0f, false},
                    RangeCase{"target magic inside", EC_SPAN_TARGETMAGIC, 21.99f, true},
                    RangeCase{"target magic on the circle", EC_SPAN_TARGETMAGIC, 22.0f, false},
                    RangeCase{"glow inside", EC_SPAN_GLOW, 23.49f, true},
                    RangeCase{"glow on the circle", EC_SPAN_GLOW, 23.5f, false},
                    RangeCase{"never-expiring far away", EC_SPAN_FOREVER, 1.0e6f, true}),
    [](const testing::TestParamInfo<RangeCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(CameraRange, NonFinitePointIsInRange) {
  EXPECT_TRUE(ec_in_camera_range(EC_SPAN_BAG, NaN, 500.0f, 0.0f));
  EXPECT_TRUE(ec_in_camera_range(EC_SPAN_BAG, 500.0f, INF, 0.0f));
  EXPECT_TRUE(ec_in_camera_range(EC_SPAN_BAG, 500.0f, 500.0f, -INF));
}

TEST(CreationPointForms, EngineSpaceAndTileCentre) {
  const ec::Vec3 e = ec_point_e(1.5f, 2.5f, 0.75f);
  EXPECT_EQ(e.x, 1.5f);
  EXPECT_EQ(e.y, 0.75f);
  EXPECT_EQ(e.z, -2.5f);
  const ec::Vec3 shifted = ec_point_e_plus(1.5f, 2.5f, 0.75f);
  EXPECT_EQ(shifted.x, 1.75f);
  EXPECT_EQ(shifted.y, 0.75f);
  EXPECT_EQ(shifted.z, -2.75f);
}

TEST(CreationPointForms, GroundUnderActorSumsInDoublePrecision) {
  auto actor = std::make_unique<actor_record>();
  // 0.1 + 0.25 in double, then rounded, differs in the last bit from the float sum.
  actor->x = 0.1;
  actor->y = 1e7 + 0.1;
  actor->tile_x = 0;
  actor->tile_y = 0;
  const ec::Vec3 g = ec_point_ground(actor.get());
  EXPECT_EQ(g.x, static_cast<float>(0.1 + 0.25));
  EXPECT_EQ(g.z, static_cast<float>(-(1e7 + 0.1 + 0.25)));
  float x, y, z;
  ec_actor_test_point(actor.get(), x, y, z);
  EXPECT_EQ(x, 0.1f);
  EXPECT_EQ(y, static_cast<float>(1e7 + 0.1));
  EXPECT_EQ(g.y, z);
}

struct BadSize {
  float value;
};

class CreationSizes : public EffectKindTest, public testing::WithParamInterface<BadSize> {};

// A scale that is no size made the engine trip its assertions on the particles' sizes; now
// the call makes nothing and says why.
TEST_P(CreationSizes, NoSizeMakesNothingAndIsLogged) {
  orvane_test::LogWatch log;
  const size_t handles = references.size();
  EXPECT_EQ(ec_add_lamp_effect(10, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, GetParam().value), nullptr);
  EXPECT_EQ(ec_add_campfire_effect(10, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, GetParam().value), nullptr);
  EXPECT_EQ(references.size(), handles);
  EXPECT_EQ(log.count("is not a size; no effect is made"), 2u) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Values, CreationSizes,
                         testing::Values(BadSize{-0.5f}, BadSize{NaN}, BadSize{INF}, BadSize{-INF}));

TEST_F(EffectKindTest, CreationCallFillsHandleAndHandsEffectToManager) {
  const size_t effects = ec_manager.effects.size();
  ec_effect_handle* h = ec_add_lamp_effect(10, 2.0f, 3.0f, 0.5f, 0.0f, 1.0f, 1.0f);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(references.back().get(), h);
  EXPECT_EQ(ec_manager.effects.size(), effects + 1);
  EXPECT_EQ(ec_manager.effects.back(), h->effect);
  EXPECT_EQ(h->effect->pos, &h->position);
  EXPECT_EQ(h->effect->dead, &h->dead);
  EXPECT_EQ(h->position.x, 2.0f);
  EXPECT_EQ(h->position.y, 0.5f);
  EXPECT_EQ(h->position.z, -3.0f);
  EXPECT_EQ(h->anchor_actor, -1);
  // Map fires have no range test: far from the camera they still burn.
  EXPECT_NE(ec_add_campfire_effect(10, 900.0f, 900.0f, 0.0f, 0.0f, 1.0f, 1.0f), nullptr);
}

}  // namespace
