/*
 * Chooses the animation an actor shows while no command runs, and advances actors each frame.
 * start_actor_idle picks an idle by the actor's state and either hands a slot from frame_for_pose,
 * the type's definition or the weapon to cal_actor_set_anim, or blends several cycles itself
 * through the idle groups. advance_all_actor_animations measures the time since its last run,
 * takes the registry lock and has animate_actor step each pair: movement and rotation first, then
 * the skeleton, the bounding box and the aim. cur_anim and in_idle_group together tell whether an
 * animation runs, so code that starts or stops one must keep both right.
 */
#include "actors/actor_animation.h"

#include <cal3d/cal3d.h>

#include <random>

#include "actors/actor_command_step.h"
#include "actors/actor_init.h"
#include "actors/actor_movement.h"
#include "actors/actors.h"
#include "actors/cal.h"
#include "actors/emotes.h"
#include "actors/new_actors.h"
#include "core/main_loop.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/actor_textures.h"
#include "sound/sound_objects.h"
#include "world/missiles.h"

namespace {

// Standard frame slots the idles pick by name.
constexpr int FRAME_IDLE2 = 9;
constexpr int FRAME_IDLE_SIT = 10;
constexpr int FRAME_COMBAT_IDLE = 18;
constexpr int FRAME_COMBAT_IDLE_HELD = 41;
constexpr int FRAME_COMBAT_IDLE_HELD_UNARMED = 66;
// Weapon frame slots of the aim idle.
constexpr int WEAPON_RANGE_IDLE = 22;
constexpr int WEAPON_RANGE_IDLE_HELD = 27;

// In a blend a new cycle fades in within 0.05 s while the one it replaces takes 2 s to fade out,
// so the two overlap and the pose does not jump.
constexpr float IDLE_GROUP_WEIGHT = 0.5f;
constexpr float IDLE_GROUP_FADE_IN = 0.05f;
constexpr float IDLE_GROUP_FADE_OUT = 2.0f;
constexpr float STOP_FADE = 0.05f;
// The tiny model step after an animation change that puts the new pose into the skeleton.
constexpr float POSE_SETTLE_SECONDS = 0.0001f;

// Callers test anim_index for a value below 0 before they play a slot, so this can be returned
// wherever no animation fits.
constexpr anim_slot NO_ANIMATION{-1, 0, 0.0f, 1.0f, -1, 1.0f};

// Main thread: the idle choices. The idle groups reseed it with the clock's seconds, so
// that their choice holds for a second however often the idle is started again.
std::minstd_rand idle_random(1);

// Guards the index into both actors_defs and attachment_defs; a type must pass here before either
// table is read.
bool type_in_range(int type) { return type >= 0 && type < MAX_ACTOR_DEFS; }

// Null means that the actor has no emote for this pose, or that the pose number is unknown;
// frame_for_pose then goes on to the type's own frames.
const emote_def* pose_emote(const actor_record* actor, int pose) {
  switch (pose) {
    case POSE_SITTING: return actor->sit_pose;
    case POSE_WALKING: return actor->walk_pose;
    case POSE_RUNNING: return actor->run_pose;
    case POSE_STANDING: return actor->stand_pose;
    default: return nullptr;
  }
}

// The attachment entry that says how the partner holds the actor, and whether it applies:
// an actor with id 0 or above is held when its partner holds; a negative id reads the
// table the other way round.
const attachment_def* held_entry(const actor_record* actor, const actor_record* partner, bool* carried) {
  *carried = false;
  // The flag is already false here, so a caller that looks only at it is right for a missing
  // partner or a bad type as well.
  if (!partner || !type_in_range(actor->actor_type) || !type_in_range(partner->actor_type)) return nullptr;
  if (actor->actor_id >= 0) {
    const attachment_def& entry = attachment_defs[partner->actor_type][actor->actor_type];
    *carried = entry.is_holder != 0;
    // The entry comes back even when the actor is not carried; callers must check the flag before
    // they use its held frames.
    return &entry;
  }
  const attachment_def& entry = attachment_defs[actor->actor_type][partner->actor_type];
  *carried = entry.is_holder == 0;
  return &entry;
}

// While idle groups play, cur_anim.anim_index is -1, so the index alone would report a blending
// actor as still.
bool animation_runs(const actor_record* actor) { return actor->cur_anim.anim_index >= 0 || actor->in_idle_group; }

// Needs a cal_model, which is used unchecked. The model is updated first, so that the box and the
// buffers are computed from the new pose.
void settle_model(actor_record* actor) {
  actor->cal_model->update(POSE_SETTLE_SECONDS);
  update_actor_bounding_box(actor);
  if (use_animation_program) set_transformation_buffers(actor);
}

// Draws one animation, or none, from each idle group and blends them together. When the groups
// already run, only the groups whose draw changed are touched; otherwise the single animation that
// was playing is taken out of the mixer first.
void start_idle_groups(actor_record* actor, const actor_definition& definition) {
  // Starts at 5200 ms and at 5900 ms both seed with 6 and so draw the same animations.
  // frame_for_pose draws from the same source and goes on from this seed.
  idle_random.seed(loop_time_ms / 1000 + 1);
  CalMixer* mixer = actor->cal_model ? actor->cal_model->getMixer() : nullptr;
  // Must be read before in_idle_group is set below; it tells a running blend from a fresh one.
  const bool blending = actor->in_idle_group != 0;
  if (mixer && !blending && actor->cur_anim.anim_index >= 0) {
    // Kind 1 was started as an action, which the mixer removes by another call than a cycle.
    if (actor->cur_anim.kind == 1)
      mixer->removeAction(actor->cur_anim.anim_index);
    else
      mixer->clearCycle(actor->cur_anim.anim_index, STOP_FADE);
  }
  const int groups = definition.idle_group_count < MAX_IDLE_GROUPS ? definition.idle_group_count : MAX_IDLE_GROUPS;
  for (int i = 0; i < groups; ++i) {
    const idle_group& group = definition.idle_groups[i];
    const int count = group.count < MAX_IDLE_GROUP_ANIMS ? (group.count > 0 ? group.count : 0) : MAX_IDLE_GROUP_ANIMS;
    // One more outcome than there are animations: with a count of 3, r is 0 to 3, and 3 means that
    // this group adds nothing. An empty group divides by 1, not by 0, and gets NO_ANIMATION.
    const int r = static_cast<int>(idle_random() % static_cast<unsigned>(count + 1));
    const anim_slot choice = r < count ? group.anims[r] : NO_ANIMATION;
    // A blend that starts anew has nothing of its own running yet, whatever an earlier
    // blend left in the table.
    const int old = blending ? actor->idle_group_anims[i].anim_index : -1;
    // When the draw repeats the old animation, neither this line nor the next acts, and the cycle
    // plays on without a restart.
    if (mixer && blending && old >= 0 && choice.anim_index != old) mixer->clearCycle(old, IDLE_GROUP_FADE_OUT);
    if (mixer && choice.anim_index >= 0 && choice.anim_index != old)
      mixer->blendCycle(choice.anim_index, IDLE_GROUP_WEIGHT, IDLE_GROUP_FADE_IN);
    // Kept so that the next start knows which cycle of this group to fade out.
    actor->idle_group_anims[i] = choice;
  }
  if (actor->cal_model) settle_model(actor);
  actor->in_idle_group = 1;
  actor->anim_time = 0.0f;
  actor->anim_started_ms = loop_time_ms;
  // The groups have replaced the single animation; from here on in_idle_group alone says that
  // something runs.
  actor->cur_anim.anim_index = -1;
  actor->cur_anim.duration = 0.0f;
  // A sound that loops forever would outlast the animation it came with; one that ends by itself
  // is left to finish.
  if (actor->actor_sound && sound_object_loops_forever(actor->actor_sound)) {
    stop_sound(actor->actor_sound);
    actor->actor_sound = 0;
  }
}

// The aim idle of the actor's weapon; a mount keeps a plain idle it already shows.
void start_aim_idle(actor_record* actor, actor_record* attached, const actor_definition& definition) {
  const bool is_mount = actor->actor_id >= MOUNT_ID_OFFSET && attached;
  if (is_mount) {
    // Setting the idle again would restart it, so a mount already in either plain idle is left as
    // it is.
    const int running = actor->cur_anim.anim_index;
    if (running >= 0 && (running == definition.frames[FRAME_IDLE].anim_index ||
                         running == definition.frames[FRAME_IDLE2].anim_index))
      return;
    cal_actor_set_anim(actor, attached, frame_for_pose(actor->actor_type, actor, attached, POSE_STANDING, 0));
    return;
  }
  const weapon_part_entry* weapon = current_weapon_of(actor);
  // Without a weapon entry there is no aim pose, and the present animation stays.
  if (!weapon) return;
  cal_actor_set_anim(actor, attached, weapon->frames[attached ? WEAPON_RANGE_IDLE_HELD : WEAPON_RANGE_IDLE]);
}

// On foot the plain combat idle is used. With a mount, FRAME_COMBAT_IDLE_HELD needs both a weapon
// that turns the horse and a mount that has turned; other cases take
// FRAME_COMBAT_IDLE_HELD_UNARMED.
void start_combat_idle(actor_record* actor, actor_record* attached, const actor_definition& definition) {
  int frame = FRAME_COMBAT_IDLE;
  if (partner_is_mount(attached))
    frame = weapon_turns_horse(actor) && actor->mount_turned ? FRAME_COMBAT_IDLE_HELD : FRAME_COMBAT_IDLE_HELD_UNARMED;
  cal_actor_set_anim(actor, attached, definition.frames[frame]);
}

}  // namespace

// The seed holds until idle groups start, since they reseed from the clock.
void seed_actor_animation_random(uint32_t seed) { idle_random.seed(seed); }

bool partner_is_mount(const actor_record* attached) { return attached && attached->actor_id >= MOUNT_ID_OFFSET; }

const actor_definition* definition_of_actor(const actor_record* actor) {
  return actor && type_in_range(actor->actor_type) ? &actors_defs[actor->actor_type] : nullptr;
}

const weapon_part_entry* current_weapon_of(const actor_record* actor) {
  return actor ? actor_def_weapon(definition_of_actor(actor), actor->cur_weapon) : nullptr;
}

bool weapon_turns_horse(const actor_record* actor) {
  const weapon_part_entry* weapon = current_weapon_of(actor);
  return weapon && weapon->turn_horse > 0;
}

const attachment_def* carrier_entry(const actor_record* actor, const actor_record* attached) {
  if (!actor) return nullptr;
  bool carried = false;
  const attachment_def* entry = held_entry(actor, attached, &carried);
  return carried ? entry : nullptr;
}

anim_slot frame_for_pose(int actor_type, const actor_record* actor, const actor_record* attached, int pose, int held) {
  if (!type_in_range(actor_type)) return NO_ANIMATION;
  const actor_definition& definition = actors_defs[actor_type];
  // An emote set for the pose has the last word: if its frame is missing the answer is
  // NO_ANIMATION, not the type's default frame. Only the first frame of the emote's list is looked
  // at.
  if (const emote_def* emote = actor ? pose_emote(actor, pose) : nullptr) {
    const emote_anim_list* list = emote->anims[emote_actor_category(actor_type)][POSE_SITTING][held ? 1 : 0];
    const anim_slot* frame = list && list->count > 0 ? find_emote_frame(&definition, list->frames[0]) : nullptr;
    return frame ? *frame : NO_ANIMATION;
  }
  // Comes before the held test, so sitting gives the same frame whether or not the actor is
  // carried.
  if (pose == POSE_SITTING) return definition.frames[FRAME_IDLE_SIT];
  if (!held) {
    switch (pose) {
      case POSE_WALKING: return definition.frames[FRAME_WALK];
      case POSE_RUNNING: return definition.frames[FRAME_RUN];
      default:
        // The random number is drawn only for a type that has the second idle; other types do not
        // advance the shared sequence.
        if (definition.frames[FRAME_IDLE2].anim_index >= 0 && (idle_random() & 3) == 0)
          return definition.frames[FRAME_IDLE2];
        return definition.frames[FRAME_IDLE];
    }
  }
  bool carried = false;
  const attachment_def* entry = actor ? held_entry(actor, attached, &carried) : nullptr;
  if (!entry || !carried) return NO_ANIMATION;
  switch (pose) {
    case POSE_WALKING: return entry->held_walk;
    case POSE_RUNNING: return entry->held_run;
    default: return entry->held_idle;
  }
}

// The states are tested in a fixed order, so a fighting actor shows the combat idle even if it is
// also aiming or sitting. busy is cleared before the emote and definition checks, so the actor is
// freed even when its animation stays.
void start_actor_idle(actor_record* actor, actor_record* attached) {
  if (!actor || actor->dead) return;
  actor->busy = 0;
  if (actor->emote_cycle.anim_index >= 0) return;
  const actor_definition* definition = definition_of_actor(actor);
  if (!definition) return;

  if (actor->fighting) {
    start_combat_idle(actor, attached, *definition);
  } else if (actor->ranged_stance == 1) {
    start_aim_idle(actor, attached, *definition);
  } else if (actor->sitting) {
    // Both conditions count: the flag alone would leave the actor frozen once its animation had
    // ended, and a running animation alone could belong to something other than this idle.
    if (actor->sit_idle_started && animation_runs(actor)) return;
    const anim_slot frame = frame_for_pose(actor->actor_type, actor, attached, POSE_SITTING, 0);
    if (frame.anim_index >= 0) cal_actor_set_anim(actor, attached, frame);
    actor->sit_idle_started = 1;
  } else {
    if (actor->idle_started && animation_runs(actor)) return;
    // Idle groups go before the single idle, and the held frames of a carrier are not consulted
    // for such a type.
    if (definition->idle_group_count > 0) {
      start_idle_groups(actor, *definition);
    } else {
      const int held = carrier_entry(actor, attached) ? 1 : 0;
      const anim_slot frame = frame_for_pose(actor->actor_type, actor, attached, POSE_STANDING, held);
      if (frame.anim_index >= 0) cal_actor_set_anim(actor, attached, frame);
    }
    actor->idle_started = 1;
  }
}

void animate_actor(actor_record* actor, actor_record* attached, int elapsed_ms, actor_registry_token token) {
  // t is the elapsed time after scaling. Movement and rotation use it as it is; the animation is
  // also multiplied by duration_scale, so 40 ms at a scale of 1.5 plays 0.06 s.
  const int t = advance_animation_scale(actor, elapsed_ms);
  advance_actor_movement(actor, t, token);
  advance_actor_rotation(actor, t);
  const float seconds = actor->cur_anim.duration_scale * static_cast<float>(t) / 1000.0f;
  actor->anim_time += seconds;
  // An actor without a model has still moved, turned and gained animation time by now.
  if (!actor->cal_model) return;

  advance_emote(actor);
  actor->cal_model->update(seconds);
  update_actor_bounding_box(actor);
  // Remembered because the aim step may change command_busy; the comparison below reacts to that
  // change and not to the value itself.
  const uint8_t was_busy = actor->command_busy;
  turn_actor_aim_bones(actor);
  // The rider's aim finished: the mount it held still may go on.
  if (was_busy != actor->command_busy && partner_is_mount(attached) && attached->queued_commands[0] == 256) {
    release_mount_placeholder(attached, actor);
  }
  // Comes after the aim step, so the buffers take the skeleton as that step left it.
  if (use_animation_program) set_transformation_buffers(actor);
}

void advance_all_actor_animations() {
  // Main thread: the time of the previous run; the first run animates by nothing.
  static uint32_t last_run_ms = 0;
  static bool has_run = false;
  // The unsigned difference survives a wrap of the clock: from 4294967290 to 10 gives 16.
  const int elapsed = has_run ? static_cast<int>(loop_time_ms - last_run_ms) : 0;
  has_run = true;
  last_run_ms = loop_time_ms;
  actor_registry_token token = acquire_actor_registry();
  // The callback captures nothing, so the elapsed time travels through its data pointer.
  struct pass {
    int elapsed;
  } frame{elapsed};
  registry_for_each_actor_pair(
      token,
      [](actor_record* actor, actor_record* attached, void* data, actor_registry_token t) {
        animate_actor(actor, attached, static_cast<pass*>(data)->elapsed, t);
      },
      &frame);
  release_actor_registry(token);
}

// Frees what the actor holds for its looks and sound, but not the record itself. The pointers and
// the sound handle are cleared on the way; a null cal_model also makes animate_actor stop before
// it touches the skeleton.
void release_actor_animation_state(actor_record* actor) {
  if (!actor) return;
  cal_model_free(actor->cal_model);
  actor->cal_model = nullptr;
  // An actor refused a texture slot (logged then) has none to give back.
  if (actor->is_enhanced && actor->texture != ACTOR_TEXTURE_NONE) free_actor_texture(static_cast<int>(actor->texture));
  delete actor->enhanced;
  actor->enhanced = nullptr;
  stop_sound(actor->actor_sound);
  actor->actor_sound = 0;
  ec_release_actor(actor);
}
