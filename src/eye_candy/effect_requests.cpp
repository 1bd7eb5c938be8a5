// The effect kinds the engine lacks so far (missile trails), kept as
// requests: what was asked for, keyed as the caller keys it, so that the callers' bookkeeping
// (a missile's index moving in its table) stays right until the kinds are drawn.
#include <map>

#include "eye_candy/eye_candy_wrapper.h"
#include "world/missiles.h"

namespace {

// Per run: missile index -> shot kind of its effect.
std::map<int, int> missile_effects;

}  // namespace

ec_effect_handle* ec_add_missile_effect(int missile_index, int level_of_detail, int shot_kind) {
  (void)level_of_detail;
  const missile_record* m = missile_at(missile_index);
  if (!m || m->type < 0 || m->type >= MAX_MISSILE_TYPES) return nullptr;
  if (missile_types[m->type].effect == MISSILE_EFFECT_NONE) return nullptr;
  missile_effects[missile_index] = shot_kind;
  return nullptr;
}

void ec_remove_missile_effect(int missile_index) {
  ec_release_missile(missile_index);
  missile_effects.erase(missile_index);
}

void ec_renumber_missile_effect(int old_index, int new_index) {
  ec_renumber_missile(old_index, new_index);
  missile_effects.erase(new_index);
  const auto found = missile_effects.find(old_index);
  if (found == missile_effects.end()) return;
  const int shot_kind = found->second;
  missile_effects.erase(found);
  missile_effects[new_index] = shot_kind;
}

int ec_missile_effect_shot_kind(int missile_index) {
  const auto found = missile_effects.find(missile_index);
  return found == missile_effects.end() ? -1 : found->second;
}
