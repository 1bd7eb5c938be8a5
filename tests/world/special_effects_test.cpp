// SEND_SPECIAL_EFFECT through the dispatcher: each code the effect engine draws starts its
// self-magic kind on the actor (anchored, or on the ground under it), or its target magic
// from the caster to the target it names; other codes and unknown actors start nothing, and
// nothing starts with "use_eye_candy" off.
#include <gtest/gtest.h>

#include "actors/actor_test_support.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "eye_candy/effect_selfmagic.h"
#include "eye_candy/effect_glow.h"
#include "eye_candy/effect_targetmagic.h"
#include "eye_candy/eye_candy_interface.h"
#include "gfx/video_options.h"
#include "net/message_types.h"
#include "render/camera.h"

namespace {

constexpr int ACTOR_ID = 9;

struct CodeCase {
  int code;
  int kind;       // self-magic kind started, -1 none
  bool anchored;  // follows the actor
};

// The actor in the registry, the camera looking at it.
class ActorInView : public testing::Test {
 protected:
  void SetUp() override {
    destroy_all_actors();
    use_eye_candy = 1;
    poor_man = 0;
    actor_record* a = create_actor_record(ACTOR_ID, 0, 10.0, 20.0, 0.0, 0.0f, 1.0f);
    ASSERT_NE(a, nullptr);
    add_actor_to_registry(a, nullptr);
    // The camera looks at the actor.
    camera_x = -static_cast<float>(a->x);
    camera_y = -static_cast<float>(a->y);
    camera_z = 0.0f;
  }
  void TearDown() override {
    destroy_all_actors();
    ec_destroy_all_effects();
    use_eye_candy = 1;
    camera_x = camera_y = camera_z = 0.0f;
  }
  static void send(int code, int actor_id) {
    actor_test::bytes payload{static_cast<uint8_t>(code)};
    actor_test::put16(payload, actor_id);
    actor_test::dispatch(SEND_SPECIAL_EFFECT, payload);
  }
};

class SpecialEffectCodes : public ActorInView, public testing::WithParamInterface<CodeCase> {};

TEST_P(SpecialEffectCodes, CodeStartsItsGlowOnTheActor) {
  const CodeCase c = GetParam();
  const size_t handles = references.size();
  send(c.code, ACTOR_ID);
  if (c.kind < 0) {
    EXPECT_EQ(references.size(), handles);
    return;
  }
  ASSERT_EQ(references.size(), handles + 1);
  const ec_effect_handle& h = *references.back();
  ASSERT_EQ(h.effect->kind(), ec::EC_SELFMAGIC);
  EXPECT_EQ(static_cast<const ec::SelfMagicEffect*>(h.effect)->type, c.kind);
  EXPECT_EQ(h.effect->desired_LOD, 10);
  EXPECT_EQ(h.anchor_actor, c.anchored ? ACTOR_ID : -1);
}

INSTANTIATE_TEST_SUITE_P(Codes, SpecialEffectCodes,
                         testing::Values(CodeCase{3, 2, true}, CodeCase{4, 6, true}, CodeCase{12, 0, true},
                                         CodeCase{20, 8, false}, CodeCase{24, 10, true}, CodeCase{72, 3, true},
                                         CodeCase{73, 4, true}, CodeCase{74, 5, true}, CodeCase{5, -1, false},
                                         CodeCase{75, -1, false}));

TEST_F(SpecialEffectCodes, UnknownActorOrEyeCandyOffStartsNothing) {
  const size_t handles = references.size();
  send(3, ACTOR_ID + 1);
  EXPECT_EQ(references.size(), handles);
  use_eye_candy = 0;
  send(3, ACTOR_ID);
  EXPECT_EQ(references.size(), handles);
}

TEST_F(SpecialEffectCodes, PoorManGlowsTakeLevelSix) {
  poor_man = 1;
  send(12, ACTOR_ID);
  poor_man = 0;
  ASSERT_FALSE(references.empty());
  EXPECT_EQ(references.back()->effect->desired_LOD, 6);
}

struct SpellCase {
  int code;
  int kind;  // target-magic kind started
  int glow;  // glow look on the caster first, -1 none
};

class SpellCodes : public ActorInView, public testing::WithParamInterface<SpellCase> {
 protected:
  static constexpr int TARGET_ID = 10;
  void SetUp() override {
    ActorInView::SetUp();
    actor_record* a = create_actor_record(TARGET_ID, 0, 12.0, 21.0, 0.0, 0.0f, 1.0f);
    ASSERT_NE(a, nullptr);
    add_actor_to_registry(a, nullptr);
  }
  static void send(int code, int caster_id, int target_id) {
    actor_test::bytes payload{static_cast<uint8_t>(code)};
    actor_test::put16(payload, caster_id);
    actor_test::put16(payload, target_id);
    actor_test::dispatch(SEND_SPECIAL_EFFECT, payload);
  }
};

TEST_P(SpellCodes, CodeSendsItsSpellFromTheCasterToTheTarget) {
  const SpellCase c = GetParam();
  const size_t handles = references.size();
  send(c.code, ACTOR_ID, TARGET_ID);
  const size_t made = c.glow >= 0 ? 2 : 1;
  ASSERT_EQ(references.size(), handles + made);
  if (c.glow >= 0) {
    const ec_effect_handle& glow = *references[references.size() - 2];
    ASSERT_EQ(glow.effect->kind(), ec::EC_GLOW) << "the caster glows before the spell leaves";
    EXPECT_EQ(static_cast<const ec::GlowEffect*>(glow.effect)->type, c.glow);
    EXPECT_EQ(glow.anchor_actor, ACTOR_ID);
  }
  const ec_effect_handle& h = *references.back();
  ASSERT_EQ(h.effect->kind(), ec::EC_TARGETMAGIC);
  EXPECT_EQ(static_cast<const ec::TargetMagicEffect*>(h.effect)->type, c.kind);
  EXPECT_EQ(h.anchor_actor, ACTOR_ID);
  EXPECT_EQ(h.target_actor, TARGET_ID);
  // A target not in view: the spell has nowhere to go.
  send(c.code, ACTOR_ID, TARGET_ID + 1);
  EXPECT_EQ(references.size(), handles + made);
}

INSTANTIATE_TEST_SUITE_P(Codes, SpellCodes,
                         testing::Values(SpellCase{0, 1, 2}, SpellCase{1, 0, 0}, SpellCase{2, 3, 1},
                                         SpellCase{8, 2, -1}, SpellCase{10, 7, -1}, SpellCase{11, 2, -1}));

}  // namespace
