// What every creation call shares: the camera range test, the engine-space forms of the points
// it is given, the check of its size-like arguments. The calls themselves live with their
// effect kinds. Main thread only; actor records are read under the caller's registry lock.
#include <cmath>
#include <cstdint>

#include "actors/actors.h"
#include "actors/skeletons.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_interface.h"
#include "render/camera.h"
#include "world/tile_map.h"

namespace {
// Every span reaches this far beyond its seconds, in world units.
constexpr double RANGE_BASE = 16.0;
constexpr double USEC_PER_SECOND = 1000000.0;
// From a tile's corner to its centre, world units.
constexpr double HALF_TILE = 0.25;
}  // namespace

bool ec_in_camera_range(uint64_t span, float x, float y, float z) {
  // The camera centre is the negated camera translation.
  const ec::Vec3 centre = ec_point_e(-camera_x, -camera_y, -camera_z);
  // The guarded difference makes a non-finite point (0, 0, 0), and so in range.
  const ec::Vec3 d = ec_point_e(x, y, z) - centre;
  const float distance_squared = d.x * d.x + d.y * d.y + d.z * d.z;
  const double range = static_cast<double>(static_cast<float>(span)) / USEC_PER_SECOND + RANGE_BASE;
  return range * range > static_cast<double>(distance_squared);
}

ec::Vec3 ec_point_e(float x, float y, float z) { return ec::Vec3(x, z, -y); }

ec::Vec3 ec_point_e_plus(float x, float y, float z) {
  return ec::Vec3(static_cast<float>(x + HALF_TILE), z, static_cast<float>(-(y + HALF_TILE)));
}

ec::Vec3 ec_point_ground(const actor_record* actor) {
  return ec::Vec3(static_cast<float>(actor->x + HALF_TILE),
                  terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y)),
                  static_cast<float>(-(actor->y + HALF_TILE)));
}

void ec_actor_test_point(const actor_record* actor, float& x, float& y, float& z) {
  x = static_cast<float>(actor->x);
  y = static_cast<float>(actor->y);
  z = terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y));
}

bool ec_size_argument_ok(const char* call, const char* name, float value) {
  if (std::isfinite(value) && value >= 0.0f) return true;
  LOG_ERROR("%s: the %s %g is not a size; no effect is made", call, name, static_cast<double>(value));
  return false;
}

bool ec_divisor_argument_ok(const char* call, const char* name, float value) {
  if (std::isfinite(value) && value > 0.0f) return true;
  LOG_ERROR("%s: the %s %g is not above 0; no effect is made", call, name, static_cast<double>(value));
  return false;
}

bool ec_level_argument_ok(const char* call, int level_of_detail) {
  if (level_of_detail >= 1 && level_of_detail <= UINT16_MAX) return true;
  LOG_ERROR("%s: the level of detail %d is not from 1 to %d; no effect is made", call, level_of_detail, UINT16_MAX);
  return false;
}

bool ec_actor_in_camera_range(const actor_record* actor, uint64_t span) {
  if (!actor) return false;
  float x, y, z;
  ec_actor_test_point(actor, x, y, z);
  return ec_in_camera_range(span, x, y, z);
}

ec_effect_handle* ec_new_bone_anchored_handle(const actor_record* actor, int role) {
  ec_effect_handle* h = ec_new_effect_handle();
  h->anchor_actor = actor->actor_id;
  h->anchor_bone = bone_id_for_actor_role(actor, role);
  ec_bone_position(h->position, actor, h->anchor_bone, ec::Vec3());
  return h;
}
