// Bone roles and bone positions of actors: for every cal3d skeleton file in use a table that
// maps fixed roles (head, mouth, hands, weapon, arrow tip...) to that skeleton's bone ids,
// since creatures name their bones differently; the rotation an actor's model is drawn with;
// and the step from a point of the model to the world.
// The table fills while the actor definitions load at start-up (main thread) and is only
// read afterwards. The position helpers: main thread, the caller holds the registry lock.
#pragma once

#include <cstdint>

class CalCoreModel;
class CalCoreSkeleton;
struct actor_record;

constexpr int MAX_SKELETONS = 20;

// What each role names, as the known skeletons fill it.
enum bone_role : int {
  BONE_ROLE_HEAD = 0,
  BONE_ROLE_MOUTH = 1,
  BONE_ROLE_UPPER_BODY = 2,  // where missiles hit and aim
  BONE_ROLE_LOWER_BODY = 3,
  BONE_ROLE_CAPE1 = 4,
  BONE_ROLE_CAPE2 = 5,
  BONE_ROLE_CAPE3 = 6,
  BONE_ROLE_WEAPON_LEFT = 7,
  BONE_ROLE_WEAPON_RIGHT = 8,
  BONE_ROLE_STAFF_RIGHT = 9,
  BONE_ROLE_ARROW = 10,  // missile launch point
  BONE_ROLE_HAND_LEFT = 11,
  BONE_ROLE_HAND_RIGHT = 12,
  BONE_ROLE_HEAD_COPY = 13,  // always role 0 again
  BONE_ROLE_COUNT = 14,
};

struct skeleton_roles {
  char skeleton_name[128];
  int32_t bone_ids[BONE_ROLE_COUNT];  // -1 none
};
// Filled in order of first use, never emptied.
extern skeleton_roles skeleton_table[MAX_SKELETONS];
extern int skeleton_count;

// The bone of exactly that name (case matters); among equal names the highest id. -1, logged,
// when there is none (or no skeleton).
int find_bone_by_name(CalCoreSkeleton* skeleton, const char* name);
// The index of the role table of the skeleton file (the core model holds that skeleton),
// made on first use from the file name's end; -1, logged, once the table is full.
int get_skeleton(CalCoreModel* core_model, const char* skeleton_name);
// The bone id of the role for the actor's skeleton; -1 for a null actor, a type without
// definition or skeleton, a role outside 0..13 or an unfilled role.
int bone_id_for_actor_role(const actor_record* actor, int role);

// The 3x3 rotation (row-major) the model is drawn with: 180 - rot_z degrees about z, then
// rot_x about x, then rot_y about y.
void build_actor_orientation_matrix(const actor_record* actor, float matrix[9]);
// A point of the actor's model (model units) in the world: rotated by the matrix (built when
// null), scaled by the actor's and its type's drawing scale, placed at the centre of the
// actor's cell, with z over the ground height of the cell the actor stands on; a linked
// actor adds its rotated attachment offset.
void actor_model_point_to_world(const actor_record* actor, const float point[3], const float* matrix,
                                float world[3]);
