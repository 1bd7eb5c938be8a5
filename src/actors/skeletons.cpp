/*
 * Maps fixed body roles to bone ids in cal3d skeletons that name their bones differently, and
 * turns points of an actor's model into world positions. get_skeleton fills one table entry per
 * skeleton file, from a list of known files or by guessing, and returns its index.
 * bone_id_for_actor_role later goes from the actor's type to its definition and from there, by
 * that index, to the bone. The position helpers do not use the table: they work from the actor's
 * rotation, scale and place, and the ground height.
 */
#include "actors/skeletons.h"

#include <cal3d/cal3d.h>

#include <cmath>
#include <cstring>

#include "actors/actor_defs.h"
#include "actors/actors.h"
#include "config/string_utils.h"
#include "engine/logging.h"
#include "world/tile_map.h"

skeleton_roles skeleton_table[MAX_SKELETONS];
int skeleton_count = 0;

namespace {

// Bone names of a known skeleton by role; null leaves the role at -1. Role 13 is always
// role 0 again and is not listed.
struct known_skeleton {
  const char* suffix;
  const char* bones[BONE_ROLE_COUNT - 1];
};

// No suffix is the end of another, so at most one row applies to a file.
const known_skeleton known_skeletons[] = {
    {"bear.csf", {"head", "mouth", "neck1", "bodyF"}},
    {"bird.csf", {"head", "mouth", "body2", "body1"}},
    {"bird2.csf", {"head", "mouth", "body2", "body1"}},
    {"penguin.csf", {"head", "mouth", "body2", "body1"}},
    {"boar.csf", {"head", "mouth", "neck1", "bodyF"}},
    {"deer.csf", {"head", "mouth", "neck1", "bodyF"}},
    {"nenorocit.csf", {"head", "mouth", "neck1", "bodyF"}},
    {"canine.csf", {"head", "mouth", "neck", "bodyF"}},
    {"feline.csf", {"head", "mouth", "neck", "bodyF"}},
    {"castellan.csf",
     {"head", "head", "spine3", "spine1", nullptr, nullptr, nullptr, "weaponL", nullptr, nullptr, nullptr, "handL",
      "handR"}},
    {"dragon.csf", {"head", "jaw", "body3", "body1"}},
    {"horse.csf", {"head", "jaw", "neck1", "front_body"}},
    {"medium.csf",
     {"head", "head", "back3", "back1", "cape1", "cape2", "cape3", "weaponL", "weaponR", "staffR", "arrow", "handL",
      "handR"}},
    {"monster1.csf",
     {"head", "head", "spine3", "spine1", "cape1", "cape2", "cape3", "weaponL", "weaponR", nullptr, nullptr, "handL",
      "handR"}},
    {"rabbit.csf", {"head", "head", "root", "root"}},
    {"rat.csf", {"head", "mouth", "neck", "root"}},
    {"snake.csf", {"head", "jaw", "body4", "body1"}},
    {"spider.csf", {"jaw", "jaw", "bodyF", "root"}},
    {"wraith.csf",
     {"head", "head", "spine2", "spine1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "handL",
      "handR"}},
    {"target.csf", {"head", "head", "head", "head"}},
};

bool ends_with(const char* text, const char* suffix) {
  const size_t n = strlen(text), k = strlen(suffix);
  return n >= k && memcmp(text + n - k, suffix, k) == 0;
}

// The bone of that name without a log line when there is none.
int bone_by_name(CalCoreSkeleton* skeleton, const char* name) {
  if (!skeleton || !name) return -1;
  const std::vector<CalCoreBone*>& bones = skeleton->getVectorCoreBone();
  // Searching downwards makes the highest id win when two bones share a name. Null slots are
  // passed over.
  for (int i = static_cast<int>(bones.size()) - 1; i >= 0; --i)
    if (bones[static_cast<size_t>(i)] && bones[static_cast<size_t>(i)]->getName() == name) return i;
  return -1;
}

constexpr double DEG_TO_RAD = 3.14159265358979323846 / 180.0;

void multiply(const float a[9], const float b[9], float out[9]) {
  // The product is built aside because out may be an input: build_actor_orientation_matrix passes
  // one matrix as both a and out, and writing it directly would spoil factors still to be read.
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

int find_bone_by_name(CalCoreSkeleton* skeleton, const char* name) {
  const int id = bone_by_name(skeleton, name);
  if (id < 0) LOG_ERROR("no bone with name '%s' found in skeleton!\n", name ? name : "");
  return id;
}

int get_skeleton(CalCoreModel* core_model, const char* skeleton_name) {
  // Entries keep at most 127 characters of the name; a longer name is compared as kept.
  char name[sizeof(skeleton_table[0].skeleton_name)];
  strcpy_capped(name, skeleton_name ? skeleton_name : "", sizeof(name));
  for (int i = 0; i < skeleton_count; ++i)
    if (strcmp(skeleton_table[i].skeleton_name, name) == 0) return i;
  // Tested after the search, so names already in the table still resolve when it is full.
  if (skeleton_count >= MAX_SKELETONS) {
    LOG_ERROR("No room for the skeleton '%s': %d skeletons are known already", name, MAX_SKELETONS);
    return -1;
  }
  skeleton_roles& entry = skeleton_table[skeleton_count];
  strcpy_capped(entry.skeleton_name, name, sizeof(entry.skeleton_name));
  // The global table starts zeroed and 0 is a valid bone id, so unfilled roles need an explicit
  // -1.
  for (int32_t& id : entry.bone_ids) id = -1;
  CalCoreSkeleton* skeleton = core_model ? core_model->getCoreSkeleton() : nullptr;

  const known_skeleton* known = nullptr;
  for (const known_skeleton& k : known_skeletons)
    if (ends_with(name, k.suffix)) known = &k;
  if (known) {
    // The bone lists have no entry for the head copy, so this bound keeps the index inside them.
    for (int role = 0; role < BONE_ROLE_HEAD_COPY; ++role)
      if (known->bones[role]) entry.bone_ids[role] = find_bone_by_name(skeleton, known->bones[role]);
  } else {
    LOG_ERROR("The skeleton '%s' is unknown, trying to guess main parts\n", name);
    entry.bone_ids[BONE_ROLE_HEAD] = find_bone_by_name(skeleton, "head");
    const int mouth = bone_by_name(skeleton, "mouth");
    entry.bone_ids[BONE_ROLE_MOUTH] = mouth >= 0 ? mouth : find_bone_by_name(skeleton, "jaw");
    // A skeleton whose only matching bone is "jaw" gets that bone as head, mouth, upper body and
    // head copy; the other roles stay at -1.
    if (entry.bone_ids[BONE_ROLE_HEAD] < 0) entry.bone_ids[BONE_ROLE_HEAD] = entry.bone_ids[BONE_ROLE_MOUTH];
    entry.bone_ids[BONE_ROLE_UPPER_BODY] = entry.bone_ids[BONE_ROLE_MOUTH];
  }
  // Copied last, because the guess above may have replaced the head by the mouth.
  entry.bone_ids[BONE_ROLE_HEAD_COPY] = entry.bone_ids[BONE_ROLE_HEAD];
  // The entry counts even when bones were not found, so asking again for the same name returns it
  // without logging the errors again.
  return skeleton_count++;
}

int bone_id_for_actor_role(const actor_record* actor, int role) {
  if (!actor || role < 0 || role >= BONE_ROLE_COUNT) return -1;
  const actor_definition* definition = actor_def_for_type(actor->actor_type);
  if (!definition || !definition->core_model) return -1;
  const int index = definition->skeleton_type;
  // An index of -1, which get_skeleton gives for a full table, must stop here and not reach the
  // array.
  if (index < 0 || index >= skeleton_count) return -1;
  return skeleton_table[index].bone_ids[role];
}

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
  // The product is rz * rx * ry and rotate puts the vector on the right, so a point is turned
  // about y first, then x, then z. With all angles 0 the z turn is 180 degrees: (1, 2, 3) becomes
  // (-1, -2, 3).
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
  // With s 0.5, an actor x of 10 and a rotated r[0] of 2, this gives 10 + 1 + 0.25 = 11.25.
  world[0] = static_cast<float>(actor->x + static_cast<double>(r[0]) * s + 0.25);
  world[1] = static_cast<float>(actor->y + static_cast<double>(r[1]) * s + 0.25);
  world[2] = r[2] * s + terrain_height_at(static_cast<float>(actor->tile_x), static_cast<float>(actor->tile_y));
  // Id 0 counts as a link; negative ids mean none. The offset turns with the model but is not
  // multiplied by s.
  if (actor->attached_actor_id >= 0) {
    float offset[3];
    rotate(matrix, actor->attachment_offset, offset);
    for (int i = 0; i < 3; ++i) world[i] += offset[i];
  }
}
