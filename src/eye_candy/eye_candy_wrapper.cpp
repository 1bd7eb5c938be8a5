// The plain-function face of the effect engine: the one manager and the calls through which
// start-up, the light set-up and the exit reach it. Main thread only.
#include "eye_candy/eye_candy_wrapper.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "actors/actors.h"
#include "eye_candy/eye_candy.h"

int use_eye_candy = 1;
int enable_blood = 0;
int use_harvesting_eye_candy = 0;
int use_lamp_halo = 0;
int use_fancy_smoke = 0;
float max_ec_framerate = 45.0f;
float min_ec_framerate = 15.0f;
int light_columns_threshold = 5;

ec::EffectManager ec_manager;

void ec_setup_engine() { ec_manager.load_textures(); }

void ec_register_gl_light(int gl_light) { ec_manager.add_light(gl_light); }

void ec_destroy_all_effects() {
  // Whatever is left goes now, while the GL context still exists: left to the manager's
  // static destructor, the effects' buffers and the lent lights would be released after the
  // context is gone.
  ec_manager.clear();
}

void ec_recall_all_effects() {
  for (ec::Effect* effect : ec_manager.effects) effect->recall = true;
}

// Map codes are unpacked by the effect kinds, which do not exist yet: no effect starts.
ec_effect_handle* ec_add_map_code_effect(const char* code, int level_of_detail, float x, float y, float z) {
  (void)code;
  (void)level_of_detail;
  (void)x;
  (void)y;
  (void)z;
  return nullptr;
}

// The obstruction kinds come with the effect interface; until then each placed object's
// obstruction is kept as its record, so that adding and dropping already pair up. Keyed by
// object: a map change drops thousands one by one.
namespace {
struct object_obstruction {
  const o3d_model* model;
  float force;
};
std::unordered_multimap<const object3d_instance*, object_obstruction> object_obstructions;
}  // namespace

void ec_new_object_obstruction(const object3d_instance* object, const o3d_model* model, float force) {
  if (object && model) object_obstructions.emplace(object, object_obstruction{model, force});
}

void ec_drop_object_obstructions(const object3d_instance* object) { object_obstructions.erase(object); }

void ec_drop_o3d_obstructions(const o3d_model* model) {
  std::erase_if(object_obstructions, [model](const auto& entry) { return entry.second.model == model; });
}

int ec_object_obstruction_count() { return static_cast<int>(object_obstructions.size()); }

ec_effect_handle* harvesting_effect_handle = nullptr;

// Actor obstructions are kept as records too, one per actor record, until the obstruction
// kinds exist.
namespace {
struct actor_obstruction {
  int actor_id;
  float force;
};
std::vector<actor_obstruction> actor_obstructions;
}  // namespace

void ec_new_actor_obstruction(actor_record* actor, float force) {
  if (actor) actor_obstructions.push_back({actor->actor_id, force});
}

// Actor-anchored effects are kept as records of what was asked for until their effect kinds
// exist; a handle lives from its creation until it is recalled or its actor goes.
struct ec_effect_handle {
  int kind;
  const actor_record* actor;  // by record: a new record of the same id may come before the old goes
  int level_of_detail;
};

namespace {
std::vector<std::unique_ptr<ec_effect_handle>> actor_effects;

ec_effect_handle* add_actor_effect(int kind, const actor_record* actor, int level_of_detail) {
  if (!actor) return nullptr;
  actor_effects.push_back(std::make_unique<ec_effect_handle>(ec_effect_handle{kind, actor, level_of_detail}));
  return actor_effects.back().get();
}

ec_impact_request last_impact{};
int impact_count = 0;
}  // namespace

ec_effect_handle* ec_add_actor_ongoing_effect_kind0(actor_record* actor, int level_of_detail, float, float, float) {
  return add_actor_effect(0, actor, level_of_detail);
}

ec_effect_handle* ec_add_actor_ongoing_effect_kind1(actor_record* actor, int level_of_detail, float, float, float) {
  return add_actor_effect(1, actor, level_of_detail);
}

void ec_recall_effect(ec_effect_handle* handle) {
  std::erase_if(actor_effects, [handle](const auto& effect) { return effect.get() == handle; });
}

int ec_actor_effect_count() { return static_cast<int>(actor_effects.size()); }

void ec_add_damage_impact_effect(int level_of_detail, float x, float y, float z, float dx, float dy, float dz,
                                 float strength) {
  last_impact = ec_impact_request{level_of_detail, {x, y, z}, {dx, dy, dz}, strength};
  ++impact_count;
}

const ec_impact_request& ec_last_damage_impact() { return last_impact; }
int ec_damage_impact_count() { return impact_count; }

void ec_release_actor(actor_record* actor) {
  if (!actor) return;
  std::erase_if(actor_effects, [actor](const auto& effect) { return effect->actor == actor; });
  // The first obstruction of that actor id goes.
  for (auto it = actor_obstructions.begin(); it != actor_obstructions.end(); ++it)
    if (it->actor_id == actor->actor_id) {
      actor_obstructions.erase(it);
      return;
    }
}

int ec_actor_obstruction_count() { return static_cast<int>(actor_obstructions.size()); }
// The harvesting effect is one of the effect kinds, which do not exist yet.
void ec_update_harvesting_effect() {}

void ec_update_effects() {}
void ec_render_effects() {}

// Weapon glows are recorded like the other actor effects until their effect kinds exist.
ec_effect_handle* ec_add_sword_effect_kind1(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 1, actor, level_of_detail);
}
ec_effect_handle* ec_add_sword_effect_kind2(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 2, actor, level_of_detail);
}
ec_effect_handle* ec_add_sword_effect_kind3(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 3, actor, level_of_detail);
}
ec_effect_handle* ec_add_sword_effect_kind4(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 4, actor, level_of_detail);
}
ec_effect_handle* ec_add_sword_effect_kind5(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 5, actor, level_of_detail);
}
ec_effect_handle* ec_add_sword_effect_kind6(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 6, actor, level_of_detail);
}
ec_effect_handle* ec_add_sword_effect_kind7(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 7, actor, level_of_detail);
}
ec_effect_handle* ec_add_sword_effect_kind8(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 8, actor, level_of_detail);
}
ec_effect_handle* ec_add_sword_effect_kind9(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_SWORD_EFFECT + 9, actor, level_of_detail);
}
ec_effect_handle* ec_add_staff_effect_kind0(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_STAFF_EFFECT, actor, level_of_detail);
}
ec_effect_handle* ec_add_staff_effect_kind1(actor_record* actor, int level_of_detail) {
  return add_actor_effect(EC_STAFF_EFFECT + 1, actor, level_of_detail);
}

void ec_remove_weapon_effects(actor_record* actor) {
  std::erase_if(actor_effects, [actor](const auto& effect) {
    return effect->actor == actor && effect->kind >= EC_SWORD_EFFECT && effect->kind <= EC_STAFF_EFFECT + 1;
  });
}

int ec_actor_effects_of_kind(const actor_record* actor, int kind) {
  return static_cast<int>(std::count_if(actor_effects.begin(), actor_effects.end(), [&](const auto& effect) {
    return effect->actor == actor && effect->kind == kind;
  }));
}

int ec_actor_effect_level_of_detail(const actor_record* actor, int kind) {
  for (auto it = actor_effects.rbegin(); it != actor_effects.rend(); ++it)
    if ((*it)->actor == actor && (*it)->kind == kind) return (*it)->level_of_detail;
  return -1;
}

// The level-up glows are kept as requests, the newest EC_GLOW_REQUESTS_KEPT of them, until
// their effect kinds exist.
namespace {
ec_glow_request glow_requests[EC_GLOW_REQUESTS_KEPT];
int glow_request_count = 0;

ec_effect_handle* request_glow(int kind, const actor_record* actor, int level_of_detail) {
  if (!actor) return nullptr;
  if (glow_request_count == EC_GLOW_REQUESTS_KEPT) {
    for (int i = 1; i < EC_GLOW_REQUESTS_KEPT; ++i) glow_requests[i - 1] = glow_requests[i];
    --glow_request_count;
  }
  glow_requests[glow_request_count++] = ec_glow_request{kind, actor->actor_id, level_of_detail};
  return nullptr;
}
}  // namespace

ec_effect_handle* ec_add_level_up_glow(actor_record* a, int lod) { return request_glow(3, a, lod); }
ec_effect_handle* ec_add_overall_level_glow(actor_record* a, int lod) { return request_glow(4, a, lod); }
ec_effect_handle* ec_add_attack_level_glow(actor_record* a, int lod) { return request_glow(5, a, lod); }
ec_effect_handle* ec_add_defense_level_glow(actor_record* a, int lod) { return request_glow(6, a, lod); }
ec_effect_handle* ec_add_harvesting_level_glow(actor_record* a, int lod) { return request_glow(7, a, lod); }
ec_effect_handle* ec_add_alchemy_level_glow_left(actor_record* a, int lod) { return request_glow(8, a, lod); }
ec_effect_handle* ec_add_alchemy_level_glow_right(actor_record* a, int lod) { return request_glow(9, a, lod); }
ec_effect_handle* ec_add_magic_level_glow(actor_record* a, int lod) { return request_glow(10, a, lod); }
ec_effect_handle* ec_add_potion_level_glow_left(actor_record* a, int lod) { return request_glow(11, a, lod); }
ec_effect_handle* ec_add_potion_level_glow_right(actor_record* a, int lod) { return request_glow(12, a, lod); }
ec_effect_handle* ec_add_summoning_level_glow(actor_record* a, int lod) { return request_glow(13, a, lod); }
ec_effect_handle* ec_add_manufacturing_level_glow_left(actor_record* a, int lod) { return request_glow(14, a, lod); }
ec_effect_handle* ec_add_manufacturing_level_glow_right(actor_record* a, int lod) { return request_glow(15, a, lod); }
ec_effect_handle* ec_add_crafting_level_glow_left(actor_record* a, int lod) { return request_glow(16, a, lod); }
ec_effect_handle* ec_add_crafting_level_glow_right(actor_record* a, int lod) { return request_glow(17, a, lod); }
ec_effect_handle* ec_add_engineering_level_glow_left(actor_record* a, int lod) { return request_glow(18, a, lod); }
ec_effect_handle* ec_add_engineering_level_glow_right(actor_record* a, int lod) { return request_glow(19, a, lod); }
ec_effect_handle* ec_add_tailoring_level_glow_left(actor_record* a, int lod) { return request_glow(20, a, lod); }
ec_effect_handle* ec_add_tailoring_level_glow_right(actor_record* a, int lod) { return request_glow(21, a, lod); }
ec_effect_handle* ec_add_ranging_level_glow(actor_record* a, int lod) { return request_glow(22, a, lod); }

int ec_level_glow_request_count() { return glow_request_count; }
const ec_glow_request* ec_level_glow_requests() { return glow_requests; }
void ec_clear_level_glow_requests() { glow_request_count = 0; }
