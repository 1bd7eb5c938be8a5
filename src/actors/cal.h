// The thin layer between the actor logic and cal3d: switching an actor's animation with the
// blend times that make transitions look right and the sound that belongs to it, reading
// the animation-slot texts of the definition files, drawing an actor's model without
// hardware skinning, and the world position of an actor's bones; with the few wrappers of
// cal3d class methods the rest of the client calls by name.
// Main thread; the caller holds the actor registry lock. The software drawing buffers are
// shared, so one actor is drawn at a time.
#pragma once

#include "actors/actor_defs.h"

class CalCoreSkeleton;
class CalMesh;
class CalMixer;
class CalModel;
class CalSkeleton;
struct actor_record;

// Shared buffers of the software drawing path.
constexpr int CAL_RENDER_MAX_VERTICES = 30000;
constexpr int CAL_RENDER_MAX_TRIANGLES = 50000;

// Fade times of animation switches, seconds.
constexpr float CAL_CYCLE_FADE_OUT = 0.15f;
constexpr float CAL_DEFAULT_FADE_IN = 0.65f;  // 0.05 + 0.6
constexpr float CAL_STAND_CYCLE_DURATION = 0.5f;

// Glow colour (red, green, blue) by glow_mode.
extern const float glow_colours[GLOW_MODE_COUNT][3];

// Switches the actor's running animation to slot, fading the old one out and the new one
// in; partner is the actor it is linked with (rider or mount) or null. A slot with
// anim_index -1 stands the actor up with its idle cycle. Nothing without a model, and
// nothing when the slot's animation already runs.
void cal_actor_set_anim(actor_record* actor, actor_record* partner, anim_slot slot);
// Plays the slot's sound at the actor, keeping its cookie in emote_sound (emote set) or
// actor_sound; a moving actor out of combat hands a non-emote sound to its walking sound.
void play_anim_sound(actor_record* actor, int emote, const anim_slot& slot);
// sound = the type of that name, -1 for no name; sound_scale = the gain text, 1.0 when
// missing or empty.
void set_frame_sound(anim_slot* slot, const char* sound_name, const char* gain_text);
// One animation slot of a definition file: text "<file> <kind>", the sound name and gain
// attributes and the wanted milliseconds (0 for none). The animation is loaded into the
// definition's core model at its scale through the animation cache; every problem is
// logged and leaves anim_index -1.
anim_slot cal_load_anim_slot(actor_definition* definition, const char* text, const char* sound_name,
                             const char* gain_text, int wanted_ms);

// Draws the actor's model with cal3d's software skinning (when hardware skinning is off),
// around the current GL position: normals, texture coordinates and the glow of worn
// weapons and shields as asked.
void cal_render_actor(actor_record* actor, int with_normals, int with_texcoords, int with_glow);

// The bone's position in the model's space, plus offset (model units, rotated with the
// bone) when given. A bone that does not exist leaves out as it was.
void actor_bone_model_point(const actor_record* actor, int bone, const float* offset, float out[3]);
// The same point in the world.
void actor_bone_world_point(const actor_record* actor, int bone, const float* offset, float out[3]);

// A cal3d action of weight 1.0 that stays on its last frame.
void cal_execute_action(CalMixer* mixer, int animation, float fade_in, float fade_out);
void cal_set_animation_time(CalMixer* mixer, float seconds);
// The model's mesh number index (attached order); null outside.
CalMesh* cal_model_mesh(CalModel* model, int index);
// Conjugates the quaternion (x, y, z, w), then divides it by its squared norm unless that
// is 0.
void quaternion_invert(float quaternion[4]);
int skeleton_bone_count(CalSkeleton* skeleton);
// cal3d's bone points of the actor's skeleton (each bone's position in the model's space):
// the first max_points of them into points[3 * max_points]; answers how many were written, 0
// without a model.
int actor_skeleton_bone_points(const actor_record* actor, float* points, int max_points);
int core_skeleton_bone_count(CalCoreSkeleton* skeleton);
