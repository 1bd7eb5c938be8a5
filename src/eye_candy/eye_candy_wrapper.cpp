// The plain-function face of the effect engine: the one manager and the calls through which
// start-up, the light set-up and the exit reach it. Main thread only.
#include "eye_candy/eye_candy_wrapper.h"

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

namespace {
void forget_point_effects();
}  // namespace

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
  forget_point_effects();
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

// ---- Effects at a point ----

struct ec_polygon_bounds {
  std::vector<std::pair<float, float>> vertices;  // (angle, radius) in call order
};

namespace {
// Per map: a map change recalls them all.
std::vector<ec_point_effect_request> point_effects;

void forget_point_effects() { point_effects.clear(); }

ec_effect_handle* keep_point_effect(int kind, int level_of_detail, float x, float y, float z, float hue,
                                    float saturation, float scale) {
  ec_point_effect_request request{};
  request.kind = kind;
  request.level_of_detail = level_of_detail;
  request.x = x;
  request.y = y;
  request.z = z;
  request.hue = hue;
  request.saturation = saturation;
  request.scale = scale;
  point_effects.push_back(request);
  return nullptr;
}
}  // namespace

ec_polygon_bounds* ec_new_polygon_bounds() { return new ec_polygon_bounds(); }

void ec_bounds_add_vertex(ec_polygon_bounds* bounds, float angle, float radius) {
  if (bounds) bounds->vertices.emplace_back(angle, radius);
}

void ec_free_polygon_bounds(ec_polygon_bounds* bounds) { delete bounds; }

ec_effect_handle* ec_add_fountain_effect(int base, int level_of_detail, float x, float y, float z, float hue,
                                         float saturation, float elevation, float scale) {
  keep_point_effect(ec::EC_FOUNTAIN, level_of_detail, x, y, z, hue, saturation, scale);
  point_effects.back().base = base;
  point_effects.back().elevation = elevation;
  return nullptr;
}

ec_effect_handle* ec_add_smoke_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                      float scale) {
  return keep_point_effect(ec::EC_SMOKE, level_of_detail, x, y, z, hue, saturation, scale);
}

ec_effect_handle* ec_add_teleporter_effect(int level_of_detail, float x, float y, float z, float hue,
                                           float saturation, float scale) {
  return keep_point_effect(ec::EC_TELEPORTER, level_of_detail, x, y, z, hue, saturation, scale);
}

ec_effect_handle* ec_add_campfire_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                         float scale) {
  return keep_point_effect(ec::EC_CAMPFIRE, level_of_detail, x, y, z, hue, saturation, scale);
}

ec_effect_handle* ec_add_lamp_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                     float scale) {
  return keep_point_effect(ec::EC_LAMP, level_of_detail, x, y, z, hue, saturation, scale);
}

ec_effect_handle* ec_add_candle_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                       float scale) {
  return keep_point_effect(ec::EC_CANDLE, level_of_detail, x, y, z, hue, saturation, scale);
}

ec_effect_handle* ec_add_selfmagic_effect_kind8(int level_of_detail, float x, float y, float z) {
  return keep_point_effect(ec::EC_SELFMAGIC, level_of_detail, x, y, z, 0.0f, 0.0f, 1.0f);
}

ec_effect_handle* ec_add_fireflies_effect(const ec_polygon_bounds* bounds, float x, float y, float z, float hue,
                                          float saturation, float density, float scale) {
  keep_point_effect(ec::EC_FIREFLY, 0, x, y, z, hue, saturation, scale);
  point_effects.back().density = density;
  point_effects.back().bound_vertices = bounds ? static_cast<int>(bounds->vertices.size()) : 0;
  return nullptr;
}

void ec_remove_effects_at(int kind, float x, float y) {
  std::erase_if(point_effects, [&](const ec_point_effect_request& effect) {
    return effect.kind == kind && effect.x == x && effect.y == y;
  });
}

int ec_point_effect_count() { return static_cast<int>(point_effects.size()); }

const ec_point_effect_request& ec_point_effect_at(int i) { return point_effects.at(static_cast<size_t>(i)); }
