// The actor side of anchored effects: letting go of an actor that leaves (its effects are
// recalled, the multi-target entries naming it cleared, its obstruction dropped), of a weapon
// taken off and of a missile that ends or moves in its table, and the keeper of the
// harvesting shimmer on your right hand.
// Main thread only; actor records are read under the actor registry's recursive lock, which
// the callers of the release functions hold and the keeper takes itself.
#include <algorithm>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "eye_candy/eye_candy_interface.h"
#include "gfx/video_options.h"
#include "items/counters.h"
#include "world/missiles.h"
#include "world/tile_map.h"

// ---- per run: the keeper's shimmer ----
// Set by the keeper; forgotten without a recall by destroy_all_actors, after a recall by a
// map change. The generation tells a handle freed since (its memory perhaps a new handle's)
// from the one the keeper made.
ec_effect_handle* harvesting_effect_handle = nullptr;

namespace {
uint32_t harvesting_generation = 0;

// Recalls the handle's effect and lets go of both its actors.
void let_go(ec_effect_handle& h) {
  if (h.effect) h.effect->recall = true;
  h.anchor_actor = -1;
  h.target_actor = -1;
}

constexpr int HARVEST_DETAIL = 10;
constexpr int POOR_HARVEST_DETAIL = 6;
}  // namespace

void ec_release_actor(actor_record* actor) {
  if (!actor) return;
  ec_cleanup_pending = true;
  const int32_t id = actor->actor_id;
  ec_walk_handles([id](ec_effect_handle& h) {
    if (h.anchor_actor == id || h.target_actor == id)
      let_go(h);
    else
      std::replace(h.target_actors.begin(), h.target_actors.end(), id, -1);
  });
  ec_drop_actor_obstruction(id);
}

void ec_release_actor_weapon_effects(actor_record* actor) {
  if (!actor) return;
  ec_cleanup_pending = true;
  const int32_t id = actor->actor_id;
  ec_walk_handles([id](ec_effect_handle& h) {
    if (h.anchor_actor != id || !h.effect) return;
    const int kind = h.effect->kind();
    if (kind == ec::EC_SWORD || kind == ec::EC_STAFF) let_go(h);
  });
}

void ec_release_missile(int missile_index) {
  ec_cleanup_pending = true;
  const missile_record* m = missile_at(missile_index);
  ec_walk_handles([missile_index, m](ec_effect_handle& h) {
    if (!h.effect || h.effect->kind() != ec::EC_MISSILE || h.missile != missile_index) return;
    if (m) {
      float end[3];
      for (int i = 0; i < 3; ++i) end[i] = m->position[i] + m->direction[i] * m->remaining;
      h.position = ec::Vec3(end[0], end[2], -end[1]);
    }
    h.missile = -1;
  });
}

void ec_renumber_missile(int old_index, int new_index) {
  // No walk that frees: the missile removal calls this right after the release, and a handle
  // that died between the two is freed by the next tick.
  for (const auto& h : references)
    if (!h->dead && h->effect && h->effect->kind() == ec::EC_MISSILE && h->missile == old_index)
      h->missile = new_index;
}

float ec_actor_ground_height(const actor_record* actor) {
  if (!actor) return 0.0f;
  return terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y));
}

void ec_update_harvesting_effect() {
  // A handle whose effect has been recalled or has died meanwhile (a map change, the actor's
  // release) is forgotten, never written through: a new shimmer follows while you harvest.
  if (harvesting_effect_handle && !ec_handle_running(ec_handle_ref{harvesting_effect_handle, harvesting_generation}))
    harvesting_effect_handle = nullptr;
  if (!harvesting_in_progress() || !use_harvesting_eye_candy) {
    if (harvesting_effect_handle) {
      ec_cleanup_pending = true;
      ec_recall_effect(ec_handle_ref{harvesting_effect_handle, harvesting_generation});
      harvesting_effect_handle = nullptr;
    }
    return;
  }
  if (!use_eye_candy || harvesting_effect_handle) return;
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) return;
  ec_effect_handle* h = ec_add_actor_ongoing_effect_kind4(you, poor_man ? POOR_HARVEST_DETAIL : HARVEST_DETAIL, 1.0f,
                                                          1.0f, 1.0f);
  release_actor_registry(token);
  const ec_handle_ref ref = ec_hold_handle(h);
  harvesting_effect_handle = ref.handle;
  harvesting_generation = ref.generation;
}
