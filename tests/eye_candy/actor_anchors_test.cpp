// Effects letting go of what leaves: actors (anchor, target, multi-target entries, the first
// obstruction record), weapons, missiles that end or move in their table; and the keeper of
// the harvesting shimmer on your right hand, step by step on its 500 ms calls.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "actors/skeletons.h"
#include "effect_fixture.h"
#include "eye_candy/effect_ongoing.h"
#include "gfx/video_options.h"
#include "items/counters.h"
#include "world/missiles.h"

using ec_test::SettableEffect;

namespace {

// Builds effects and actors directly, without the game code that normally creates them. Actors,
// missiles, your actor's id and the harvesting switches are process-wide, so TearDown puts them
// back before the base class does its part, even after a failed assertion.
class Anchors : public ec_test::EffectKindTest {
 protected:
  void TearDown() override {
    clear_harvesting_flag();
    use_harvesting_eye_candy = 0;
    destroy_all_actors();
    your_actor_id = -1;
    refresh_your_actor();
    reset_missiles();
    EffectKindTest::TearDown();
  }
  // A live test effect of that kind behind a fresh handle.
  static ec_effect_handle* make(int kind, int anchor = -1, int target = -1) {
    // The effect keeps pointers to the handle's position and dead flag, so the handle must outlive
    // it. The handle belongs to the references list, while the manager deletes the effect.
    ec_effect_handle* h = ec_new_effect_handle();
    h->effect = new SettableEffect(&ec_manager, &h->position, &h->dead, kind);
    h->anchor_actor = anchor;
    h->target_actor = target;
    ec_manager.push_back_effect(h->effect);
    return h;
  }
  // A bare record outside the registry with only its id set, which is enough because a release
  // matches effects by id.
  static std::unique_ptr<actor_record> actor(int id) {
    auto a = std::make_unique<actor_record>();
    a->actor_id = id;
    return a;
  }
  // Ticks until every recalled effect has gone and its handle is freed.
  static void wind_down() {
    // The clock is moved by hand before each tick; several ticks leave time for an effect to end
    // and for its handle to be freed after it.
    for (int i = 0; i < 5; ++i) {
      now += 1000000;
      ec_update_effects();
    }
  }
};

// The links of one effect before an actor leaves, and what they must be afterwards. A target that
// left is expected as -1 in its old place.
struct ReleaseCase {
  const char* name;
  int anchor, target;
  std::vector<int32_t> targets;
  int leaving;
  bool recalled;
  int anchor_after, target_after;
  std::vector<int32_t> targets_after;
};

class ActorLeaves : public Anchors, public testing::WithParamInterface<ReleaseCase> {};

// Losing the anchor or the single target recalls the effect and cuts both links. Losing one of
// many targets only blanks its entries: with {5, 6, 5}, actor 5 leaves {-1, 6, -1} and the effect
// goes on. The list keeps its length, so its entries still line up with the target points.
TEST_P(ActorLeaves, EffectsLetGoOfIt) {
  const ReleaseCase& c = GetParam();
  ec_effect_handle* h = make(ec::EC_BREATH, c.anchor, c.target);
  h->target_actors = c.targets;
  h->target_positions.assign(c.targets.size(), ec::Vec3(1.0f, 2.0f, 3.0f));
  auto leaving = actor(c.leaving);
  ec_release_actor(leaving.get());
  EXPECT_EQ(h->effect->recall, c.recalled);
  EXPECT_EQ(h->anchor_actor, c.anchor_after);
  EXPECT_EQ(h->target_actor, c.target_after);
  EXPECT_EQ(h->target_actors, c.targets_after);
  for (const ec::Vec3& p : h->target_positions) EXPECT_EQ(p.y, 2.0f) << "target points stay where they were put";
}

INSTANTIATE_TEST_SUITE_P(
    Who, ActorLeaves,
    testing::Values(ReleaseCase{"TheAnchor", 7, 8, {}, 7, true, -1, -1, {}},
                    ReleaseCase{"TheTarget", 7, 8, {}, 8, true, -1, -1, {}},
                    ReleaseCase{"OneOfManyTargets", 3, -1, {5, 6, 5}, 5, false, 3, -1, {-1, 6, -1}},
                    ReleaseCase{"AStranger", 7, 8, {5}, 9, false, 7, 8, {5}}),
    [](const testing::TestParamInfo<ReleaseCase>& i) { return std::string(i.param.name); });

TEST_F(Anchors, AReleaseFreesDeadHandlesOnItsWay) {
  ec_effect_handle* gone = make(ec::EC_LAMP);
  ec_effect_handle* kept = make(ec::EC_LAMP);
  gone->effect->recall = true;
  // The manager deletes the recalled effect without particles: its handle is dead.
  ec_manager.time_diff = 100000;
  ec_manager.advance();
  ASSERT_TRUE(gone->dead);
  // The dead handle stays in the list until something walks it, here the release of an actor that
  // neither effect is linked to.
  ASSERT_EQ(references.size(), 2u);
  auto leaving = actor(1);
  ec_release_actor(leaving.get());
  ASSERT_EQ(references.size(), 1u);
  EXPECT_EQ(references[0].get(), kept);
  EXPECT_TRUE(ec_cleanup_pending);
}

TEST_F(Anchors, ReleaseDropsOnlyTheFirstObstructionRecordOfTheActor) {
  // Counted from the number already there, so records from elsewhere do not matter. Each release
  // then takes away one of the two, although both belong to the same actor.
  const int before = ec_actor_obstruction_count();
  auto twice = actor(44);
  ec_new_actor_obstruction(twice.get(), 3.0f);
  ec_new_actor_obstruction(twice.get(), 3.0f);
  ASSERT_EQ(ec_actor_obstruction_count(), before + 2);
  ec_release_actor(twice.get());
  EXPECT_EQ(ec_actor_obstruction_count(), before + 1);
  ec_release_actor(twice.get());
  EXPECT_EQ(ec_actor_obstruction_count(), before);
  ec_release_actor(twice.get());  // none left: only the handle walk
  EXPECT_EQ(ec_actor_obstruction_count(), before);
}

// Two things must both fit, the kind of effect and its anchor. The aura has the right actor but
// another kind, and the last sword has the right kind but another actor, so both stay as they
// were.
TEST_F(Anchors, TakingOffAWeaponRecallsOnlyItsSwordAndStaffEffects) {
  ec_effect_handle* sword = make(ec::EC_SWORD, 5);
  ec_effect_handle* staff = make(ec::EC_STAFF, 5);
  ec_effect_handle* aura = make(ec::EC_ONGOING, 5);
  ec_effect_handle* other = make(ec::EC_SWORD, 6);
  auto wearer = actor(5);
  ec_release_actor_weapon_effects(wearer.get());
  for (ec_effect_handle* h : {sword, staff}) {
    EXPECT_TRUE(h->effect->recall);
    EXPECT_EQ(h->anchor_actor, -1);
  }
  EXPECT_FALSE(aura->effect->recall);
  EXPECT_EQ(aura->anchor_actor, 5);
  EXPECT_FALSE(other->effect->recall);
  // The equipment code's older name does the same.
  ec_effect_handle* again = make(ec::EC_STAFF, 5);
  ec_remove_weapon_effects(wearer.get());
  EXPECT_TRUE(again->effect->recall);
}

TEST_F(Anchors, AnEndingMissileLeavesItsEffectAtTheEndPointAndTheLastOneIsRelinked) {
  // Emptying the table first makes the nine missiles get the indices 0 to 8, which the links below
  // rely on.
  reset_missiles();
  missile_types[1] = missile_type{"", 0.5f, 1.0f, 10.0f, MISSILE_EFFECT_NONE};
  for (int i = 0; i < 9; ++i) {
    const float start[3] = {1.0f + i, 2.0f, 1.0f};
    const float target[3] = {1.0f + i, 12.0f, 1.0f};
    ASSERT_EQ(add_missile(1, start, target, 1), i);
  }
  // Linked to a slot in the middle, so that its removal leaves a gap which the last missile,
  // number 8, is moved into.
  ec_effect_handle* fifth = make(ec::EC_MISSILE);
  fifth->missile = 5;
  // A position away from the flight path, so the checks can tell that the end point was really
  // written.
  fifth->position = ec::Vec3(-1.0f, -1.0f, -1.0f);
  ec_effect_handle* last = make(ec::EC_MISSILE);
  last->missile = 8;
  // Holds the same number 5 but is not a missile effect, so neither the unlinking nor the
  // relinking may touch it.
  ec_effect_handle* not_a_missile = make(ec::EC_LAMP);
  not_a_missile->missile = 5;
  // Missile 5 flies from (6, 2, 1) 10 units north: its end point is (6, 12, 1).
  remove_missile(5);
  EXPECT_FLOAT_EQ(fifth->position.x, 6.0f);
  // Effects use other axes than the missiles: (x, y, z) becomes (x, z, -y), so the end point (6,
  // 12, 1) is expected as (6, 1, -12).
  EXPECT_FLOAT_EQ(fifth->position.y, 1.0f);
  EXPECT_FLOAT_EQ(fifth->position.z, -12.0f);
  // The ended missile's effect has to be unlinked before the last one is given slot 5; the other
  // way round, both would carry the number 5 and be cut loose together.
  EXPECT_EQ(fifth->missile, -1);
  EXPECT_EQ(last->missile, 5) << "missile 8 moved into slot 5";
  EXPECT_EQ(not_a_missile->missile, 5);
  EXPECT_EQ(missile_count(), 8);

  // An index outside the table only unlinks.
  last->missile = 50;
  last->position = ec::Vec3(1.0f, 2.0f, 3.0f);
  ec_release_missile(50);
  EXPECT_EQ(last->missile, -1);
  EXPECT_EQ(last->position.y, 2.0f);
  missile_types[1] = missile_type{};
}

TEST_F(Anchors, GroundHeightOfNoActorIsZero) { EXPECT_EQ(ec_actor_ground_height(nullptr), 0.0f); }

// ---- the harvesting keeper ----

class Keeper : public Anchors {
 protected:
  void SetUp() override {
    Anchors::SetUp();
    // The id and the registry entry must both be in place before refresh_your_actor() can find
    // your actor.
    your_actor_id = 70;
    add_actor_to_registry(create_actor_record(70, 0, 2.0, 3.0, 0.0, 0.0f, 1.0f), nullptr);
    refresh_your_actor();
    use_harvesting_eye_candy = 1;
    harvesting_effect_handle = nullptr;
  }
  // Null when there is no handle and also when its effect is of another kind. It reads through the
  // handle, so it may be called only while the handle is alive.
  static ec::OngoingEffect* shimmer() {
    return harvesting_effect_handle ? dynamic_cast<ec::OngoingEffect*>(harvesting_effect_handle->effect) : nullptr;
  }
};

// Goes through the conditions one at a time: harvesting, eye candy and the option must all be on
// for a shimmer to exist. Further calls keep the existing one, and losing a condition recalls it
// and drops the handle at once.
TEST_F(Keeper, MakesOneShimmerWhileYouHarvestAndRecallsItWhenYouStop) {
  ec_update_harvesting_effect();
  EXPECT_EQ(harvesting_effect_handle, nullptr) << "not harvesting";

  set_harvesting_flag();
  use_eye_candy = 0;
  ec_update_harvesting_effect();
  EXPECT_EQ(harvesting_effect_handle, nullptr) << "eye candy off";

  use_eye_candy = 1;
  ec_update_harvesting_effect();
  ec::OngoingEffect* first = shimmer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, 4u);
  EXPECT_EQ(first->desired_LOD, 10);
  EXPECT_EQ(harvesting_effect_handle->anchor_actor, 70);
  ec_effect_handle* made = harvesting_effect_handle;
  ec_update_harvesting_effect();
  EXPECT_EQ(harvesting_effect_handle, made) << "one shimmer";

  clear_harvesting_flag();
  ec_update_harvesting_effect();
  EXPECT_EQ(harvesting_effect_handle, nullptr);
  // Still readable although the keeper let go of it, because a recall only marks the effect and no
  // tick has run to delete it.
  EXPECT_TRUE(first->recall);
  EXPECT_TRUE(ec_cleanup_pending);

  // The option switched off while you harvest recalls it the same way.
  set_harvesting_flag();
  // Only matters at the moment the shimmer is made, so it can be reset before the check: the level
  // of detail is 6 here and was 10 above.
  poor_man = 1;
  ec_update_harvesting_effect();
  poor_man = 0;
  ASSERT_NE(shimmer(), nullptr);
  EXPECT_EQ(shimmer()->desired_LOD, 6);
  ec::OngoingEffect* second = shimmer();
  use_harvesting_eye_candy = 0;
  ec_update_harvesting_effect();
  EXPECT_TRUE(second->recall);
  EXPECT_EQ(harvesting_effect_handle, nullptr);
}

TEST_F(Keeper, AMapChangeGivesANewShimmerOnTheNewMap) {
  set_harvesting_flag();
  ec_update_harvesting_effect();
  ec::OngoingEffect* old = shimmer();
  ASSERT_NE(old, nullptr);
  // Recalling everything also clears the keeper's handle, so the next call starts afresh and does
  // not hold on to an effect that is ending.
  ec_recall_all_effects();
  EXPECT_EQ(harvesting_effect_handle, nullptr);
  wind_down();
  ec_update_harvesting_effect();
  ASSERT_NE(shimmer(), nullptr);
  // Checked by the recall flag and not by comparing with old, since the old effect is deleted by
  // now and a new one could be given the same address.
  EXPECT_FALSE(shimmer()->recall);
}

TEST_F(Keeper, AHandleFreedBehindItsBackIsForgottenNotUsed) {
  set_harvesting_flag();
  ec_update_harvesting_effect();
  ASSERT_NE(harvesting_effect_handle, nullptr);
  // Your actor leaves and comes back: the release recalls the shimmer and the tick frees its
  // handle, which the keeper still holds.
  auto you = actor(70);
  // Uses a second record with your id, so the effects are released while your registered actor
  // stays and can anchor the next shimmer. Unlike a recall of all effects, this leaves the
  // keeper's handle set.
  ec_release_actor(you.get());
  wind_down();
  // An empty list proves that the handle has been freed. The keeper must notice this without
  // reading through its pointer.
  ASSERT_TRUE(references.empty());
  ec_update_harvesting_effect();  // under ASan a read of the freed handle stops the test
  ASSERT_NE(shimmer(), nullptr);
  EXPECT_FALSE(shimmer()->recall);
  EXPECT_EQ(references.size(), 1u);
}

TEST_F(Keeper, DestroyingAllActorsForgetsTheShimmerAndTheNextActorGetsANewOne) {
  set_harvesting_flag();
  ec_update_harvesting_effect();
  ec::OngoingEffect* kept = shimmer();
  ASSERT_NE(kept, nullptr);
  // Every record goes; your actor's release recalls its shimmer.
  destroy_all_actors();
  EXPECT_EQ(harvesting_effect_handle, nullptr);
  EXPECT_TRUE(kept->recall);
  ec_update_harvesting_effect();
  // Harvesting and the option are still on, so the missing actor alone prevents a new shimmer.
  EXPECT_EQ(harvesting_effect_handle, nullptr) << "no actor of yours";
  add_actor_to_registry(create_actor_record(70, 0, 2.0, 3.0, 0.0, 0.0f, 1.0f), nullptr);
  refresh_your_actor();
  ec_update_harvesting_effect();
  ASSERT_NE(shimmer(), nullptr);
  // The addresses can be compared here because no tick has run since the recall, so the old effect
  // still occupies its memory.
  EXPECT_NE(shimmer(), kept);
}

}  // namespace
