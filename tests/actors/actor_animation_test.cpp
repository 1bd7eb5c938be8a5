// Which animation actors show: the pose frames with carriers and pose emotes, the second
// idle's chance, the idle that fits an actor's state, and the commands of the queue played
// on the generated humanoid and wolf: actions, walking at the step's pace, side turns,
// combat, and a mount that waits for its rider.
#include "actors/actor_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "actor_test_support.h"
#include "actors/actor_command_step.h"
#include "actors/actor_commands.h"
#include "actors/actor_movement.h"
#include "actors/emotes.h"
#include "chat/text_buffer.h"
#include "core/hash_table.h"
#include "core/main_loop.h"

using namespace actor_test;

namespace {

constexpr int RIDER = 5;
constexpr int MOUNT = 6;

// Slots told apart by their animation id alone; frame_for_pose only picks among them.
anim_slot fake(int id) { return anim_slot{id, 0, 1.0f, 1.0f, -1, 1.0f}; }

class PoseFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int type : {RIDER, MOUNT}) {
      actors_defs[type] = actor_definition{};
      actors_defs[type].actor_type = type;
      for (int f = 0; f < NUM_ACTOR_FRAMES; ++f) actors_defs[type].frames[f] = fake(type * 100 + f);
    }
    actors_defs[RIDER].frames[9] = fake(-1);  // no second idle
    attachment_defs[MOUNT][RIDER] = attachment_def{};
    attachment_defs[MOUNT][RIDER].is_holder = 1;
    attachment_defs[MOUNT][RIDER].held_walk = fake(1001);
    attachment_defs[MOUNT][RIDER].held_run = fake(1002);
    attachment_defs[MOUNT][RIDER].held_idle = fake(1003);
    attachment_defs[RIDER][MOUNT] = attachment_def{};
    attachment_defs[RIDER][MOUNT].held_walk = fake(2001);
  }
  void TearDown() override {
    for (int type : {RIDER, MOUNT}) {
      destroy_hash_table(actors_defs[type].emote_frames);
      actors_defs[type] = actor_definition{};
    }
    attachment_defs[MOUNT][RIDER] = attachment_def{};
    attachment_defs[RIDER][MOUNT] = attachment_def{};
  }
};

TEST_F(PoseFrames, CarriersHeldPosesAndPoseEmotesPickTheFrame) {
  actor_record rider{}, mount{}, stranger{};
  rider.actor_id = 4;
  rider.actor_type = RIDER;
  mount.actor_id = 4 + MOUNT_ID_OFFSET;
  mount.actor_type = MOUNT;
  stranger.actor_id = -7;  // negative ids read the attachment table the other way round
  stranger.actor_type = RIDER;

  struct pose_case {
    const char* what;
    const actor_record* actor;
    const actor_record* partner;
    int pose, held;
    int frame;
  } cases[] = {
      {"sitting", &rider, nullptr, POSE_SITTING, 0, 510},
      {"walking", &rider, nullptr, POSE_WALKING, 0, 500},
      {"running", &rider, nullptr, POSE_RUNNING, 0, 501},
      {"standing without idle2", &rider, nullptr, POSE_STANDING, 0, 508},
      {"carried walk", &rider, &mount, POSE_WALKING, 1, 1001},
      {"carried run", &rider, &mount, POSE_RUNNING, 1, 1002},
      {"carried idle", &rider, &mount, POSE_STANDING, 1, 1003},
      {"carried still sits", &rider, &mount, POSE_SITTING, 1, 510},
      {"the carrier is not held", &mount, &rider, POSE_WALKING, 1, -1},
      {"held without partner", &rider, nullptr, POSE_WALKING, 1, -1},
      {"negative id, holder clear", &stranger, &mount, POSE_WALKING, 1, 2001},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frame_for_pose(c.actor->actor_type, c.actor, c.partner, c.pose, c.held).anim_index, c.frame) << c.what;

  EXPECT_NE(carrier_entry(&rider, &mount), nullptr);
  EXPECT_EQ(carrier_entry(&mount, &rider), nullptr);
  EXPECT_EQ(carrier_entry(&rider, nullptr), nullptr);

  // A walking pose emote names emote frame 7 for category 5 (the rider's type) in its
  // sitting column; the definition has it. Without the frame there is nothing to play.
  emote_anim_list list{1, {7}, nullptr};
  emote_def emote{};
  emote.anims[5][POSE_SITTING][0] = &list;
  rider.walk_pose = &emote;
  actors_defs[RIDER].emote_frames = alloc_hash_table(8, hash_key_identity, hash_keys_equal, nullptr);
  anim_slot emote_frame = fake(3007);
  hash_table_insert(actors_defs[RIDER].emote_frames, 7, &emote_frame);
  EXPECT_EQ(frame_for_pose(RIDER, &rider, nullptr, POSE_WALKING, 0).anim_index, 3007);
  EXPECT_EQ(frame_for_pose(RIDER, &rider, nullptr, POSE_RUNNING, 0).anim_index, 501) << "only its own pose";
  EXPECT_EQ(frame_for_pose(RIDER, &rider, &mount, POSE_WALKING, 1).anim_index, -1) << "no held list";
  list.frames[0] = 8;
  EXPECT_EQ(frame_for_pose(RIDER, &rider, nullptr, POSE_WALKING, 0).anim_index, -1);
}

TEST_F(PoseFrames, StandingPicksTheSecondIdleOneTimeInFour) {
  actor_record wolf{};
  wolf.actor_type = MOUNT;
  seed_actor_animation_random(12345);
  int second = 0;
  constexpr int picks = 4000;
  for (int i = 0; i < picks; ++i) {
    const int frame = frame_for_pose(MOUNT, &wolf, nullptr, POSE_STANDING, 0).anim_index;
    ASSERT_TRUE(frame == 608 || frame == 609) << frame;
    second += frame == 609;
  }
  EXPECT_GT(second, picks / 4 - 150);
  EXPECT_LT(second, picks / 4 + 150);
}

// The humanoid rides the wolf; both with their generated models and animations.
class ActorCommands : public DemoDataTest {
 protected:
  void SetUp() override {
    DemoDataTest::SetUp();
    init_text_buffer();
    destroy_all_actors();
    your_actor_id = -1;
    you_sit = 0;
    loop_time_ms = 20000;
    advance_all_actor_animations();
    human_mesh = define(RIDER, HUMAN);
    wolf_mesh = define(MOUNT, WOLF);
    actor_definition& h = actors_defs[RIDER];
    idle = slot(RIDER, HUMAN, "idle.caf", 0);
    walk = slot(RIDER, HUMAN, "walk.caf", 0);
    run = slot(RIDER, HUMAN, "run.caf", 0);
    attack = slot(RIDER, HUMAN, "attack.caf", 1);
    die = slot(RIDER, HUMAN, "die.caf", 1);
    for (const anim_slot* s : {&idle, &walk, &run, &attack, &die}) ASSERT_GE(s->anim_index, 0);
    for (anim_slot& f : h.frames) f = attack;  // every action: the swing
    h.frames[FRAME_IDLE] = idle;
    h.frames[9] = anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f};  // no second idle
    h.frames[10] = idle;                                 // sitting idle
    h.frames[18] = h.frames[41] = h.frames[66] = run;    // combat idles, a cycle
    h.frames[FRAME_WALK] = walk;
    h.frames[FRAME_RUN] = run;
    h.frames[FRAME_DIE1] = die;
    h.frames[62] = h.frames[63] = walk;  // turning
    h.step_duration = 250;
    actor_definition& w = actors_defs[MOUNT];
    for (anim_slot& f : w.frames) f = slot(MOUNT, WOLF, "attack.caf", 1);
    w.frames[FRAME_IDLE] = slot(MOUNT, WOLF, "idle.caf", 0);
    w.frames[9] = anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f};
    w.frames[FRAME_WALK] = slot(MOUNT, WOLF, "walk.caf", 0);
    w.step_duration = 250;
  }
  void TearDown() override {
    destroy_all_actors();
    your_actor_id = -1;
    cleanup_text_buffers();
    attachment_defs[MOUNT][RIDER] = attachment_def{};
    DemoDataTest::TearDown();
  }
  actor_record* add(int id, int type, int mesh, actor_record* mount = nullptr) {
    actor_record* a = create_actor_record(id, type, 5.0, 5.0, 0.0, 0.0f, 1.0f);
    a->tile_x = a->tile_y = 10;
    a->step_ms = 250;
    a->cal_model = cal_model_new(actors_defs[type].core_model);
    a->cal_model->attachMesh(mesh);
    start_actor_idle(a, mount);
    add_actor_to_registry(a, mount);
    return a;
  }
  static void queue(actor_record* a, std::initializer_list<int> codes) {
    int i = 0;
    while (a->queued_commands[i]) ++i;
    for (int code : codes) a->queued_commands[i++] = code;
  }
  // One pass of the main loop's actor work: the command step, its bookkeeping, a frame.
  static void pass(uint32_t ms = 20) {
    actor_registry_token token = acquire_actor_registry();
    step_all_actor_commands(token);
    release_actor_registry(token);
    update_actors_after_commands();
    loop_time_ms += ms;
    advance_all_actor_animations();
  }

  int human_mesh = -1, wolf_mesh = -1;
  anim_slot idle{}, walk{}, run{}, attack{}, die{};
};

TEST_F(ActorCommands, TheIdleFitsTheActorsState) {
  actor_record* a = add(1, RIDER, human_mesh);
  EXPECT_EQ(a->cur_anim.anim_index, idle.anim_index);
  EXPECT_EQ(a->idle_started, 1);

  a->fighting = 1;
  start_actor_idle(a, nullptr);
  EXPECT_EQ(a->cur_anim.anim_index, run.anim_index) << "the combat idle";
  a->fighting = 0;

  a->sitting = 1;
  a->cur_anim = anim_slot{-1, 0, 0.0f, 1.0f, -1, 1.0f};
  start_actor_idle(a, nullptr);
  EXPECT_EQ(a->cur_anim.anim_index, idle.anim_index);
  EXPECT_EQ(a->sit_idle_started, 1);

  // The dead lie still.
  a->sitting = 0;
  a->dead = 1;
  a->idle_started = 0;
  a->cur_anim = die;
  start_actor_idle(a, nullptr);
  EXPECT_EQ(a->cur_anim.anim_index, die.anim_index);
  a->dead = 0;

  // With idle groups the idle is a blend: one choice per group at half weight.
  actor_definition& h = actors_defs[RIDER];
  h.idle_group_count = 1;
  h.idle_groups[0].count = 1;
  h.idle_groups[0].anims[0] = walk;
  for (int second = 0; second < 20; ++second) {
    loop_time_ms = 100000 + 1000 * static_cast<uint32_t>(second);
    a->idle_started = 0;
    start_actor_idle(a, nullptr);
    EXPECT_EQ(a->in_idle_group, 1);
    EXPECT_EQ(a->cur_anim.anim_index, -1);
    const int choice = a->idle_group_anims[0].anim_index;
    ASSERT_TRUE(choice == walk.anim_index || choice == -1) << choice;
    a->cal_model->update(1.0f);  // past the fades
    bool blended = false;
    for (CalAnimationCycle* c : a->cal_model->getMixer()->getAnimationCycle())
      blended |= c->getCoreAnimation() == h.core_model->getCoreAnimation(walk.anim_index) &&
                 std::fabs(c->getWeight() - 0.5f) < 1e-4f;
    EXPECT_EQ(blended, choice >= 0) << "second " << second;
  }
  h.idle_group_count = 0;
}

TEST_F(ActorCommands, CommandsPlayTheirAnimations) {
  struct command_case {
    int code;
    const char* frame;  // which slot plays
    int sitting, fighting, dead;
  } cases[] = {
      {6, "attack", 0, 0, 0},   // pick up
      {9, "attack", 0, 0, 0},   // harvest
      {13, "attack", 1, 0, 0},  // sit down
      {14, "attack", 0, 0, 0},  // stand up
      {18, "attack", 0, 1, 0},  // enter combat
      {46, "attack", 0, 1, 0},  // attack up 1
      {19, "attack", 0, 0, 0},  // leave combat
      {3, "die", 0, 0, 1},
  };
  your_actor_id = 1;
  actor_record* a = add(1, RIDER, human_mesh);
  refresh_your_actor();
  for (const auto& c : cases) {
    queue(a, {c.code});
    pass();
    const anim_slot& expected = std::string(c.frame) == "die" ? die : attack;
    EXPECT_EQ(a->cur_anim.anim_index, expected.anim_index) << c.code;
    EXPECT_EQ(a->last_command, c.code);
    EXPECT_EQ(a->command_busy, 1) << c.code;
    EXPECT_EQ(a->busy, 1) << "an action";
    EXPECT_EQ(a->sitting, c.sitting) << c.code;
    EXPECT_EQ(you_sit, c.sitting) << "your own actor";
    EXPECT_EQ(a->fighting, c.fighting) << c.code;
    EXPECT_EQ(a->dead, c.dead) << c.code;
    // The action plays to its end; then the actor is free again and goes back to its idle,
    // the combat idle while fighting; the dead stay as they fell.
    for (int i = 0; i < 200 && a->command_busy; ++i) pass(50);
    EXPECT_EQ(a->command_busy, 0) << c.code;
    pass();
    const int resting = c.dead ? die.anim_index : c.fighting ? run.anim_index : idle.anim_index;
    EXPECT_EQ(a->cur_anim.anim_index, resting) << c.code;
  }
  EXPECT_EQ(std::string(text_buffer[last_text_line].text).find("Harvesting!") != std::string::npos, true);
}

TEST_F(ActorCommands, WalkingPlaysItsCycleAtTheStepsPace) {
  actor_record* a = add(1, RIDER, human_mesh);
  queue(a, {20, 21});
  pass();
  EXPECT_EQ(a->cur_anim.anim_index, walk.anim_index);
  EXPECT_EQ(a->busy, 0);
  // One walk behind: 275 ms a step; the cycle plays 250 / 275 times as fast.
  EXPECT_FLOAT_EQ(a->cur_anim.duration_scale, 250.0f / 275.0f);
  const uint32_t started = a->anim_started_ms;
  for (int i = 0; i < 30 && a->last_command != 21; ++i) pass();
  ASSERT_EQ(a->last_command, 21);
  EXPECT_EQ(a->anim_started_ms, started) << "a walk after a walk keeps the cycle";
  // The last, diagonal step: 360 ms, played faster for the longer way.
  EXPECT_FLOAT_EQ(a->cur_anim.duration_scale, 250.0f / 360.0f * 1.4142315f);

  // Standing again, then with the speed buff the actor runs.
  for (int i = 0; i < 40 && a->moving; ++i) pass();
  pass();
  EXPECT_EQ(a->cur_anim.anim_index, idle.anim_index);
  a->buffs = BUFF_DOUBLE_SPEED;
  a->step_ms = 125;
  queue(a, {24});
  for (int i = 0; i < 10 && a->last_command != 24; ++i) pass();
  EXPECT_EQ(a->cur_anim.anim_index, run.anim_index);
  EXPECT_FLOAT_EQ(a->cur_anim.duration_scale, 250.0f / 150.0f);
}

TEST_F(ActorCommands, SideTurnsRotateInPlace) {
  actor_record* a = add(1, RIDER, human_mesh);
  a->rot_z = 90;
  queue(a, {15});
  pass(0);
  EXPECT_EQ(a->moving, 1);
  EXPECT_EQ(a->rotating, 1);
  EXPECT_EQ(a->busy, 0);
  EXPECT_EQ(a->cur_anim.anim_index, walk.anim_index);
  for (int i = 0; i < 40 && (a->moving || a->rotating); ++i) pass();
  EXPECT_NEAR(a->rot_z, 135.0f, 1e-3f) << "left is +45";
  EXPECT_EQ(a->x, 5.0);
  EXPECT_EQ(a->tile_x, 10);
  queue(a, {16, 16});
  for (int i = 0; i < 80 && (a->queued_commands[0] || a->moving || a->rotating); ++i) pass();
  EXPECT_NEAR(a->rot_z, 45.0f, 1e-3f);
}

TEST_F(ActorCommands, AMountWaitsForItsRidersCombatStance) {
  attachment_defs[MOUNT][RIDER].is_holder = 1;
  actor_record* mount = create_actor_record(1 + MOUNT_ID_OFFSET, MOUNT, 5.0, 5.0, 0.0, 0.0f, 1.0f);
  mount->cal_model = cal_model_new(actors_defs[MOUNT].core_model);
  mount->cal_model->attachMesh(wolf_mesh);
  actor_record* rider = add(1, RIDER, human_mesh, mount);
  start_actor_idle(mount, rider);
  queue(rider, {18});
  queue(mount, {CMD_MOUNT_PLACEHOLDER, 20});
  pass();
  EXPECT_EQ(rider->fighting, 1);
  EXPECT_EQ(mount->fighting, 1) << "the mount stands in combat with its rider";
  EXPECT_EQ(mount->queued_commands[0], CMD_MOUNT_PLACEHOLDER) << "held still";
  EXPECT_EQ(mount->moving, 0);
  int passes = 0;
  while (mount->queued_commands[0] == CMD_MOUNT_PLACEHOLDER && passes < 200) {
    pass(50);
    ++passes;
    if (mount->queued_commands[0] == CMD_MOUNT_PLACEHOLDER) {
      EXPECT_EQ(mount->moving, 0);
    }
  }
  EXPECT_EQ(mount->queued_commands[0], 20) << "released when the rider's stance ended";
  EXPECT_GT(passes * 50, 700) << "not before the swing (0.9 s) has played";
  pass();
  EXPECT_EQ(mount->moving, 1);
}

TEST_F(ActorCommands, AnEmoteCodeLeavesTheQueueWithoutHoldingIt) {
  actor_record* a = add(1, RIDER, human_mesh);
  queue(a, {120});
  pass();
  EXPECT_EQ(a->queued_commands[0], 0);
  EXPECT_EQ(a->command_busy, 0);
  queue(a, {130, 20});
  pass();
  EXPECT_EQ(a->last_command, 20) << "the walk behind it runs in the same step";
  EXPECT_EQ(a->moving, 1);
}

TEST_F(ActorCommands, ANewActorFromTheServerStandsWithItsIdleOrLiesDead) {
  // Through the add-actor path: the model is made with its mesh and idle; a dead actor lies at
  // the end of its dying.
  actors_defs[RIDER].shirts = static_cast<shirt_part_entry*>(calloc(1, sizeof(shirt_part_entry)));
  actors_defs[RIDER].shirts[0].mesh_index = human_mesh;
  const uint8_t alive[] = {2, 0, 10, 0, 10, 0, 0, 0, 0, 0, RIDER, 0, 100, 0, 100, 0, 1, 'A', 0};
  add_actor_from_server(alive, sizeof(alive));
  const uint8_t dead[] = {3, 0, 12, 0, 10, 0, 0, 0, 0, 0, RIDER, 2, 100, 0, 0, 0, 1, 'B', 0};
  add_actor_from_server(dead, sizeof(dead));
  actor_registry_token token = acquire_actor_registry();
  const actor_record* a = registry_actor_by_id(token, 2);
  const actor_record* b = registry_actor_by_id(token, 3);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a->cal_model, nullptr);
  EXPECT_EQ(a->cal_model->getVectorMesh().size(), 1u);
  EXPECT_EQ(a->cur_anim.anim_index, idle.anim_index);
  EXPECT_EQ(b->dead, 1);
  EXPECT_EQ(b->cur_anim.anim_index, die.anim_index);
  EXPECT_EQ(b->busy, 1);
  release_actor_registry(token);
  destroy_all_actors();
  free(actors_defs[RIDER].shirts);
  actors_defs[RIDER].shirts = nullptr;
}

}  // namespace

namespace {

TEST_F(ActorCommands, AimModeRaisesAimsAndLowersTheWeapon) {
  actor_definition& h = actors_defs[RIDER];
  h.weapons = static_cast<weapon_part_entry*>(calloc(MAX_WEAPON_PARTS, sizeof(weapon_part_entry)));
  h.weapons[0].defined = 1;
  for (anim_slot& f : h.weapons[0].frames) f = attack;
  h.weapons[0].frames[22] = run;  // the aim idle, a cycle
  actor_record* a = add(1, RIDER, human_mesh);
  a->range_action_count = 1;
  // The target stands straight ahead (the actor faces +y), so the aim turns nobody.
  a->range_actions[0].aim_point[0] = static_cast<float>(a->x) + 0.25f;
  a->range_actions[0].aim_point[1] = static_cast<float>(a->y) + 5.25f;

  // The first run raises the weapon and stays at the head; the second takes aim.
  queue(a, {52});
  pass();
  EXPECT_EQ(a->cur_anim.anim_index, attack.anim_index) << "cal_range_in";
  EXPECT_EQ(a->ranged_stance, 1);
  EXPECT_EQ(a->last_command, 56);
  EXPECT_EQ(a->queued_commands[0], 52);
  for (int i = 0; i < 200 && a->queued_commands[0] == 52; ++i) pass(50);
  EXPECT_EQ(a->cur_anim.anim_index, run.anim_index) << "cal_range_idle";
  EXPECT_EQ(a->last_command, 52);
  EXPECT_EQ(a->ranged_stance, 1);

  // Leaving: the weapon goes down and the stance ends once that has played.
  queue(a, {53});
  for (int i = 0; i < 4 && a->last_command != 53; ++i) pass();
  EXPECT_EQ(a->cur_anim.anim_index, attack.anim_index) << "cal_range_out";
  EXPECT_EQ(a->ranged_stance, 2);
  for (int i = 0; i < 200 && a->command_busy; ++i) pass(50);
  EXPECT_EQ(a->ranged_stance, 0);

  // Out of aim mode, leaving and firing are refused with a log line and hold nothing.
  LogWatch log;
  queue(a, {53, 55});
  pass();
  pass();
  EXPECT_TRUE(log.has("trying to leave range mode while we are not in it => aborting safely..."));
  EXPECT_TRUE(log.has("trying to fire an arrow out of range mode => aborting!"));
  EXPECT_EQ(a->queued_commands[0], 0);
  EXPECT_EQ(a->ranged_stance, 0);

  free(h.weapons);
  h.weapons = nullptr;
}

}  // namespace
