/*
 * Switches the animation of an actor's cal3d model and starts its sound, turns definition texts
 * into animation slots, and reads bone positions from the posed skeleton. A slot filled by
 * cal_load_anim_slot carries the id its definition's core model gave the animation.
 * cal_actor_set_anim hands such an id to the model's mixer and keeps the slot in cur_anim, which
 * the next switch reads to choose how the old animation is blended out. Bone points come from the
 * skeleton's pose at that moment, so the model has to be updated first.
 */
#include "actors/cal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <cal3d/cal3d.h>

#include "actors/actor_init.h"
#include "actors/actors.h"
#include "actors/cal3d_io_wrapper.h"
#include "actors/skeletons.h"
#include "config/translations.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "sound/sound.h"
#include "world/missiles.h"

namespace {

bool is_action(const anim_slot& slot) { return slot.kind == 1; }

const actor_definition* definition_of(const actor_record* actor) {
  if (actor->actor_type < 0 || actor->actor_type >= MAX_ACTOR_DEFS) return nullptr;
  return &actors_defs[actor->actor_type];
}

bool type_in_range(int type) { return type >= 0 && type < MAX_ACTOR_DEFS; }

// The idle cycle an actor stands with: its carrier's held idle when its partner carries it,
// else its definition's idle frame.
const anim_slot& standing_idle(const actor_record* actor, const actor_record* partner,
                               const actor_definition& definition) {
  if (partner && type_in_range(actor->actor_type) && type_in_range(partner->actor_type)) {
    // The member of the pair with the negative id supplies the first index, so both partners read
    // the same entry. With type 3 under id -1 and type 7 under id 12, both look at
    // attachment_defs[3][7]; is_holder then tells whether the first-index side carries the other.
    const attachment_def& held = actor->actor_id >= 0 ? attachment_defs[partner->actor_type][actor->actor_type]
                                                      : attachment_defs[actor->actor_type][partner->actor_type];
    const bool carried = actor->actor_id >= 0 ? held.is_holder != 0 : held.is_holder == 0;
    if (carried) return held.held_idle;
  }
  return definition.frames[FRAME_IDLE];
}

}  // namespace

void cal_actor_set_anim(actor_record* actor, actor_record* partner, anim_slot slot) {
  if (!actor || !actor->cal_model) return;
  // Only the index is compared: a slot with the same animation but another sound or kind changes
  // nothing and plays nothing.
  if (slot.anim_index == actor->cur_anim.anim_index) return;
  const actor_definition* definition = definition_of(actor);
  if (!definition) return;
  CalMixer* mixer = actor->cal_model->getMixer();

  if (slot.anim_index == -1) {
    if (actor->sitting == 1) actor->sitting = 0;
    actor->busy = 0;
    const anim_slot& idle = standing_idle(actor, partner, *definition);
    // Kind 0 makes the idle a cycle, while the sound stays the one the caller asked for, not the
    // idle's own.
    slot = anim_slot{idle.anim_index, 0, CAL_STAND_CYCLE_DURATION, idle.duration_scale, slot.sound, slot.sound_scale};
  }

  float fade;
  // The fade depends on what is being left. Leaving a cycle takes 0.15 s whatever the new slot
  // says; otherwise a slot of duration 0.5 fades in over 0.5 s, and one of duration 0 over 0.65 s.
  if (actor->in_idle_group || actor->cur_anim.anim_index == -1) {
    fade = slot.duration > 0.0f ? slot.duration : CAL_DEFAULT_FADE_IN;
  } else if (!is_action(actor->cur_anim)) {
    mixer->clearCycle(actor->cur_anim.anim_index, CAL_CYCLE_FADE_OUT);
    fade = CAL_CYCLE_FADE_OUT;
  } else {
    // cal_execute_action locks its action on the last frame, so it would keep its hold on the pose
    // if it were not removed here.
    mixer->removeAction(actor->cur_anim.anim_index);
    fade = slot.duration > 0.0f ? slot.duration : CAL_DEFAULT_FADE_IN;
  }

  if (actor->in_idle_group) {
    // The clamp keeps the loop within MAX_IDLE_GROUPS even when the definition counts more groups.
    const int groups = definition->idle_group_count < MAX_IDLE_GROUPS ? definition->idle_group_count : MAX_IDLE_GROUPS;
    for (int i = 0; i < groups; ++i) mixer->clearCycle(actor->idle_group_anims[i].anim_index, fade);
  }

  if (is_action(slot)) {
    cal_execute_action(mixer, slot.anim_index, fade, 0.0f);
  } else {
    mixer->blendCycle(slot.anim_index, 1.0f, fade);
    // Restarts the mixer's shared cycle time, so the new cycle begins at its first frame.
    cal_set_animation_time(mixer, 0.0f);
    if (actor->emote_cycle.anim_index >= 0) {
      mixer->clearCycle(actor->emote_cycle.anim_index, 0.0f);
      actor->emote_cycle.anim_index = -1;
    }
  }

  actor->cur_anim = slot;
  actor->anim_time = 0.0f;
  actor->anim_started_ms = loop_time_ms;
  actor->busy = is_action(slot) ? 1 : 0;

  // The step is too short to move the animation visibly, but it makes the mixer pose the skeleton
  // with the new blend before the calls below.
  actor->cal_model->update(0.0001f);
  update_actor_bounding_box(actor);
  turn_actor_aim_bones(actor);
  if (use_animation_program) set_transformation_buffers(actor);

  if (actor->cur_anim.anim_index == -1) actor->command_busy = 0;
  // Cleared only now because the fade choice and the clearing of the group cycles above both
  // depend on it.
  actor->in_idle_group = 0;
  play_anim_sound(actor, 0, actor->cur_anim);
}

void play_anim_sound(actor_record* actor, int emote, const anim_slot& slot) {
  if (!actor) return;
  if (actor->moving && !actor->fighting && !emote) {
    choose_actor_walking_sound(actor, slot.sound);
    return;
  }
  // A reference, so that the cookie written below lands in the actor's own field.
  uint32_t& cookie = emote ? actor->emote_sound : actor->actor_sound;
  // Only an endless sound is stopped; a one-shot plays out although its cookie is dropped.
  if (cookie && sound_object_loops_forever(cookie)) stop_sound(cookie);
  cookie = 0;
  // A dead actor still has its looping sound stopped above, but starts no new one. Coordinates are
  // doubled before the cast, so x 10.5 becomes 21 and keeps its half.
  if (slot.sound >= 0 && !actor->dead)
    cookie = add_sound_object_gain(slot.sound, static_cast<int>(actor->x * 2), static_cast<int>(actor->y * 2),
                                   actor->actor_id == your_actor_id, slot.sound_scale);
}

void set_frame_sound(anim_slot* slot, const char* sound_name, const char* gain_text) {
  slot->sound = sound_name && sound_name[0] ? find_sound_type_by_name(sound_name) : -1;
  // atof reports no error: a text that is no number gives gain 0, not 1.0.
  slot->sound_scale = gain_text && gain_text[0] ? static_cast<float>(atof(gain_text)) : 1.0f;
}

anim_slot cal_load_anim_slot(actor_definition* definition, const char* text, const char* sound_name,
                             const char* gain_text, int wanted_ms) {
  anim_slot slot{-1, 0, 0.0f, 1.0f, -1, 1.0f};
  char file[255];
  int kind = 0;
  // The width 254 leaves room for the terminator in file. The name ends at the first white space,
  // and a text without the number after it is refused.
  if (!text || sscanf(text, "%254s %d", file, &kind) < 2) {
    LOG_ERROR("Bad animation formation: %s", text ? text : "");
    return slot;
  }
  // Sounds are looked up only once the sound configuration is there to name them.
  const bool look_up = sound_config_loaded() && sound_name && sound_name[0];
  set_frame_sound(&slot, look_up ? sound_name : nullptr, gain_text);
  if (look_up && slot.sound < 0)
    LOG_ERROR("Unknown sound (%s) in actor def: %s", sound_name, definition ? definition->actor_name : "");

  CalCoreModel* core_model = definition ? definition->core_model : nullptr;
  // Without a definition the core model is null and the loader answers -1, so core_model is not
  // null once the id test is passed.
  const int id = CalCoreModel_OVLoadCoreAnimation(core_model, file, definition ? definition->scale : 1.0f);
  if (id < 0) {
    LOG_ERROR("Cal3d error: %s: %s\n", file, cal3d_last_error_text().c_str());
    return slot;
  }
  CalCoreAnimation* animation = core_model->getCoreAnimation(id);
  if (!animation) {
    LOG_ERROR("%s: %s", noanimation_str, file);
    return slot;
  }
  slot.anim_index = id;
  slot.kind = kind;
  slot.duration = animation->getDuration();
  // The ratio of real to wanted length: a 2 s animation wanted in 500 ms gives 2 / 0.5 = 4.
  slot.duration_scale = wanted_ms > 0 ? slot.duration / (static_cast<float>(wanted_ms) * 0.001f) : 1.0f;
  return slot;
}

void actor_bone_model_point(const actor_record* actor, int bone, const float* offset, float out[3]) {
  if (!actor || !actor->cal_model) return;
  CalSkeleton* skeleton = actor->cal_model->getSkeleton();
  if (bone < 0 || bone >= skeleton_bone_count(skeleton)) return;
  CalBone* b = skeleton->getBone(bone);
  CalVector point = b->getTranslationAbsolute();
  if (offset) {
    CalVector turned(offset[0], offset[1], offset[2]);
    turned *= b->getRotationAbsolute();
    point += turned;
  }
  out[0] = point.x;
  out[1] = point.y;
  out[2] = point.z;
}

void actor_bone_world_point(const actor_record* actor, int bone, const float* offset, float out[3]) {
  if (!actor || !actor->cal_model) return;
  // Tested here as well because actor_bone_model_point writes nothing for such a bone, and point
  // would be used uninitialised.
  if (bone < 0 || bone >= skeleton_bone_count(actor->cal_model->getSkeleton())) return;
  float matrix[9];
  build_actor_orientation_matrix(actor, matrix);
  float point[3];
  actor_bone_model_point(actor, bone, offset, point);
  actor_model_point_to_world(actor, point, matrix, out);
}

void cal_execute_action(CalMixer* mixer, int animation, float fade_in, float fade_out) {
  if (mixer) mixer->executeAction(animation, fade_in, fade_out, 1.0f, true);
}

void cal_set_animation_time(CalMixer* mixer, float seconds) {
  if (mixer) mixer->setAnimationTime(seconds);
}

CalMesh* cal_model_mesh(CalModel* model, int index) {
  if (!model || index < 0 || index >= static_cast<int>(model->getVectorMesh().size())) return nullptr;
  return model->getVectorMesh()[static_cast<size_t>(index)];
}

void quaternion_invert(float quaternion[4]) {
  CalQuaternion q(quaternion[0], quaternion[1], quaternion[2], quaternion[3]);
  q.invert();
  quaternion[0] = q.x;
  quaternion[1] = q.y;
  quaternion[2] = q.z;
  quaternion[3] = q.w;
}

int actor_skeleton_bone_points(const actor_record* actor, float* points, int max_points) {
  if (!actor || !actor->cal_model || max_points <= 0) return 0;
  CalSkeleton* skeleton = actor->cal_model->getSkeleton();
  const int count = skeleton_bone_count(skeleton);
  if (count == 0) return 0;
  // cal3d writes every bone's point: a skeleton larger than the caller's table is read whole
  // and cut, never written past the table.
  std::vector<float> all(3 * static_cast<size_t>(count));
  const int written = std::min(skeleton->getBonePoints(all.data()), count);
  const int kept = std::min(written, max_points);
  // Three floats go with each bone: with 60 bones and room for 40, 180 floats are read and the
  // first 120 copied.
  std::copy(all.begin(), all.begin() + 3 * static_cast<std::ptrdiff_t>(kept), points);
  return kept;
}

// A null skeleton counts as 0 bones, so a caller's range test refuses every bone without a null
// test of its own.
int skeleton_bone_count(CalSkeleton* skeleton) {
  return skeleton ? static_cast<int>(skeleton->getVectorBone().size()) : 0;
}

int core_skeleton_bone_count(CalCoreSkeleton* skeleton) {
  return skeleton ? static_cast<int>(skeleton->getVectorCoreBone().size()) : 0;
}
