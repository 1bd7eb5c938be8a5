#include "actors/skeletons.h"

#include <cmath>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "world/tile_map.h"

namespace {

constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;

void multiply(const float a[9], const float b[9], float out[9]) {
  float r[9];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      r[row * 3 + col] = a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
  for (int i = 0; i < 9; ++i) out[i] = r[i];
}

void rotate(const float m[9], const float v[3], float out[3]) {
  for (int row = 0; row < 3; ++row) out[row] = m[row * 3] * v[0] + m[row * 3 + 1] * v[1] + m[row * 3 + 2] * v[2];
}

}  // namespace

void build_actor_orientation_matrix(const actor_record* actor, float matrix[9]) {
  const double z = (180.0 - actor->rot_z) * DEG_TO_RAD;
  const double x = actor->rot_x * DEG_TO_RAD;
  const double y = actor->rot_y * DEG_TO_RAD;
  const float cz = static_cast<float>(cos(z)), sz = static_cast<float>(sin(z));
  const float cx = static_cast<float>(cos(x)), sx = static_cast<float>(sin(x));
  const float cy = static_cast<float>(cos(y)), sy = static_cast<float>(sin(y));
  const float rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
  const float rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
  const float ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
  multiply(rz, rx, matrix);
  multiply(matrix, ry, matrix);
}

void actor_model_point_to_world(const actor_record* actor, const float point[3], const float* matrix,
                                float world[3]) {
  float built[9];
  if (!matrix) {
    build_actor_orientation_matrix(actor, built);
    matrix = built;
  }
  // The model is drawn scaled by the actor's size and its type's drawing scale, so its
  // points are too. A type never defined has no drawing scale yet and counts as 1.
  float s = actor->scale;
  if (actor->actor_type >= 0 && actor->actor_type < MAX_ACTOR_DEFS && actors_defs[actor->actor_type].actor_scale != 0.0f)
    s *= actors_defs[actor->actor_type].actor_scale;
  float r[3];
  rotate(matrix, point, r);
  world[0] = static_cast<float>(actor->x + static_cast<double>(r[0]) * s + 0.25);
  world[1] = static_cast<float>(actor->y + static_cast<double>(r[1]) * s + 0.25);
  world[2] = r[2] * s + terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y));
  if (actor->attached_actor_id >= 0) {
    float offset[3];
    rotate(matrix, actor->attachment_offset, offset);
    for (int i = 0; i < 3; ++i) world[i] += offset[i];
  }
}
