// Animation switching on the generated humanoid: the blend times cal3d is given, standing up,
// the sounds an animation asks for, the animation-slot texts, and bone positions.
#include <unistd.h>

#include <cmath>
#include <memory>

#include "actor_test_support.h"
#include "actors/skeletons.h"
#include "core/main_loop.h"
#include "sound/sound.h"
#include "xml/xmlhelper.h"

using namespace actor_test;

namespace {

constexpr int TYPE = 5;

// The humanoid as actor type 5 with its idle, walk, attack and die frames, and a sound
// configuration with a looping step sound and a single swing.
class CalAnim : public DemoDataTest {
 protected:
  void SetUp() override {
    DemoDataTest::SetUp();
    alloc_sound_data();
    load_sound_config();
    mesh = define(TYPE, HUMAN);
    actor_definition& d = actors_defs[TYPE];
    d.frames[FRAME_IDLE] = slot(TYPE, HUMAN, "idle.caf", 0);
    walk = cal_load_anim_slot(&d, "actors/human/walk.caf 0", "Step", "0.5", 0);
    attack = cal_load_anim_slot(&d, "actors/human/attack.caf 1", "Swing", nullptr, 0);
    die = slot(TYPE, HUMAN, "die.caf", 1);
    ASSERT_GE(d.frames[FRAME_IDLE].anim_index, 0);
    ASSERT_GE(walk.anim_index, 0);
    ASSERT_EQ(walk.sound, step_sound);
    ASSERT_GE(attack.anim_index, 0);
    actor = std::make_unique<test_actor>(TYPE, mesh);
    ASSERT_NE(actor->a.cal_model, nullptr);
    loop_time_ms = 5000;
    your_actor_id = -1;
  }
  void TearDown() override {
    actor.reset();
    clear_sound_data();
    mark_sound_config_unloaded();
    final_sound_exit();
    DemoDataTest::TearDown();
  }
  void load_sound_config() {
    ASSERT_NO_FATAL_FAILURE(read_sound_config_in(orvane_test::make_scratch_dir("anim_sounds"),
                                                 "<sound name=\"Step\"><variant><main_sound>sound/a.ogg</main_sound>"
                                                 "</variant><loops>0</loops><type>walking</type></sound>"
                                                 "<sound name=\"Swing\"><variant><main_sound>sound/a.ogg</main_sound>"
                                                 "</variant><loops>1</loops><type>actor</type></sound>"));
    step_sound = find_sound_type_by_name("Step");
    swing_sound = find_sound_type_by_name("Swing");
    ASSERT_GE(step_sound, 0);
    ASSERT_GE(swing_sound, 0);
  }
  // The sound object of a cookie, or null.
  static const sound_object* sound_of(uint32_t cookie) {
    for (const sound_object& o : sound_objects)
      if (cookie && o.cookie == cookie && o.type >= 0) return &o;
    return nullptr;
  }
  CalMixer* mixer() { return actor->a.cal_model->getMixer(); }
  // The weight of the running cycle or action of that animation; -1 when it does not run.
  float cycle_weight(int animation) {
    for (CalAnimationCycle* c : mixer()->getAnimationCycle())
      if (c->getCoreAnimation() == actors_defs[TYPE].core_model->getCoreAnimation(animation)) return c->getWeight();
    return -1.0f;
  }
  float action_weight(int animation) {
    for (CalAnimationAction* a : mixer()->getAnimationActionList())
      if (a->getCoreAnimation() == actors_defs[TYPE].core_model->getCoreAnimation(animation)) return a->getWeight();
    return -1.0f;
  }

  int mesh = -1;
  int step_sound = -1;
  int swing_sound = -1;
  anim_slot walk{}, attack{}, die{};
  std::unique_ptr<test_actor> actor;
};

}  // namespace

TEST_F(CalAnim, SameAnimationAgainChangesNothing) {
  actor_record& a = actor->a;
  cal_actor_set_anim(&a, nullptr, walk);
  EXPECT_EQ(a.cur_anim.anim_index, walk.anim_index);
  EXPECT_EQ(a.anim_started_ms, 5000u);
  const uint32_t cookie = a.actor_sound;
  EXPECT_NE(cookie, 0u);
  loop_time_ms = 6000;
  a.anim_time = 0.7f;
  cal_actor_set_anim(&a, nullptr, walk);
  EXPECT_EQ(a.anim_started_ms, 5000u);
  EXPECT_EQ(a.anim_time, 0.7f);
  EXPECT_EQ(a.actor_sound, cookie) << "no second sound";
}

TEST_F(CalAnim, CycleToActionFadesBothOverAFifteenthOfASecond) {
  actor_record& a = actor->a;
  cal_actor_set_anim(&a, nullptr, walk);
  mixer()->updateAnimation(1.0f);
  ASSERT_NEAR(cycle_weight(walk.anim_index), 1.0f, 1e-3f);
  cal_actor_set_anim(&a, nullptr, attack);
  EXPECT_EQ(a.busy, 1);
  EXPECT_EQ(a.cur_anim.kind, 1);
  mixer()->updateAnimation(0.075f - 0.0001f);
  EXPECT_NEAR(cycle_weight(walk.anim_index), 0.5f, 0.01f);
  EXPECT_NEAR(action_weight(attack.anim_index), 0.5f, 0.01f);
  mixer()->updateAnimation(0.08f);
  EXPECT_EQ(cycle_weight(walk.anim_index), -1.0f) << "cleared";
  EXPECT_NEAR(action_weight(attack.anim_index), 1.0f, 1e-3f);
}

TEST_F(CalAnim, ActionToCycleWithoutDurationFadesIn065) {
  actor_record& a = actor->a;
  cal_actor_set_anim(&a, nullptr, attack);
  mixer()->updateAnimation(0.3f);
  anim_slot plain_walk = walk;
  plain_walk.duration = 0.0f;
  cal_actor_set_anim(&a, nullptr, plain_walk);
  EXPECT_EQ(action_weight(attack.anim_index), -1.0f) << "removed at once";
  EXPECT_EQ(a.busy, 0);
  mixer()->updateAnimation(0.325f - 0.0001f);
  EXPECT_NEAR(cycle_weight(walk.anim_index), 0.5f, 0.01f);
  // With nothing running the new slot's own duration is the fade.
  test_actor other(TYPE, mesh);
  cal_actor_set_anim(&other.a, nullptr, walk);
  other.a.cal_model->getMixer()->updateAnimation(walk.duration / 2 - 0.0001f);
  for (CalAnimationCycle* c : other.a.cal_model->getMixer()->getAnimationCycle())
    EXPECT_NEAR(c->getWeight(), 0.5f, 0.01f);
}

TEST_F(CalAnim, StopSlotStandsASittingActorUpWithItsIdle) {
  actor_record& a = actor->a;
  cal_actor_set_anim(&a, nullptr, walk);
  a.sitting = 1;
  a.busy = 1;
  a.command_busy = 1;
  a.emote_cycle = walk;  // an emote's cycle runs too
  anim_slot stop{-1, 1, 0.0f, 1.0f, swing_sound, 0.7f};
  cal_actor_set_anim(&a, nullptr, stop);
  EXPECT_EQ(a.sitting, 0);
  EXPECT_EQ(a.busy, 0);
  EXPECT_EQ(a.command_busy, 1) << "the result has an animation";
  EXPECT_EQ(a.cur_anim.anim_index, actors_defs[TYPE].frames[FRAME_IDLE].anim_index);
  EXPECT_EQ(a.cur_anim.kind, 0);
  EXPECT_EQ(a.cur_anim.duration, 0.5f);
  EXPECT_EQ(a.cur_anim.sound, swing_sound) << "the caller's sound stays";
  EXPECT_EQ(a.emote_cycle.anim_index, -1) << "the emote cycle is forgotten";
  const sound_object* swing = sound_of(a.actor_sound);
  ASSERT_NE(swing, nullptr);
  EXPECT_EQ(swing->gain, 0.7f);

  // A type without an idle frame: the stop slot leaves no animation, and the command ends.
  actors_defs[TYPE].frames[FRAME_IDLE].anim_index = -1;
  cal_actor_set_anim(&a, nullptr, stop);
  EXPECT_EQ(a.cur_anim.anim_index, -1);
  EXPECT_EQ(a.command_busy, 0);
}

TEST_F(CalAnim, HeldIdleOfTheCarrier) {
  const int mount_type = 6;
  define(mount_type, HUMAN);
  actor_record& a = actor->a;
  actor_record mount{};
  mount.actor_type = mount_type;
  attachment_def& held = attachment_defs[mount_type][TYPE];
  held = attachment_def{};
  held.is_holder = 1;
  held.held_idle = attack;  // any animation of the rider's model will do
  cal_actor_set_anim(&a, nullptr, walk);
  cal_actor_set_anim(&a, &mount, anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f});
  EXPECT_EQ(a.cur_anim.anim_index, attack.anim_index);
  EXPECT_EQ(a.cur_anim.kind, 0) << "held idles are cycles";
  held.is_holder = 0;
  cal_actor_set_anim(&a, nullptr, walk);
  cal_actor_set_anim(&a, &mount, anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f});
  EXPECT_EQ(a.cur_anim.anim_index, actors_defs[TYPE].frames[FRAME_IDLE].anim_index);
  attachment_defs[mount_type][TYPE] = attachment_def{};
}

TEST_F(CalAnim, AnimationSoundsFollowTheActor) {
  actor_record& a = actor->a;
  a.x = 10.0;
  a.y = 20.5;
  a.fighting = 1;
  cal_actor_set_anim(&a, nullptr, walk);
  const sound_object* step = sound_of(a.actor_sound);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->type, step_sound);
  EXPECT_EQ(step->x, 20);
  EXPECT_EQ(step->y, 41);
  EXPECT_EQ(step->gain, 0.5f);
  const uint32_t step_cookie = a.actor_sound;

  // A sound that loops until stopped goes when the animation changes.
  cal_actor_set_anim(&a, nullptr, attack);
  EXPECT_EQ(sound_of(step_cookie), nullptr);
  const uint32_t swing_cookie = a.actor_sound;
  ASSERT_NE(sound_of(swing_cookie), nullptr);
  // A limited one plays on; the field takes the next.
  cal_actor_set_anim(&a, nullptr, walk);
  EXPECT_NE(sound_of(swing_cookie), nullptr);
  EXPECT_NE(a.actor_sound, swing_cookie);

  // Walking out of combat: the walking-sound choice keeps the step that already plays.
  a.fighting = 0;
  a.moving = 1;
  const uint32_t walking = a.actor_sound;
  play_anim_sound(&a, 0, walk);
  EXPECT_EQ(a.actor_sound, walking);
  // An emote's sound has its own cookie, also while walking.
  play_anim_sound(&a, 1, attack);
  ASSERT_NE(sound_of(a.emote_sound), nullptr);
  EXPECT_EQ(sound_of(a.emote_sound)->type, swing_sound);
  EXPECT_EQ(a.actor_sound, walking);

  // The dead make no sound; your own actor's sounds are local (at your position).
  a.moving = 0;
  a.dead = 1;
  play_anim_sound(&a, 0, attack);
  EXPECT_EQ(a.actor_sound, 0u);
  a.dead = 0;
  your_actor_id = a.actor_id;
  play_anim_sound(&a, 0, attack);
  ASSERT_NE(sound_of(a.actor_sound), nullptr);
  EXPECT_EQ(sound_of(a.actor_sound)->x, 0) << "no registered actor of yours yet: you stand at 0, 0";
}

TEST_F(CalAnim, AnimationSlotTexts) {
  LogWatch log;
  actor_definition& d = actors_defs[TYPE];
  anim_slot s = cal_load_anim_slot(&d, "actors/human/walk.caf 0", nullptr, nullptr, 500);
  EXPECT_GE(s.anim_index, 0);
  EXPECT_EQ(s.kind, 0);
  EXPECT_FLOAT_EQ(s.duration, 1.0f);
  EXPECT_FLOAT_EQ(s.duration_scale, 2.0f);
  EXPECT_EQ(s.sound, -1);
  EXPECT_EQ(s.sound_scale, 1.0f);

  s = cal_load_anim_slot(&d, "actors/human/walk.caf", "Step", nullptr, 0);
  EXPECT_EQ(s.anim_index, -1);
  EXPECT_TRUE(log.has("Bad animation formation: actors/human/walk.caf"));

  s = cal_load_anim_slot(&d, "actors/human/none.caf 1", nullptr, nullptr, 0);
  EXPECT_EQ(s.anim_index, -1);
  EXPECT_TRUE(log.has("Cal3d error: actors/human/none.caf: "));

  s = cal_load_anim_slot(&d, "actors/human/run.caf 0", "Thunder", "", 0);
  EXPECT_GE(s.anim_index, 0);
  EXPECT_EQ(s.sound, -1);
  EXPECT_EQ(s.sound_scale, 1.0f);
  EXPECT_TRUE(log.has("Unknown sound (Thunder) in actor def: medium.csf"));

  // Without a sound configuration names are not looked up, and nothing is said.
  mark_sound_config_unloaded();
  LogWatch quiet;
  s = cal_load_anim_slot(&d, "actors/human/run.caf 0", "Step", "0.25", 0);
  EXPECT_EQ(s.sound, -1);
  EXPECT_EQ(s.sound_scale, 0.25f);
  EXPECT_FALSE(quiet.has("Unknown sound"));

  // An animation named before the definition's skeleton.
  actor_definition early{};
  early.scale = 1.0f;
  s = cal_load_anim_slot(&early, "actors/human/run.caf 0", nullptr, nullptr, 0);
  EXPECT_EQ(s.anim_index, -1);
  EXPECT_TRUE(quiet.has("Cal3d error: actors/human/run.caf: "));
}

TEST_F(CalAnim, ActorWithoutModelIgnoresEverything) {
  actor_record a{};
  a.actor_type = TYPE;
  a.cur_anim.anim_index = -1;
  cal_actor_set_anim(&a, nullptr, walk);
  EXPECT_EQ(a.cur_anim.anim_index, -1);
  float point[3] = {1, 2, 3};
  actor_bone_model_point(&a, 0, nullptr, point);
  actor_bone_world_point(&a, 0, nullptr, point);
  EXPECT_EQ(point[2], 3.0f);
  update_actor_bounding_box(&a);
  cal_actor_set_anim(nullptr, nullptr, walk);
}

TEST_F(CalAnim, BonePositions) {
  actor_record& a = actor->a;
  cal_actor_set_anim(&a, nullptr, die);
  a.cal_model->update(5.0f);  // the die action stays on its last frame: lying on the back
  CalSkeleton* skeleton = a.cal_model->getSkeleton();
  const int head = skeleton->getCoreSkeleton()->getCoreBoneId("head");
  const int root = skeleton->getCoreSkeleton()->getCoreBoneId("root");
  ASSERT_EQ(skeleton_bone_count(skeleton), HUMAN.bone_count);

  // A bone index equal to the count gives nothing.
  float out[3] = {7, 8, 9};
  actor_bone_model_point(&a, HUMAN.bone_count, nullptr, out);
  actor_bone_world_point(&a, HUMAN.bone_count, nullptr, out);
  actor_bone_model_point(&a, -1, nullptr, out);
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(out[2], 9.0f);

  // Lying on its back, the head is near the ground behind the feet, and the root's up
  // axis points backwards (+y of the model).
  actor_bone_model_point(&a, head, nullptr, out);
  EXPECT_LT(out[2], 0.4f);
  EXPECT_GT(out[1], 0.5f);
  float root_point[3];
  actor_bone_model_point(&a, root, nullptr, root_point);
  const float up[3] = {0.0f, 0.0f, 1.0f};
  actor_bone_model_point(&a, root, up, out);
  EXPECT_NEAR(out[0] - root_point[0], 0.0f, 1e-3f);
  EXPECT_NEAR(out[1] - root_point[1], 1.0f, 1e-3f);
  EXPECT_NEAR(out[2] - root_point[2], 0.0f, 1e-3f);

}

TEST_F(CalAnim, BoneWorldPoints) {
  actor_record& a = actor->a;
  cal_actor_set_anim(&a, nullptr, actors_defs[TYPE].frames[FRAME_IDLE]);
  const int root = a.cal_model->getSkeleton()->getCoreSkeleton()->getCoreBoneId("root");
  // Cell (20, 41), heading 90 (facing +x), no map loaded (ground 0); the actor's size and
  // its type's drawing scale apply. A point one unit ahead of the root (model -y) lies one
  // scaled unit towards +x.
  a.x = 10.0;
  a.y = 20.5;
  a.tile_x = 20;
  a.tile_y = 41;
  a.rot_z = 90.0f;
  a.scale = 2.0f;
  actors_defs[TYPE].actor_scale = 1.5f;
  const float forward[3] = {0.0f, -1.0f, 0.0f};
  float model_point[3];
  float out[3];
  actor_bone_model_point(&a, root, forward, model_point);
  actor_bone_world_point(&a, root, forward, out);
  EXPECT_NEAR(out[0], 10.25f + -model_point[1] * 3.0f, 1e-4f);
  EXPECT_NEAR(out[1], 20.75f + model_point[0] * 3.0f, 1e-4f);
  EXPECT_NEAR(out[2], model_point[2] * 3.0f, 1e-4f);
  EXPECT_NEAR(out[0], 10.25f + 3.0f, 0.05f);
  EXPECT_NEAR(out[2], 0.95f * 3.0f, 0.05f);
  // Heading 0 faces +y.
  a.rot_z = 0.0f;
  actor_bone_world_point(&a, root, forward, out);
  EXPECT_NEAR(out[1], 20.75f + 3.0f, 0.05f);
  // Raised actors still measure from the ground of their cell; a linked one adds its
  // offset, turned with it.
  a.z = 4.0;
  a.attached_actor_id = 3;
  a.attachment_offset[0] = 0.5f;
  float linked[3];
  actor_bone_world_point(&a, root, forward, linked);
  EXPECT_NEAR(linked[2], out[2], 1e-4f);
  EXPECT_NEAR(linked[0], out[0] - 0.5f, 1e-4f) << "turned by 180 degrees";
}

TEST_F(CalAnim, BoundingBoxFollowsThePose) {
  actor_record& a = actor->a;
  cal_actor_set_anim(&a, nullptr, actors_defs[TYPE].frames[FRAME_IDLE]);
  const float standing_top = a.bounding_box[5];
  EXPECT_GT(standing_top, 1.6f) << "head at 1.57 plus the margin";
  EXPECT_LT(a.bounding_box[2], 0.0f);
  // Each side gains at least 0.1 beyond the bones.
  float low[3], high[3];
  a.cal_model->getSkeleton()->getBoneBoundingBox(low, high);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_LE(a.bounding_box[axis], low[axis] - 0.1f + 1e-6f);
    EXPECT_GE(a.bounding_box[axis + 3], high[axis] + 0.1f - 1e-6f);
  }
  cal_actor_set_anim(&a, nullptr, die);
  a.cal_model->update(5.0f);
  update_actor_bounding_box(&a);
  EXPECT_LT(a.bounding_box[5], standing_top - 0.8f) << "lying down";
}

TEST(CalWrappers, QuaternionInvert) {
  float q[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  quaternion_invert(q);
  EXPECT_FLOAT_EQ(q[0], -1.0f / 30.0f);
  EXPECT_FLOAT_EQ(q[1], -2.0f / 30.0f);
  EXPECT_FLOAT_EQ(q[2], -3.0f / 30.0f);
  EXPECT_FLOAT_EQ(q[3], 4.0f / 30.0f);
  float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  quaternion_invert(zero);
  EXPECT_EQ(zero[3], 0.0f);
  EXPECT_EQ(skeleton_bone_count(nullptr), 0);
  EXPECT_EQ(core_skeleton_bone_count(nullptr), 0);
  EXPECT_EQ(cal_model_mesh(nullptr, 0), nullptr);
}
