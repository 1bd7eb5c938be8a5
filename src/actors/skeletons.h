// Bone positions of actors in the world: the rotation an actor's model is drawn with, and the
// step from a point of the model to the world. The bone-role tables of the known skeletons
// join them here. Main thread; the caller holds the actor registry lock.
#pragma once

struct actor_record;

// The 3x3 rotation (row-major) the model is drawn with: 180 - rot_z degrees about z, then
// rot_x about x, then rot_y about y.
void build_actor_orientation_matrix(const actor_record* actor, float matrix[9]);
// A point of the actor's model (model units) in the world: rotated by the matrix (built when
// null), scaled by the actor's and its type's drawing scale, placed at the centre of the
// actor's cell, with z over the ground height of the cell the actor stands on; a linked
// actor adds its rotated attachment offset.
void actor_model_point_to_world(const actor_record* actor, const float point[3], const float* matrix,
                                float world[3]);
