// SEND_SPECIAL_EFFECT as far as the effect engine draws it: the actor is looked up under the
// registry lock, which is held until the sound and the effect are made; the code's sound
// plays at the actor's cell (at you when it is your own actor); while "use_eye_candy" is on,
// the code's effect starts on the actor, or flies from it to the target the code names. Codes
// without an effect kind are left to the older special effects. Main thread only.
#include "world/special_effects.h"

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/video_options.h"
#include "sound/sound_config.h"
#include "sound/sound_objects.h"

namespace {

// The levels of detail every caller of a creation call passes.
constexpr int POOR_MAN_LEVEL = 6;
constexpr int FULL_LEVEL = 10;

// The effect of a code on one actor: a self-magic glow; other codes make none here.
void start_code_effect(int code, actor_record* actor, int level) {
  switch (code) {
    case 3:
    case 72:
    case 73:
    case 74: ec_add_actor_selfmagic_effect_by_code(actor, level, code); break;
    case 4: ec_add_actor_selfmagic_effect_kind6(actor, level); break;
    case 12: ec_add_actor_selfmagic_effect_kind0(actor, level); break;
    case 20: ec_add_actor_selfmagic_effect_kind8(actor, level); break;
    case 24: ec_add_actor_selfmagic_effect_kind10(actor, level); break;
    default: break;
  }
}

// The target magic of a code between two actors, -1 for a code of one actor. (The glows on
// the caster that codes 0, 1 and 2 also start come with the glow effect.)
int target_magic_type(int code) {
  switch (code) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 3;
    case 8:
    case 11: return 2;
    case 10: return 7;
    default: return -1;
  }
}

// The harvesting bursts (codes 13 to 19 and 21, by their harvesting type) and the mine
// bursts (codes 61 to 70: mine types 0 to 5 and 7 to 10; type 6 is not sent) on an actor.
void start_burst_effect(int code, actor_record* actor, int level) {
  struct harvest_code {
    int code;
    int type;
  };
  static constexpr harvest_code HARVEST_CODES[] = {{13, 6}, {14, 3}, {15, 5}, {16, 1},
                                                   {17, 4}, {18, 0}, {19, 7}, {21, 2}};
  for (const harvest_code& h : HARVEST_CODES)
    if (h.code == code) ec_add_harvesting_effect(actor, h.type, level);
  constexpr int FIRST_MINE_CODE = 61, LAST_MINE_CODE = 70, FIRST_UNUSED_MINE_TYPE = 6;
  if (code >= FIRST_MINE_CODE && code <= LAST_MINE_CODE) {
    const int type = code - FIRST_MINE_CODE;
    ec_add_actor_mine_effect(actor, type < FIRST_UNUSED_MINE_TYPE ? type : type + 1, level);
  }
}

}  // namespace

void handle_send_special_effect(int code, int caster_id, int second, int third) {
  (void)third;
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(caster_id, &actor);
  if (!token) return;
  const sound_type_index sound = find_effect_sound(code);
  if (sound >= 0) play_sound_object(sound, actor->tile_x, actor->tile_y, actor->actor_id == your_actor_id);
  const int level = poor_man ? POOR_MAN_LEVEL : FULL_LEVEL;
  const int spell = target_magic_type(code);
  if (spell >= 0) {
    // A spell at an actor not in view shows nothing; the sound has played.
    actor_record* target = registry_actor_by_id(token, second);
    if (target && use_eye_candy) ec_add_target_magic_effect(actor, target, spell, level);
  } else if (use_eye_candy) {
    start_code_effect(code, actor, level);
    start_burst_effect(code, actor, level);
  }
  release_actor_registry(token);
}

// No special-effect slots exist yet, so none is bound to an actor.
void release_special_effects_of_actor(int actor_id) { (void)actor_id; }

void update_and_draw_special_effects(int) {}
