/*
 * Works through the command queues of the actors, one code at a time. next_actor_command reads the
 * code at the queue head, run_command starts its animation, turn or shot and raises command_busy,
 * and while that flag is up the queue waits. after_command_step then looks for the end of the
 * animation, walk or turn and lowers the flag, so the next step can take the next code. Both run
 * over pairs from the registry: a rider's commands also drive its mount, which meanwhile waits on
 * a placeholder code at its own queue head. ranged_stance carries the aim through several steps: 0
 * at rest, 1 aiming, 2 lowering the weapon, 3 aborted while mounted.
 */
#include "actors/actor_command_step.h"

#include "actors/actor_animation.h"
#include "actors/actor_commands.h"
#include "actors/actor_movement.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "actors/emotes.h"
#include "actors/new_actors.h"
#include "actors/skeletons.h"
#include "chat/text_buffer.h"
#include "chat/text_line.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/actor_textures.h"
#include "sound/sound_objects.h"
#include "world/missiles.h"
#include "world/tile_map.h"

namespace {

// Standard frame slots of the definitions.
enum : int {
  FRAME_DIE2 = 3,
  FRAME_PAIN1 = 4,
  FRAME_PAIN2 = 5,
  FRAME_PICK = 6,
  FRAME_DROP = 7,
  FRAME_HARVEST = 11,
  FRAME_CAST = 12,
  FRAME_RANGED = 13,  // holds only a sound
  FRAME_SIT_DOWN = 14,
  FRAME_STAND_UP = 15,
  FRAME_IN_COMBAT = 16,
  FRAME_OUT_COMBAT = 17,
  // Twenty slots, 19 to 38, picked by adding attack_index; the mounted set at 42 fills 42 to 61
  // the same way, so neither run may grow without moving the slots behind it.
  FRAME_ATTACK = 19,  // up 1-10, then down 1-10
  FRAME_IN_COMBAT_HELD = 39,
  FRAME_OUT_COMBAT_HELD = 40,
  FRAME_ATTACK_HELD = 42,
  FRAME_TURN_LEFT = 62,
  FRAME_TURN_RIGHT = 63,
  FRAME_IN_COMBAT_HELD_UNARMED = 64,
  FRAME_OUT_COMBAT_HELD_UNARMED = 65,
};
// Weapon frame slots; a mount's rider plays the held variants, RANGE_HELD further on, and
// ATTACK_HELD further on for attacks.
enum : int {
  // The weapon table is laid out in runs: attacks on foot at 0-19, range frames at 20-24, their
  // held variants at 25-29 and held attacks at 30-49. The two HELD values are distances to add,
  // not slots.
  WEAPON_RANGE_IN = 20,
  WEAPON_RANGE_OUT = 21,
  WEAPON_RANGE_IDLE = 22,
  WEAPON_RANGE_FIRE = 23,
  WEAPON_RANGE_FIRE_OUT = 24,
  WEAPON_RANGE_HELD = 5,
  WEAPON_ATTACK_HELD = 30,
};

// Positive degrees turn left, negative right.
constexpr int SIDE_TURN_DEGREES = 45;
constexpr int SIDE_TURN_MS = 540;
constexpr int AIM_MOUNT_TURN_DEGREES = 45;
constexpr int AIM_MOUNT_TURN_MS = 180;
constexpr int AIM_TURN_MS = 360;
// The after-step restarts an idle this close to its end, seconds.
constexpr float IDLE_RESTART_MARGIN = 0.2f;
// damage_ms falls by this at every after-step.
constexpr int DAMAGE_FADE_STEP_MS = 80;
constexpr int HARVEST_TEXT_COLOUR = 10;

// These codes never reach run_command from the queue head unless a second one follows the first;
// next_actor_command moves one per step to the emote queue.
bool is_emote_code(int code) { return code >= 100 && code <= 255; }
bool is_turn_code(int code) { return code >= 38 && code <= 45; }

// The attack number of an attack code: up 1-10 give 0-9, down 1-10 give 10-19; -1 else.
int attack_index(int code) {
  // The codes of one direction are not contiguous, so each range is shifted onto its own part of
  // 0-19: code 70 gives 70 - 68 + 4 = 6, code 60 gives 12. On foot, 12 then means standard slot 19
  // + 12 = 31.
  if (code >= 46 && code <= 49) return code - 46;
  if (code >= 68 && code <= 73) return code - 68 + 4;
  if (code == 50 || code == 51) return 10 + code - 50;
  if (code >= 60 && code <= 67) return 12 + code - 60;
  return -1;
}

// The partner is the mount of the actor (which is then its rider).
actor_record* mount_of(actor_record* actor, actor_record* attached) {
  // Null for an actor on foot, so callers use the result both as the partner and as the test for
  // being mounted.
  return actor->attached_actor_id >= 0 && partner_is_mount(attached) ? attached : nullptr;
}

const anim_slot& standard_frame(const actor_record* actor, int frame) {
  // Returned by reference, so the empty slot for actors without a definition has to be static.
  static const anim_slot none{-1, 0, 0.0f, 1.0f, -1, 1.0f};
  const actor_definition* definition = definition_of_actor(actor);
  return definition ? definition->frames[frame] : none;
}

void play(actor_record* actor, actor_record* attached, const anim_slot& slot) { cal_actor_set_anim(actor, attached, slot); }

void play_weapon_frame(actor_record* actor, actor_record* attached, int frame) {
  // Without a current weapon nothing is started, yet the callers still change stance and flags.
  if (const weapon_part_entry* weapon = current_weapon_of(actor)) play(actor, attached, weapon->frames[frame]);
}

void clear_aim_rotation(actor_record* actor) {
  // Both ends are zeroed, not just the target, so the next aim starts its sweep from straight
  // ahead.
  actor->aim_horizontal_from = actor->aim_horizontal_to = 0.0f;
  actor->aim_vertical_from = actor->aim_vertical_to = 0.0f;
  actor->aim_progress = 0.0f;
  actor->aim_rate = 0.0f;
}

bool aim_rotation_is_zero(const actor_record* actor) {
  // The exact comparison works because clear_aim_rotation stores plain zeros.
  return actor->aim_horizontal_to == 0.0f && actor->aim_vertical_to == 0.0f;
}

// Rider and mount turn together, both kept busy by the turn.
void turn_pair(actor_record* rider, actor_record* mount, float degrees, int ms) {
  for (actor_record* a : {rider, mount}) {
    start_actor_rotation(a, degrees, ms);
    a->busy = 1;
  }
}

// The target point of the oldest range action from its target actor's upper body, when that
// actor is still in view.
void refresh_range_target(float* point, int target_id, actor_registry_token token) {
  // With no target actor, or one that has left view, the point keeps its last value and the shot
  // goes there.
  if (target_id < 0) return;
  const actor_record* target = registry_actor_by_id(token, target_id);
  if (!target) return;
  actor_bone_world_point(target, bone_id_for_actor_role(target, BONE_ROLE_UPPER_BODY), nullptr, point);
}

void run_pain(actor_record* actor, actor_record* attached, int code) {
  // The pose of a carried actor goes before the weapon and standard frames.
  if (const attachment_def* carried = carrier_entry(actor, attached)) {
    play(actor, attached, carried->held_pain);
    return;
  }
  actor_record* mount = mount_of(actor, attached);
  const weapon_part_entry* weapon = current_weapon_of(actor);
  // Both types index attachment_defs, so they are checked against its size before the lookup.
  if (mount && weapon && weapon->unarmed == 0 && actor->actor_type >= 0 && actor->actor_type < MAX_ACTOR_DEFS &&
      mount->actor_type >= 0 && mount->actor_type < MAX_ACTOR_DEFS) {
    play(actor, attached, attachment_defs[mount->actor_type][actor->actor_type].held_armed_pain);
    return;
  }
  play(actor, attached, standard_frame(actor, code == CMD_PAIN1 ? FRAME_PAIN1 : FRAME_PAIN2));
}

void run_side_turn(actor_record* actor, actor_record* attached, int code) {
  const bool left = code == CMD_TURN_LEFT;
  start_actor_rotation(actor, static_cast<float>(left ? SIDE_TURN_DEGREES : -SIDE_TURN_DEGREES), SIDE_TURN_MS);
  // The turn is booked as a walk with no speed: moving stays up for 540 ms without shifting the
  // actor, which keeps the after-step from releasing command_busy early.
  actor->move_speed[0] = actor->move_speed[1] = actor->move_speed[2] = 0.0;
  actor->move_time_left = SIDE_TURN_MS;
  actor->moving = 1;
  // A fighting actor turns without a turn animation, so its combat pose is not replaced.
  if (!actor->fighting) {
    if (const attachment_def* carried = carrier_entry(actor, attached))
      play(actor, attached, (actor->buffs & BUFF_DOUBLE_SPEED) ? carried->held_run : carried->held_walk);
    else
      play(actor, attached, standard_frame(actor, left ? FRAME_TURN_LEFT : FRAME_TURN_RIGHT));
  }
  // With busy down, the end of the turn animation does not release the command in the after-step;
  // the actor is held by moving and rotating instead.
  actor->busy = 0;
}

void run_combat(actor_record* actor, actor_record* attached, int code) {
  const bool entering = code == CMD_ENTER_COMBAT;
  actor_record* mount = mount_of(actor, attached);
  if (!mount) {
    play(actor, attached, standard_frame(actor, entering ? FRAME_IN_COMBAT : FRAME_OUT_COMBAT));
    actor->fighting = entering ? 1 : 0;
    return;
  }
  // Some weapons are used with the pair turned sideways; these pick the armed held frames, the
  // others the unarmed ones.
  const bool turns_horse = weapon_turns_horse(actor);
  int frame = entering ? FRAME_IN_COMBAT_HELD_UNARMED : FRAME_OUT_COMBAT_HELD_UNARMED;
  if (turns_horse) frame = entering ? FRAME_IN_COMBAT_HELD : FRAME_OUT_COMBAT_HELD;
  play(actor, mount, standard_frame(actor, frame));
  play(mount, actor, standard_frame(mount, entering ? FRAME_IN_COMBAT : FRAME_OUT_COMBAT));
  // Leaving combat turns the pair back only if it had been turned, otherwise the heading would end
  // up off by one turn.
  if (turns_horse && (entering || actor->mount_turned)) turn_rider_and_mount(actor, mount, entering ? -1 : 1);
  // Rider and mount change together, since each plays its own combat frame.
  actor->fighting = mount->fighting = entering ? 1 : 0;
}

void run_attack(actor_record* actor, actor_record* attached, int index) {
  actor_record* mount = mount_of(actor, attached);
  // Enhanced actors take attacks from the weapon's frames, where the index is the slot itself:
  // index 3 is slot 3 on foot and 33 mounted.
  if (actor->is_enhanced)
    play_weapon_frame(actor, attached, index + (mount ? WEAPON_ATTACK_HELD : 0));
  else
    play(actor, attached, standard_frame(actor, (mount ? FRAME_ATTACK_HELD : FRAME_ATTACK) + index));
  // An attack puts the actor in combat even if no enter-combat code came first.
  actor->fighting = 1;
  start_actor_battlecry(actor);
  if (!mount) return;
  const bool turns_horse = weapon_turns_horse(actor);
  // The weapon may no longer match the way the pair stands, so the attack itself turns the pair
  // back or sideways as needed.
  if (actor->mount_turned && !turns_horse) {
    actor->mount_turned = 0;
    turn_rider_and_mount(actor, mount, 1);
  } else if (!actor->mount_turned && turns_horse && !actor->rotating) {
    turn_rider_and_mount(actor, mount, -1);
  }
}

// Code 52. The first run raises the weapon and stays at the queue head; the second takes
// aim at the oldest range action's target. Returns whether the queue moves on.
bool run_enter_aim(actor_record* actor, actor_record* attached, actor_registry_token token) {
  actor_record* mount = mount_of(actor, attached);
  const int held = mount ? WEAPON_RANGE_HELD : 0;
  // Finished actions go first, so that the count and slot 0 below speak of pending ones.
  drop_done_range_actions(actor);
  if (actor->ranged_stance == 0) {
    if (mount) {
      // A pair that is already turned or still turning is left alone; a second turn would add
      // another 45 degrees.
      if (!actor->rotating && !actor->mount_turned) {
        turn_pair(actor, mount, -static_cast<float>(AIM_MOUNT_TURN_DEGREES), AIM_MOUNT_TURN_MS);
        actor->mount_turned = 1;
      }
      mount->ranged_stance = 1;
      mount->idle_started = 0;
      start_actor_idle(mount, actor);
    }
    play_weapon_frame(actor, attached, WEAPON_RANGE_IN + held);
    clear_aim_rotation(actor);
    // Raising the weapon expects exactly one waiting action; any other count is logged and the aim
    // goes on.
    if (actor->range_action_count != 1)
      LOG_ERROR("%s (%d): entering in range mode with an non empty range action queue!", actor->name, actor->actor_id);
    // This stance sends the next run of the same code past this block to the aiming half.
    actor->ranged_stance = 1;
    actor->last_command = CMD_MISSED_SHOT;  // the first half of the aim runs
    // Code 52 stays at the head, and command_busy holds it there until the raising animation is
    // over.
    return false;
  }

  play_weapon_frame(actor, attached, WEAPON_RANGE_IDLE + held);
  if (actor->range_action_count > 0) {
    range_action& action = actor->range_actions[0];
    refresh_range_target(action.aim_point, action.aim_actor_id, token);
    float horizontal = 0.0f, vertical = 0.0f;
    // Seated, the rider faces 45 degrees off the mount's heading.
    const float saved_heading = actor->rot_z;
    // aim_angles_towards_point reads the heading from the record, so it is shifted for the call
    // and put back right after.
    if (mount) actor->rot_z += AIM_MOUNT_TURN_DEGREES;
    const float turn = aim_angles_towards_point(&horizontal, &vertical, actor, action.aim_point);
    actor->rot_z = saved_heading;
    // The new sweep starts from the old target angles, so aiming again from one target to another
    // does not go through zero.
    actor->aim_horizontal_from = actor->aim_horizontal_to;
    actor->aim_vertical_from = actor->aim_vertical_to;
    actor->aim_horizontal_to = horizontal;
    actor->aim_vertical_to = vertical;
    actor->aim_progress = 0.0f;
    // Progress per millisecond: 1 / 360 brings it from 0 to 1 in the 360 ms that the body turn
    // below also takes.
    actor->aim_rate = 1.0f / AIM_TURN_MS;
    actor->aim_last_update_ms = loop_time_ms;
    // What is left of a turn still running is added to the new one, or it would be lost. At -0.25
    // degrees per ms with 80 ms left, that is -20 degrees on top of the aim's own turn.
    const float running = actor->rotating ? actor->rotate_speed[2] * static_cast<float>(actor->rotate_time_left) : 0.0f;
    if (turn != 0.0f) {
      start_actor_rotation(actor, turn + running, AIM_TURN_MS);
      if (mount) start_actor_rotation(mount, turn + running, AIM_TURN_MS);
    }
  }
  return true;
}

// Code 53. Returns whether the command holds the actor (command_busy).
bool run_leave_aim(actor_record* actor, actor_record* attached) {
  actor_record* mount = mount_of(actor, attached);
  // Outside the aim there are two ways on: with no aim rotation left the command gives up, but
  // with some left it runs in full so that the bones come back to rest.
  if (actor->ranged_stance != 1) {
    if (aim_rotation_is_zero(actor)) {
      LOG_ERROR("next_command: trying to leave range mode while we are not in it => aborting safely...");
      if (mount && actor->mount_turned && !actor->rotating)
        turn_pair(actor, mount, static_cast<float>(AIM_MOUNT_TURN_DEGREES), AIM_MOUNT_TURN_MS);
      actor->mount_turned = 0;
      // Stance 3 asks the after-step to release the mount's placeholder and go back to 0.
      if (mount) actor->ranged_stance = 3;
      // False only lowers command_busy; the code still leaves the queue.
      return false;
    }
    LOG_ERROR(
        "next_command: trying to leave range mode while we are not in it => continuing because of a wrong actor "
        "bones rotation!");
  }
  play_weapon_frame(actor, attached, WEAPON_RANGE_OUT + (mount ? WEAPON_RANGE_HELD : 0));
  if (mount && actor->mount_turned) {
    // If the pair is already rotating no turn is added, but mount_turned is cleared either way.
    if (!actor->rotating) turn_pair(actor, mount, static_cast<float>(AIM_MOUNT_TURN_DEGREES), AIM_MOUNT_TURN_MS);
    actor->mount_turned = 0;
  }
  clear_aim_rotation(actor);
  // The after-step takes 2 to 0 once the lowering animation has ended, and until then item changes
  // wait.
  actor->ranged_stance = 2;
  return true;
}

// Code 55: the shot of the oldest range action.
void run_fire(actor_record* actor, actor_record* attached, actor_registry_token token) {
  actor_record* mount = mount_of(actor, attached);
  // Marked before the checks, so the action counts as spent on the abort path as well as after a
  // shot.
  if (actor->range_action_count > 0) actor->range_actions[0].state = 3;
  if (actor->ranged_stance != 1 || actor->range_action_count <= 0) {
    LOG_ERROR("next_command: trying to fire an arrow out of range mode => aborting!");
    drop_done_range_actions(actor);
    if (mount) actor->ranged_stance = 3;
    return;
  }
  range_action& action = actor->range_actions[0];
  const int held = mount ? WEAPON_RANGE_HELD : 0;
  // With a reload the weapon stays up and the stance remains 1; without it the frame also lowers
  // the weapon and the stance becomes 2. Mounted, these are slots 28 and 29.
  play_weapon_frame(actor, attached, (action.reload ? WEAPON_RANGE_FIRE : WEAPON_RANGE_FIRE_OUT) + held);
  actor->ranged_stance = action.reload ? 1 : 2;
  // Shot type 0 with a height of exactly 0 means a point on the ground, whose height comes from
  // the terrain. The lookup takes doubled coordinates: x 10.5 is asked as 21.
  if (action.shot_type != 0 || action.fire_point[2] != 0.0f)
    refresh_range_target(action.fire_point, action.fire_actor_id, token);
  else
    action.fire_point[2] = terrain_height_at(action.fire_point[0] * 2.0f, action.fire_point[1] * 2.0f);
  launch_actor_missile(actor, action.fire_point, action.shot_type);
  // Has to come last, because action refers to slot 0 of the list being trimmed.
  drop_done_range_actions(actor);
}

// Runs the code at the queue head; returns whether the queue moves on.
bool run_command(actor_record* actor, actor_record* attached, int code, actor_registry_token token) {
  // Cleared so that the after-step does not restart an idle over the command's animation.
  actor->idle_started = 0;
  // Raised before the dispatch, since the aim-leaving case may lower it again.
  actor->command_busy = 1;
  if (is_walk_code(code)) {
    start_actor_walk(actor, attached, code);
    return true;
  }
  if (is_turn_code(code)) {
    start_actor_turn_to_heading(actor, attached, code);
    return true;
  }
  if (const int index = attack_index(code); index >= 0) {
    run_attack(actor, attached, index);
    return true;
  }
  switch (code) {
    case CMD_DIE1:
    case CMD_DIE2:
      play(actor, attached, standard_frame(actor, code == CMD_DIE1 ? static_cast<int>(FRAME_DIE1) : FRAME_DIE2));
      actor->dead = 1;
      break;
    case CMD_PAIN1:
    case CMD_PAIN2:
      run_pain(actor, attached, code);
      break;
    case CMD_PICK:
      play(actor, attached, standard_frame(actor, FRAME_PICK));
      break;
    case CMD_DROP:
      play(actor, attached, standard_frame(actor, FRAME_DROP));
      break;
    case CMD_HARVEST:
      play(actor, attached, standard_frame(actor, FRAME_HARVEST));
      add_coloured_text_line(HARVEST_TEXT_COLOUR, CHAT_SERVER, "Harvesting!", -1);
      break;
    case CMD_CAST:
      play(actor, attached, standard_frame(actor, FRAME_CAST));
      break;
    case CMD_RANGED_ATTACK:
      play(actor, attached, standard_frame(actor, FRAME_RANGED));
      break;
    case CMD_SIT_DOWN:
    case CMD_STAND_UP:
      play(actor, attached, standard_frame(actor, code == CMD_SIT_DOWN ? FRAME_SIT_DOWN : FRAME_STAND_UP));
      // sitting also chooses which idle flag the after-step watches.
      actor->sitting = code == CMD_SIT_DOWN ? 1 : 0;
      if (actor->actor_id == your_actor_id) you_sit = actor->sitting;
      break;
    case CMD_TURN_LEFT:
    case CMD_TURN_RIGHT:
      run_side_turn(actor, attached, code);
      break;
    case CMD_ENTER_COMBAT:
    case CMD_LEAVE_COMBAT:
      run_combat(actor, attached, code);
      break;
    case CMD_ENTER_AIM_MODE:
      // The one case that can return false and so keep its code at the head.
      return run_enter_aim(actor, attached, token);
    case CMD_LEAVE_AIM_MODE:
      actor->command_busy = run_leave_aim(actor, attached) ? 1 : 0;
      break;
    case CMD_FIRE:
      run_fire(actor, attached, token);
      break;
    default:
      // No animation of their own (1, 2, 8, 12, 28, 29, 57, 58, the moves 30-37 and codes
      // nobody knows): they only hold the queue for a step.
      break;
  }
  return true;
}

// How the after-step's idle restart is shared in a pair: the carrier restarts, its
// passenger follows.
bool restarts_idle(const actor_record* actor, const actor_record* attached) {
  // An actor without a partner restarts its own idle.
  if (!attached) return true;
  const bool is_mount = actor->actor_id >= MOUNT_ID_OFFSET;
  // The call may come for either half of the pair; ids from MOUNT_ID_OFFSET up mark the mount.
  const actor_record* mount = is_mount ? actor : attached;
  const actor_record* rider = is_mount ? attached : actor;
  if (mount->actor_type < 0 || mount->actor_type >= MAX_ACTOR_DEFS || rider->actor_type < 0 ||
      rider->actor_type >= MAX_ACTOR_DEFS)
    return !is_mount;
  const bool mount_holds = attachment_defs[mount->actor_type][rider->actor_type].is_holder != 0;
  // True for exactly one of the two: if the mount is the holder, the mount gets true and the rider
  // false, and the other way round.
  return is_mount == mount_holds;
}

}  // namespace

void release_mount_placeholder(actor_record* mount, actor_record* rider) {
  // Removes the head unseen, so callers first check that it is the placeholder.
  remove_queued_command(mount->queued_commands, 0);
  mount->command_busy = 0;
  start_actor_idle(mount, rider);
}

void apply_waiting_item_changes(actor_record* actor) {
  // Down while the stored changes are applied and up again at the end, whatever it was before.
  actor->defer_item_changes = 0;
  // The count is capped to the arrays' size, so a larger one cannot read past them.
  const int count = actor->item_change_count < MAX_ITEM_CHANGES ? actor->item_change_count : MAX_ITEM_CHANGES;
  for (int i = 0; i < count; ++i) {
    // A negative value means the part is taken off; 0 and above name what to put on.
    if (actor->item_change_values[i] < 0)
      take_off_actor_item_by_id(actor->actor_id, actor->item_change_parts[i]);
    else
      actor_wear_item(actor->actor_id, actor->item_change_parts[i], actor->item_change_values[i]);
  }
  actor->item_change_count = 0;
  actor->defer_item_changes = 1;
}

void next_actor_command(actor_record* actor, actor_record* attached, void*, actor_registry_token token) {
  // Comes before the command_busy check, so an emote is taken off the queue even while a command
  // holds the actor.
  if (is_emote_code(actor->queued_commands[0])) {
    queue_actor_emote(actor->actor_id, actor->queued_commands[0]);
    remove_queued_command(actor->queued_commands, 0);
  }
  if (actor->command_busy) return;
  actor_record* mount = mount_of(actor, attached);
  if (actor->emote_playing) {
    // A playing emote holds back new commands, except for a walk that follows a walk and for
    // mounted actors.
    const bool walking = is_walk_code(actor->queued_commands[0]) && is_walk_code(actor->last_command);
    if (!walking && !mount) return;
  }
  start_next_queued_emote(actor, attached);

  const int code = actor->queued_commands[0];
  if (code == 0) {
    start_actor_idle(actor, attached);
    actor->last_command = 0;
    return;
  }
  // While aiming, only turns and codes 52-59 fit. Others drop the aim at once, without the
  // lowering animation, and then run as usual in this same step.
  if (actor->is_enhanced && actor->ranged_stance == 1 && !is_turn_code(code) && !(code >= 52 && code <= 59)) {
    LOG_ERROR("%s: %d: command incompatible with range mode detected: %d", "next_actor_command", __LINE__, code);
    clear_aim_rotation(actor);
    actor->ranged_stance = 0;
    apply_waiting_item_changes(actor);
  }
  if (code == CMD_MOUNT_PLACEHOLDER) {
    // The placeholder stays at the head until the rider's after-step removes it. The flag lets the
    // mount's idle be restarted meanwhile.
    actor->idle_started = 1;
    return;
  }
  // On false last_command keeps the value that run_enter_aim has set.
  if (!run_command(actor, attached, code, token)) return;
  actor->last_command = static_cast<uint8_t>(code);
  remove_queued_command(actor->queued_commands, 0);
}

void after_command_step(actor_record* actor, actor_record* attached, void*, actor_registry_token) {
  actor_record* mount = mount_of(actor, attached);
  const bool is_mount = actor->actor_id >= MOUNT_ID_OFFSET && attached;
  // Only an animation that was started as busy ends a command here; walks and turns are released
  // further down.
  if (actor->cal_model && actor->busy && actor->anim_time >= actor->cur_anim.duration) {
    bool done = true;
    // When the rider's action ends, a mount whose own animation has kind 0 is released with it.
    if (mount && mount->cur_anim.kind == 0) {
      mount->command_busy = 0;
      mount->ranged_stance = 0;
      start_actor_idle(mount, actor);
    } else if (is_mount && attached->anim_time < attached->cur_anim.duration) {
      // A mount that finishes before its rider stays held, so the two end together.
      done = false;
    }
    if (done) {
      actor->command_busy = 0;
      if (actor->ranged_stance == 2) actor->ranged_stance = 0;
    }
  }

  // Textures and item changes wait until the weapon is down, since the range frames belong to the
  // weapon in hand.
  if (actor->ranged_stance == 0) {
    if (actor->is_enhanced && get_actor_texture_ready(static_cast<int>(actor->texture)))
      use_ready_actor_texture(static_cast<int>(actor->texture));
    if (actor->item_change_count > 0) apply_waiting_item_changes(actor);
  }

  // A reference, so that clearing it below resets the very flag that was tested.
  uint8_t& idle_flag = actor->sitting ? actor->sit_idle_started : actor->idle_started;
  // Restarting shortly before the end avoids a gap: a 2.0 s idle at 1.85 s has 0.15 s left and
  // starts over.
  if (idle_flag && actor->cur_anim.duration - actor->anim_time < IDLE_RESTART_MARGIN && restarts_idle(actor, attached)) {
    idle_flag = 0;
    start_actor_idle(actor, attached);
  }

  // Nothing runs to wait for; a walk still holds the actor until it reaches its cell, or an
  // actor without a model would start its next step from the cell it is leaving.
  if (actor->cur_anim.anim_index == -1 && !actor->moving) actor->command_busy = 0;
  // A command with nothing to wait for (no action, no walk, no turn) frees the actor at
  // once; otherwise a code without animation of its own would hold its queue for good.
  if (actor->command_busy && !actor->busy && !actor->moving && !actor->rotating) actor->command_busy = 0;

  // Stops at 0: 200 goes to 120, 40 and then 0.
  actor->damage_ms = actor->damage_ms > DAMAGE_FADE_STEP_MS ? actor->damage_ms - DAMAGE_FADE_STEP_MS : 0;

  if (!mount) return;
  // The rider has finished one of the commands that keep its mount waiting, so the mount's queue
  // may go on.
  const int last = actor->last_command;
  if (!actor->command_busy && actor->actor_id >= 0 && (last == 18 || last == 19 || (last >= 52 && last <= 55)) &&
      mount->queued_commands[0] == CMD_MOUNT_PLACEHOLDER)
    release_mount_placeholder(mount, actor);
  // An aborted aim comes here even if command_busy is still up, so the mount is not left waiting.
  if (actor->ranged_stance == 3) {
    actor->ranged_stance = 0;
    if (mount->queued_commands[0] == CMD_MOUNT_PLACEHOLDER) release_mount_placeholder(mount, actor);
  }
}

void step_all_actor_commands(actor_registry_token token) {
  // Runs under the caller's token, which is passed on for looking up targets.
  registry_for_each_actor_pair(token, next_actor_command, nullptr);
}

void update_actors_after_commands() {
  // Unlike step_all_actor_commands, this takes the registry itself and gives it back after the
  // last pair.
  actor_registry_token token = acquire_actor_registry();
  registry_for_each_actor_pair(token, after_command_step, nullptr);
  release_actor_registry(token);
}
