// The effect interface: the one manager, the handles of every created effect, the per-frame
// tick (anchored positions, limits, the once-a-second obstruction lists, the limited engine
// step) and draw, recall, the exit, and the obstructions of the world (placed objects, simple
// actors, the camera) with the polygon bounds of area effects.
//
// Invariants: every handle in `references` is also in live_handles under its generation; a
// handle whose `dead` is set still holds its (dangling) effect pointer until the next walk of
// `references` frees it, and nothing reads that pointer meanwhile. Obstruction records never
// move (lists), since their obstructions point at their position and turn values.
// Main thread only; actor records are read under the actor registry's recursive lock.
#include "eye_candy/eye_candy_wrapper.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "actors/actors.h"
#include "actors/cal.h"
#include "actors/skeletons.h"
#include "engine/logging.h"
#include "eye_candy/effect_campfire.h"
#include "eye_candy/effect_candle.h"
#include "eye_candy/effect_firefly.h"
#include "eye_candy/effect_fountain.h"
#include "eye_candy/effect_lamp.h"
#include "eye_candy/effect_ongoing.h"
#include "eye_candy/effect_selfmagic.h"
#include "eye_candy/effect_smoke.h"
#include "eye_candy/effect_bag.h"
#include "eye_candy/effect_summon.h"
#include "eye_candy/effect_staff.h"
#include "eye_candy/effect_sword.h"
#include "eye_candy/effect_teleporter.h"
#include "eye_candy/eye_candy_interface.h"
#include "gfx/video_options.h"
#include "hud/game_window.h"
#include "render/camera.h"
#include "render/lights.h"
#include "world/clusters.h"
#include "world/missiles.h"
#include "world/objects.h"
#include "world/tile_map.h"
#include "world/weather.h"

int use_eye_candy = 1;
int enable_blood = 0;
int use_harvesting_eye_candy = 0;
int use_lamp_halo = 0;
int use_fancy_smoke = 0;
float max_ec_framerate = 45.0f;
float min_ec_framerate = 15.0f;
int light_columns_threshold = 5;
int max_idle_cycles_per_second = 40;

namespace {

// Particle limits of the engine, with and without "poor_man".
constexpr int POOR_MAN_MAX_PARTICLES = 3500;
constexpr int MAX_PARTICLES = 15000;
// The first tick steps by a tenth of a second; a longer pause steps by at most 0.4 s, so that
// a stalled frame does not throw particles far.
constexpr ec::Usec FIRST_STEP_USEC = 100000;
constexpr ec::Usec MAX_STEP_USEC = 400000;
constexpr ec::Usec USEC_PER_SECOND = 1000000;
// Obstructions within 16 units (32 tiles) of the camera centre are listed: 16 squared.
constexpr float OBSTRUCTION_RANGE_SQUARED = 256.0f;
// Ticks the exit gives the effects to wind down before it deletes what is left.
constexpr int EXIT_PASSES = 50;
// Fog density above which firefly swarms hide.
constexpr float FIREFLY_FOG_LIMIT = 0.01f;
// The camera's cylinder, and those of simple actors: radius, force, height.
constexpr float CAMERA_RADIUS = 0.45f;
constexpr float CAMERA_FORCE = 3.0f;
constexpr float ACTOR_RADIUS = 0.55f;
constexpr double BODY_HEIGHT = 0.9;
constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;

// The shapes' switch: on at or above 1.15 T + 2.5 frames a second, off below T / 1.15 - 2.5,
// so that a frame rate near the threshold does not flicker the light columns on and off.
constexpr double SHAPES_ON_FACTOR = 1.15;
constexpr double SHAPES_MARGIN = 2.5;

// One placed 3D object's box. The box points at `position` and at the twelve turn values.
struct ec_object_obstruction {
  const object3d_instance* object;
  const o3d_model* o3d;
  ec::Vec3 position;  // engine space
  // sin rx, cos rx, sin rz, cos rz, sin(-ry), cos(-ry), sin(-rx), cos(-rx), sin(-rz), cos(-rz),
  // sin ry, cos ry
  float turn[12];
  bool fire;  // stands over or is a fire: campfire smoke is pushed round it
  std::unique_ptr<ec::BoxObstruction> obstruction;
};
using object_record_list = std::list<ec_object_obstruction>;

// One simple actor's cylinder; its caps stay at the heights of the actor's creation.
struct ec_actor_obstruction {
  int32_t actor_id;
  ec::Vec3 position;  // engine space; refreshed by each rebuild
  std::unique_ptr<ec::CappedSimpleCylinderObstruction> obstruction;
};

}  // namespace

// ---- per run: the handles and the obstructions, then the manager ----
// Defined before the manager, so that the manager is destroyed first at exit: the effects it
// still holds then set the dead flags of handles that still exist.

std::vector<std::unique_ptr<ec_effect_handle>> references;
ec::ObstructionList ec_active_obstructions;
ec::ObstructionList ec_fire_obstructions;
ec::Vec3 ec_camera_point;
ec::CappedSimpleCylinderObstruction* ec_camera_obstruction = nullptr;
bool ec_cleanup_pending = false;
// The tick's state.
ec::Usec ec_last_tick = 0;           // microseconds; 0 before the first tick
bool ec_in_tick = false;             // no re-entry
int ec_idles_this_second = 0;        // engine steps since the clock's second began
float ec_last_framerate = 20000.0f;  // the frame rate the previous tick saw

namespace {
// Every handle in `references` by address, with its generation: the look-up that keeps a
// recall through a freed handle from touching it.
std::unordered_map<const ec_effect_handle*, uint32_t> live_handles;
uint32_t last_generation = 0;

object_record_list ec_object_obstructions;
// The records of each object, oldest first; a map change drops thousands one by one.
std::unordered_map<const object3d_instance*, std::vector<object_record_list::iterator>> records_by_object;
std::list<ec_actor_obstruction> ec_actor_obstructions;


}  // namespace

ec::EffectManager ec_manager;

// ---- handles ----

namespace {

void free_handle(std::unique_ptr<ec_effect_handle>& handle) {
  live_handles.erase(handle.get());
  handle.reset();
}

// Walks `references` from the front: frees each handle whose effect has died and hands every
// other to visit, keeping their order. A handle visit appends (a creation call) is visited
// in the same walk.
template <typename Visit>
void walk_handles(Visit visit) {
  size_t kept = 0;
  for (size_t i = 0; i < references.size(); ++i) {
    if (references[i]->dead) {
      free_handle(references[i]);
      continue;
    }
    if (kept != i) references[kept] = std::move(references[i]);
    ec_effect_handle& handle = *references[kept++];
    visit(handle);
  }
  references.resize(kept);
}

// The handle behind a pointer that may have been freed: null when it has, without reading it.
ec_effect_handle* find_live(const ec_effect_handle* handle, uint32_t* generation) {
  const auto found = live_handles.find(handle);
  if (found == live_handles.end()) return nullptr;
  if (generation) *generation = found->second;
  return const_cast<ec_effect_handle*>(found->first);
}

void recall_live(ec_effect_handle& handle) {
  // A dead handle's effect pointer dangles: the effect is gone already.
  if (handle.dead) {
    LOG_ERROR("An effect was recalled after it had ended; nothing to do");
    return;
  }
  if (handle.effect) handle.effect->recall = true;
}

}  // namespace

ec_effect_handle* ec_new_effect_handle() {
  auto handle = std::make_unique<ec_effect_handle>();
  if (++last_generation == 0) ++last_generation;  // 0 is the empty ref's
  handle->generation = last_generation;
  live_handles.emplace(handle.get(), handle->generation);
  references.push_back(std::move(handle));
  return references.back().get();
}

bool ec_handle_listed(const ec_effect_handle* handle) { return handle && find_live(handle, nullptr); }

void ec_discard_effect_handle(ec_effect_handle* handle) {
  const auto found = std::find_if(references.begin(), references.end(),
                                  [handle](const std::unique_ptr<ec_effect_handle>& h) { return h.get() == handle; });
  if (found == references.end()) {
    LOG_ERROR("A handle that is not listed was to be discarded; nothing to do");
    return;
  }
  free_handle(*found);
  references.erase(found);
}

void ec_walk_handles(const std::function<void(ec_effect_handle&)>& visit) { walk_handles(visit); }

ec_handle_ref ec_hold_handle(ec_effect_handle* handle) {
  uint32_t generation = 0;
  if (!handle || !find_live(handle, &generation)) return ec_handle_ref{};
  return ec_handle_ref{handle, generation};
}

int ec_handle_running(ec_handle_ref ref) {
  uint32_t generation = 0;
  const ec_effect_handle* handle = ref.handle ? find_live(ref.handle, &generation) : nullptr;
  if (!handle || generation != ref.generation || handle->dead || !handle->effect) return 0;
  return handle->effect->recall ? 0 : 1;
}

// ---- bone points ----

namespace {

// The engine-space point of a bone at a bone-local offset (null for none); a missing bone
// leaves the model's origin.
ec::Vec3 engine_bone_point(const actor_record* actor, int bone, const float* matrix, const float* offset) {
  float model_point[3] = {0.0f, 0.0f, 0.0f};
  actor_bone_model_point(actor, bone, offset, model_point);
  float world[3];
  actor_model_point_to_world(actor, model_point, matrix, world);
  return ec::Vec3(world[0], world[2], -world[1]);
}

}  // namespace

void ec_sword_points(const actor_record* actor, ec::Vec3& base, ec::Vec3& end) {
  const int bone = bone_id_for_actor_role(actor, BONE_ROLE_WEAPON_RIGHT);
  float matrix[9];
  build_actor_orientation_matrix(actor, matrix);
  const float base_offset[3] = {0.0f, 0.1f, 0.0f};
  const float end_offset[3] = {0.0f, 0.6f, 0.0f};
  base = engine_bone_point(actor, bone, matrix, base_offset);
  end = engine_bone_point(actor, bone, matrix, end_offset);
}

ec::Vec3 ec_staff_tip(const actor_record* actor) {
  const int bone = bone_id_for_actor_role(actor, BONE_ROLE_STAFF_RIGHT);
  float matrix[9];
  build_actor_orientation_matrix(actor, matrix);
  const float tip_offset[3] = {0.0f, 0.45f, 0.0f};
  return engine_bone_point(actor, bone, matrix, tip_offset);
}

void ec_bone_position(ec::Vec3& out, const actor_record* actor, int bone, const ec::Vec3& offset) {
  float matrix[9];
  build_actor_orientation_matrix(actor, matrix);
  const ec::Vec3 p = engine_bone_point(actor, bone, matrix, nullptr);
  out = ec::Vec3(p.x + offset.x, p.y + offset.y, p.z + offset.z);
}

// ---- the tick ----

namespace {

// The bone an anchored effect follows when its handle names none: by the effect's kind.
int default_anchor_role(int kind) {
  switch (kind) {
    case ec::EC_TARGETMAGIC: return BONE_ROLE_HEAD;
    case ec::EC_GLOW: return BONE_ROLE_HAND_RIGHT;
    default: return BONE_ROLE_LOWER_BODY;
  }
}

int bone_or_role(const actor_record* actor, int bone, int role) {
  return bone == -1 ? bone_id_for_actor_role(actor, role) : bone;
}

// Moves the handle's points with the actors they follow; an actor that is not in the
// registry leaves its point where it was.
void follow_actors(ec_effect_handle& h, actor_registry_token token) {
  if (h.effect && h.anchor_actor >= 0) {
    if (const actor_record* actor = registry_actor_by_id(token, h.anchor_actor)) {
      const int kind = h.effect->kind();
      if (kind == ec::EC_SWORD) {
        ec_sword_points(actor, h.position, h.second_position);
      } else if (kind == ec::EC_STAFF) {
        h.position = ec_staff_tip(actor);
      } else {
        ec_bone_position(h.position, actor, bone_or_role(actor, h.anchor_bone, default_anchor_role(kind)), ec::Vec3());
      }
    }
  }
  if (h.target_actor >= 0) {
    if (const actor_record* actor = registry_actor_by_id(token, h.target_actor))
      ec_bone_position(h.second_position, actor, bone_or_role(actor, h.target_bone, BONE_ROLE_LOWER_BODY), ec::Vec3());
  }
  for (size_t j = 0; j < h.target_actors.size() && j < h.target_positions.size(); ++j) {
    if (const actor_record* actor = registry_actor_by_id(token, h.target_actors[j]))
      ec_bone_position(h.target_positions[j], actor, bone_id_for_actor_role(actor, BONE_ROLE_LOWER_BODY), ec::Vec3());
  }
}

void update_handle_positions(ec_effect_handle& h) {
  if (h.anchor_actor >= 0 || h.target_actor >= 0 || !h.target_actors.empty()) {
    actor_registry_token token = acquire_actor_registry();
    follow_actors(h, token);
    release_actor_registry(token);
  }
  if (!h.effect) return;
  switch (h.effect->kind()) {
    // The lamp's halo refresh joins here with the lamp effect.
    case ec::EC_FOUNTAIN:
    case ec::EC_SMOKE:
      h.effect->LOD = poor_man ? 6 : 10;
      break;
    case ec::EC_MISSILE: {
      const missile_record* m = h.missile >= 0 && h.missile < missile_count() ? missile_at(h.missile) : nullptr;
      if (m && !(m->remaining < 0.0f)) h.position = ec::Vec3(m->position[0], m->position[2], -m->position[1]);
      break;
    }
    default:
      break;
  }
}

void pass_engine_log_lines() {
  for (const std::string& line : ec::logger.buf.take_lines()) LOG_ERROR("%s", line.c_str());
}

void switch_shapes() {
  const double f = ec_last_framerate;
  const double threshold = light_columns_threshold;
  if (f >= SHAPES_ON_FACTOR * threshold + SHAPES_MARGIN) {
    ec_manager.draw_shapes = true;
  } else if (f < threshold / SHAPES_ON_FACTOR - SHAPES_MARGIN) {
    ec_manager.draw_shapes = false;
  }
}

void erase_first(ec::ObstructionList& list, const ec::Obstruction* obstruction) {
  const auto found = std::find(list.begin(), list.end(), obstruction);
  if (found != list.end()) list.erase(found);
}

float squared(float v) { return v * v; }

// The twelve turn values of an object's box from its angles.
void turn_values(ec_object_obstruction& r) {
  const double rx = r.object->rot_x * DEG_TO_RAD;
  const double ry = r.object->rot_y * DEG_TO_RAD;
  const double rz = r.object->rot_z * DEG_TO_RAD;
  const double angles[6] = {rx, rz, -ry, -rx, -rz, ry};
  for (int i = 0; i < 6; ++i) {
    r.turn[2 * i] = static_cast<float>(std::sin(angles[i]));
    r.turn[2 * i + 1] = static_cast<float>(std::cos(angles[i]));
  }
}

// The lists from scratch: the near objects, the near actors, the camera, in that order.
void rebuild_obstruction_lists() {
  ec_active_obstructions.clear();
  ec_fire_obstructions.clear();
  const float tx = camera_x, ty = camera_y, tz = camera_z;
  for (ec_object_obstruction& r : ec_object_obstructions) {
    const object3d_instance* o = r.object;
    r.position = ec::Vec3(o->x, o->z, -o->y);
    if (squared(o->x + tx) + squared(o->z + tz) + squared(-o->y - ty) > OBSTRUCTION_RANGE_SQUARED) continue;
    turn_values(r);
    ec_active_obstructions.push_back(r.obstruction.get());
    if (r.fire) ec_fire_obstructions.push_back(r.obstruction.get());
  }
  actor_registry_token token = acquire_actor_registry();
  for (ec_actor_obstruction& r : ec_actor_obstructions) {
    const actor_record* a = registry_actor_by_id(token, r.actor_id);
    if (!a) continue;
    const float h = terrain_height_at(static_cast<float>(a->tile_x), static_cast<float>(a->tile_y));
    const auto x = static_cast<float>(a->x);
    const auto y = static_cast<float>(a->y);
    r.position = ec::Vec3(x, h, -y);
    if (squared(x + tx) + squared(h + tz) + squared(-y - ty) > OBSTRUCTION_RANGE_SQUARED) continue;
    r.position = ec::Vec3(static_cast<float>(a->x + 0.25), h + 0.25f, static_cast<float>(-(a->y + 0.25)));
    ec_active_obstructions.push_back(r.obstruction.get());
  }
  ec_camera_point = ec::Vec3(-tx, -tz, ty);
  if (ec_camera_obstruction) ec_active_obstructions.push_back(ec_camera_obstruction);
  release_actor_registry(token);
}

// Runs f with the modelview turned from world to engine space: engine space has y up, and
// turned by 90 degrees about x it lands on the world's axes.
template <typename F>
void in_engine_space(F f) {
  glPushMatrix();
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  f();
  glPopMatrix();
}

// The tick. The exit's passes follow each other within microseconds: on the clock the engine
// would step once at most (the limiter holds it to its share of the second) and by almost no
// time, and effects that fade out when recalled (mines, impacts, auras) would never end. An
// exit pass therefore always steps, by the longest step: 50 passes give them 20 s.
void tick(bool exit_pass) {
  if (ec_in_tick || (!use_eye_candy && !ec_cleanup_pending)) return;
  ec_in_tick = true;
  ec_cleanup_pending = false;

  pass_engine_log_lines();
  ec_manager.set_thresholds(poor_man ? POOR_MAN_MAX_PARTICLES : MAX_PARTICLES, min_ec_framerate, max_ec_framerate);
  ec_manager.center = ec::Vec3(-camera_x, -camera_z, camera_y);
  switch_shapes();

  const ec::Usec now = ec::get_time();
  const int player_cluster = your_actor_cluster();
  if (use_eye_candy) ec_refresh_lamp_halos(player_cluster);
  walk_handles([player_cluster](ec_effect_handle& h) {
    // While eye candy is off a pass only lets recalled effects go: nothing moves.
    if (!use_eye_candy) return;
    if (h.effect) {
      const int cluster = ec::effect_cluster(h.effect);
      if (cluster != 0 && cluster != player_cluster) {
        h.effect->active = false;
        return;
      }
    }
    update_handle_positions(h);
  });

  ec_manager.use_lights = !sun_is_up;
  // A clock that went back counts as the longest step.
  ec_manager.time_diff = exit_pass         ? MAX_STEP_USEC
                         : ec_last_tick == 0 ? FIRST_STEP_USEC
                                             : std::min(now - ec_last_tick, MAX_STEP_USEC);
  ec_last_framerate = ec_manager.framerate = average_fps();
  const ec::Usec old = ec_last_tick;
  ec_last_tick = now;

  if (use_eye_candy && old % USEC_PER_SECOND >= now % USEC_PER_SECOND) {
    ec_idles_this_second = 0;
    rebuild_obstruction_lists();
  }

  // The engine steps spread over the second: step k of a second waits for k / N of it. (The
  // product in 64 bits: a large N must not overflow it.)
  const ec::Usec now2 = ec::get_time();
  const int64_t cycles = std::max(1, max_idle_cycles_per_second);
  if (exit_pass || static_cast<int64_t>(now2 % USEC_PER_SECOND) >= int64_t{ec_idles_this_second} * 1000000 / cycles) {
    // In the draw's engine space: a fill before the first draw takes its view from here.
    in_engine_space([] { ec_manager.idle(); });
    ++ec_idles_this_second;
  }
  ec_in_tick = false;
}

}  // namespace

void ec_update_effects() { tick(false); }

// ---- the draw ----

bool ec_fireflies_shown(bool day, bool dungeon, float weather_fog_density) {
  return !day && !dungeon && !(weather_fog_density > FIREFLY_FOG_LIMIT);
}

void ec_render_effects() {
  if (!use_eye_candy) return;
  const int player_cluster = your_actor_cluster();
  const bool fireflies = ec_fireflies_shown(sun_is_up != 0, map_is_dungeon != 0, current_weather_fog_density());
  walk_handles([player_cluster, fireflies](ec_effect_handle& h) {
    if (!h.effect || h.effect->kind() != ec::EC_FIREFLY) return;
    const int cluster = ec::effect_cluster(h.effect);
    // Swarms of other clusters keep what the culling gave them.
    if (cluster == 0 || cluster == player_cluster) h.effect->active = fireflies;
  });
  in_engine_space([] { ec_manager.draw(); });
}

// ---- recall ----

void ec_recall_effect(ec_effect_handle* handle) {
  ec_cleanup_pending = true;
  if (!handle) return;
  ec_effect_handle* live = find_live(handle, nullptr);
  if (!live) {
    LOG_ERROR("An effect was recalled through a handle that was freed already; nothing to do");
    return;
  }
  recall_live(*live);
}

void ec_recall_effect(ec_handle_ref ref) {
  ec_cleanup_pending = true;
  if (!ref.handle) return;
  uint32_t generation = 0;
  ec_effect_handle* live = find_live(ref.handle, &generation);
  if (!live || generation != ref.generation) {
    LOG_ERROR("An effect was recalled through a handle that was freed already; nothing to do");
    return;
  }
  recall_live(*live);
}

void ec_recall_all_effects() {
  ec_cleanup_pending = true;
  walk_handles([](ec_effect_handle& h) {
    if (h.effect) h.effect->recall = true;
  });
  // The keeper makes a new one while you still harvest; the old handle goes with its effect.
  harvesting_effect_handle = nullptr;
}

void ec_recall_effects_at(int kind, float x, float y) {
  ec_cleanup_pending = true;
  walk_handles([kind, x, y](ec_effect_handle& h) {
    if (h.effect && h.position.x == x && h.position.z == -y && h.effect->kind() == kind) h.effect->recall = true;
  });
}

// ---- start-up and exit ----

namespace {
void delete_camera_obstruction() {
  if (!ec_camera_obstruction) return;
  erase_first(ec_active_obstructions, ec_camera_obstruction);
  delete ec_camera_obstruction;
  ec_camera_obstruction = nullptr;
}
}  // namespace

void ec_setup_engine() {
  ec_manager.load_textures();
  ec_last_tick = 0;
  delete_camera_obstruction();
  ec_camera_obstruction = new ec::CappedSimpleCylinderObstruction(
      &ec_camera_point, CAMERA_RADIUS, CAMERA_FORCE, ec_camera_point.y,
      static_cast<float>(static_cast<double>(ec_camera_point.y) + BODY_HEIGHT));
}

void ec_register_gl_light(int gl_light) { ec_manager.add_light(gl_light); }

void ec_destroy_all_effects() {
  if (!references.empty()) {
    for (int pass = 0; pass < EXIT_PASSES && !references.empty(); ++pass) {
      ec_recall_all_effects();
      tick(true);
    }
    if (!references.empty())
      LOG_ERROR("%s: failed to clear up. references.size()=%zu", "void ec_destroy_all_effects()", references.size());
  }
  // What is left goes now, while the GL context still exists: left to the manager's static
  // destructor, the effects' buffers and the lent lights would be released after the context
  // is gone. The effects set their handles' dead flags; no handle is recalled after this.
  ec_manager.clear();
  for (auto& handle : references) free_handle(handle);
  references.clear();
  harvesting_effect_handle = nullptr;
  delete_camera_obstruction();
}

float ec_ground_height_at_cell(int x, int y) { return terrain_height_at(static_cast<float>(x), static_cast<float>(y)); }

// ---- placed objects ----

namespace {

bool begins_at(std::string_view text, size_t at, std::string_view word) {
  return at <= text.size() && text.substr(at).substr(0, word.size()) == word;
}

// Whether the object stands over a fire or is one, by its file name: the rule reads the name
// after "./" with the objects' own folder "3dobjects/" taken out, as the fire names are kept
// ("misc_objects/cook_pot1", "structures/chimney_big", "trees/fire_log").
bool stands_over_fire(const char* file_name) {
  std::string_view n(file_name, strnlen(file_name, OBJECT3D_NAME_SIZE));
  n = n.substr(std::min<size_t>(2, n.size()));
  if (begins_at(n, 0, "3dobjects/")) n.remove_prefix(10);
  if (begins_at(n, 0, "misc_ob")) return begins_at(n, 13, "cook") || begins_at(n, 13, "pot_") || begins_at(n, 13, "cauld");
  if (begins_at(n, 0, "struc")) return begins_at(n, 11, "chimn") || begins_at(n, 11, "forge");
  return begins_at(n, 0, "trees/fire");
}

void drop_object_record(object_record_list::iterator it) {
  erase_first(ec_active_obstructions, it->obstruction.get());
  erase_first(ec_fire_obstructions, it->obstruction.get());
  ec_object_obstructions.erase(it);
}

// Takes the record out of its object's index, then drops it.
void drop_indexed_record(object_record_list::iterator it) {
  const auto found = records_by_object.find(it->object);
  if (found != records_by_object.end()) {
    auto& records = found->second;
    records.erase(std::find(records.begin(), records.end(), it));
    if (records.empty()) records_by_object.erase(found);
  }
  drop_object_record(it);
}

}  // namespace

void ec_new_object_obstruction(const object3d_instance* object, const o3d_model* model, float force) {
  if (!object || !model) return;
  if (model->min_x == model->max_x || model->min_y == model->max_y || model->min_z == model->max_z) return;
  ec_object_obstruction& r = ec_object_obstructions.emplace_back();
  r.object = object;
  r.o3d = model;
  r.position = ec::Vec3(object->x, object->z, -object->y);
  turn_values(r);
  r.fire = stands_over_fire(object->file_name);
  float* t = r.turn;
  r.obstruction = std::make_unique<ec::BoxObstruction>(
      ec::Vec3(model->min_x, model->min_z, -model->max_y), ec::Vec3(model->max_x, model->max_z, -model->min_y),
      &r.position, force, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7], &t[8], &t[9], &t[10], &t[11]);
  records_by_object[object].push_back(std::prev(ec_object_obstructions.end()));
}

void ec_drop_object_obstructions(const object3d_instance* object) {
  const auto found = records_by_object.find(object);
  if (found == records_by_object.end()) return;
  drop_indexed_record(found->second.front());
}

void ec_drop_o3d_obstructions(const o3d_model* model) {
  const auto it = std::find_if(ec_object_obstructions.begin(), ec_object_obstructions.end(),
                               [model](const ec_object_obstruction& r) { return r.o3d == model; });
  if (it != ec_object_obstructions.end()) drop_indexed_record(it);
}

int ec_object_obstruction_count() { return static_cast<int>(ec_object_obstructions.size()); }

// ---- actors ----

void ec_new_actor_obstruction(actor_record* actor, float force) {
  if (!actor) return;
  const float ground = terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y));
  ec_actor_obstruction& r = ec_actor_obstructions.emplace_back();
  r.actor_id = actor->actor_id;
  r.position = ec::Vec3(static_cast<float>(actor->x + 0.25), ground, static_cast<float>(-(actor->y + 0.25)));
  r.obstruction = std::make_unique<ec::CappedSimpleCylinderObstruction>(
      &r.position, ACTOR_RADIUS, force, ground, static_cast<float>(static_cast<double>(ground) + BODY_HEIGHT));
}

int ec_actor_obstruction_count() { return static_cast<int>(ec_actor_obstructions.size()); }

void ec_drop_actor_obstruction(int32_t actor_id) {
  const auto it = std::find_if(ec_actor_obstructions.begin(), ec_actor_obstructions.end(),
                               [actor_id](const ec_actor_obstruction& r) { return r.actor_id == actor_id; });
  if (it == ec_actor_obstructions.end()) return;
  erase_first(ec_active_obstructions, it->obstruction.get());
  ec_actor_obstructions.erase(it);
}

// ---- polygon bounds ----

ec_polygon_bounds ec_new_polygon_bounds() { return new ec::SmoothPolygonBoundingRange(); }

void ec_bounds_add_vertex(ec_polygon_bounds bounds, float angle, float radius) {
  if (bounds) bounds->elements.push_back(ec::SmoothPolygonElement{angle, radius});
}

void ec_free_polygon_bounds(ec_polygon_bounds bounds) { delete bounds; }

// ---- creation calls ----

int ec_actor_effect_count() {
  int count = 0;
  for (const auto& h : references)
    if (h->anchor_actor >= 0 && !h->dead && h->effect && !h->effect->recall) ++count;
  return count;
}

// ---- weapons ----

void ec_remove_weapon_effects(actor_record* actor) { ec_release_actor_weapon_effects(actor); }

namespace {
// The kind a running effect of the actor's can be asked about by, and the level of detail it
// was asked with; false for any other handle.
bool asked_actor_effect(const ec_effect_handle& h, const actor_record* actor, int& kind, int& level_of_detail) {
  if (!actor || h.anchor_actor != actor->actor_id || h.dead || !h.effect || h.effect->recall) return false;
  if (const auto* sword = dynamic_cast<const ec::SwordEffect*>(h.effect)) {
    kind = EC_SWORD_EFFECT + sword->sword_kind;
    level_of_detail = sword->desired_LOD;
  } else if (const auto* staff = dynamic_cast<const ec::StaffEffect*>(h.effect)) {
    kind = EC_STAFF_EFFECT + staff->type;
    level_of_detail = staff->desired_LOD;
  } else if (const auto* ongoing = dynamic_cast<const ec::OngoingEffect*>(h.effect)) {
    kind = EC_ONGOING_EFFECT + static_cast<int>(ongoing->type);
    level_of_detail = ongoing->desired_LOD;
  } else {
    return false;
  }
  return true;
}
}  // namespace

int ec_actor_effects_of_kind(const actor_record* actor, int kind) {
  int count = 0;
  for (const auto& h : references) {
    int asked = 0, level = 0;
    if (asked_actor_effect(*h, actor, asked, level) && asked == kind) ++count;
  }
  return count;
}

int ec_actor_effect_level_of_detail(const actor_record* actor, int kind) {
  for (auto it = references.rbegin(); it != references.rend(); ++it) {
    int asked = 0, level = 0;
    if (asked_actor_effect(**it, actor, asked, level) && asked == kind) return level;
  }
  return -1;
}


// ---- what the point effects were made with ----

namespace {

ec_point_effect_request point_request(int kind, int level_of_detail, float x, float y, float z, float hue,
                                      float saturation, float scale) {
  ec_point_effect_request r{};
  r.kind = kind;
  r.level_of_detail = level_of_detail;
  r.x = x;
  r.y = y;
  r.z = z;
  r.hue = hue;
  r.saturation = saturation;
  r.scale = scale;
  return r;
}

// What a live point effect was made with, from its kind's fields; false for any other handle.
bool describe_point_effect(const ec_effect_handle& h, ec_point_effect_request* out) {
  if (h.dead || !h.effect || h.effect->recall || h.anchor_actor >= 0) return false;
  const ec::Vec3& at = h.position;
  if (const auto* lamp = dynamic_cast<const ec::LampEffect*>(h.effect)) {
    *out = point_request(ec::EC_LAMP, lamp->desired_LOD, 0, 0, 0, lamp->hue, lamp->saturation, lamp->scale);
  } else if (const auto* fire = dynamic_cast<const ec::CampfireEffect*>(h.effect)) {
    *out = point_request(ec::EC_CAMPFIRE, fire->desired_LOD, 0, 0, 0, fire->hue, fire->saturation, fire->scale);
  } else if (const auto* teleporter = dynamic_cast<const ec::TeleporterEffect*>(h.effect)) {
    *out = point_request(ec::EC_TELEPORTER, teleporter->desired_LOD, 0, 0, 0, teleporter->hue, teleporter->saturation,
                         teleporter->scale);
  } else if (const auto* swarm = dynamic_cast<const ec::FireflyEffect*>(h.effect)) {
    *out = point_request(ec::EC_FIREFLY, 0, 0, 0, 0, swarm->hue, swarm->saturation, swarm->scale);
    out->density = swarm->density;
    out->bound_vertices = static_cast<int>(h.bounds.elements.size());
  } else if (const auto* fountain = dynamic_cast<const ec::FountainEffect*>(h.effect)) {
    *out = point_request(ec::EC_FOUNTAIN, fountain->desired_LOD, 0, 0, 0, fountain->hue, fountain->saturation,
                         fountain->scale);
    out->base = fountain->base_flag;
    // The creator's elevation, from the splash height the effect keeps.
    out->elevation = fountain->splash_height - 0.1f;
  } else if (const auto* smoke = dynamic_cast<const ec::SmokeEffect*>(h.effect)) {
    *out = point_request(ec::EC_SMOKE, smoke->desired_LOD, 0, 0, 0, smoke->hue, smoke->saturation, smoke->scale);
  } else if (const auto* candle = dynamic_cast<const ec::CandleEffect*>(h.effect)) {
    *out = point_request(ec::EC_CANDLE, candle->desired_LOD, 0, 0, 0, candle->hue, candle->saturation, candle->scale);
  } else if (const auto* summon = dynamic_cast<const ec::SummonEffect*>(h.effect)) {
    *out = point_request(ec::EC_SUMMON, summon->desired_LOD, 0, 0, 0, 0.0f, 0.0f, 1.0f);
    out->summon_type = summon->summon_type;
  } else if (const auto* flash = dynamic_cast<const ec::SelfMagicEffect*>(h.effect); flash && flash->type == 8) {
    // The teleport flash, the one self-magic kind made at a point of the particle sources.
    *out = point_request(ec::EC_SELFMAGIC, flash->desired_LOD, 0, 0, 0, 0.0f, 0.0f, 1.0f);
  } else {
    return false;
  }
  // The place as the handle holds it now.
  out->x = at.x;
  out->y = -at.z;
  out->z = at.y;
  return true;
}

ec_effect_handle* start_bag_effect(int level_of_detail, float x, float y, float z, bool vanish) {
  if (!ec_in_camera_range(EC_SPAN_BAG, x, y, z)) return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    return new ec::BagEffect(&ec_manager, &h.dead, &h.position, vanish, static_cast<uint16_t>(level_of_detail));
  });
}

}  // namespace

ec_effect_handle* ec_add_bag_appear_effect(int level_of_detail, float x, float y, float z) {
  return start_bag_effect(level_of_detail, x, y, z, false);
}

ec_effect_handle* ec_add_bag_vanish_effect(int level_of_detail, float x, float y, float z) {
  return start_bag_effect(level_of_detail, x, y, z, true);
}

int ec_bag_effect_count(bool vanish) {
  int count = 0;
  for (const auto& h : references) {
    if (h->dead || !h->effect || h->effect->recall) continue;
    const auto* bag = dynamic_cast<const ec::BagEffect*>(h->effect);
    if (bag && bag->vanish == vanish) ++count;
  }
  return count;
}

int ec_point_effect_count() {
  int count = 0;
  ec_point_effect_request r;
  for (const auto& h : references)
    if (describe_point_effect(*h, &r)) ++count;
  return count;
}

ec_point_effect_request ec_point_effect_at(int i) {
  ec_point_effect_request r{};
  for (const auto& h : references)
    if (describe_point_effect(*h, &r) && i-- == 0) return r;
  LOG_ERROR("ec_point_effect_at: there is no point effect %d", i);
  return ec_point_effect_request{};
}
