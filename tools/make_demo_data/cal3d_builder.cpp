/*
 * Builds cal3d models from code and writes them to files: meshes made of simple textured solids,
 * skeletons, sampled animations and materials. The solids append vertices and faces to one
 * mesh_builder, whose build copies them into a cal3d submesh for save_mesh. Vectors and rotations
 * stay in the usual mathematical sense throughout, and to_cal converts them only where they are
 * handed to cal3d. A bone's index in the bone list is its id in meshes, skeletons and animations,
 * so all three must be made from the same list in the same order. Failed saves end in an
 * exception.
 */
#include "cal3d_builder.h"

#include "actors/cal3d_io_wrapper.h"

#include <cmath>
#include <stdexcept>

#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

namespace demo::cal3d {

namespace {

constexpr float PI = 3.14159265358979f;

// cal3d turns a vector v by a quaternion q as conj(q) v q, the inverse of the usual sense,
// so its quaternion of a rotation is the conjugate of the usual one.
CalQuaternion to_cal(rotation r) { return CalQuaternion(-r.x, -r.y, -r.z, r.w); }

CalVector to_cal(vec3 v) { return CalVector(v.x, v.y, v.z); }

// Turns a failed save into an exception that carries cal3d's last error text.
void check_saved(bool saved, const std::string& path) {
  if (!saved) throw std::runtime_error("cal3d could not write " + path + ": " + CalError::getLastErrorDescription());
}

}  // namespace

vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back unchanged, which avoids a division by zero; callers that need a
// direction must not pass one.
vec3 normalized(vec3 a) {
  const float length = std::sqrt(dot(a, a));
  return length > 0.0f ? a * (1.0f / length) : a;
}

// The axis may have any length but zero. Dividing by 360 instead of 180 gives the half angle a
// quaternion needs: 90 degrees becomes PI / 4, so w is about 0.707.
rotation axis_angle(vec3 axis, float degrees) {
  const vec3 n = normalized(axis);
  const float half = degrees * PI / 360.0f;
  const float s = std::sin(half);
  return {std::cos(half), n.x * s, n.y * s, n.z * s};
}
rotation rot_x(float degrees) { return axis_angle({1, 0, 0}, degrees); }
rotation rot_y(float degrees) { return axis_angle({0, 1, 0}, degrees); }
rotation rot_z(float degrees) { return axis_angle({0, 0, 1}, degrees); }

// The product turns by b first and then by a: rotate(a * b, v) equals rotate(a, rotate(b, v)).
rotation operator*(rotation a, rotation b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// The conjugate is the inverse only for a unit quaternion, which is what axis_angle gives for a
// non-zero axis.
rotation inverse(rotation r) { return {r.w, -r.x, -r.y, -r.z}; }

// Computes q v q^-1 with two cross products instead of two quaternion products. It needs a unit
// rotation; rot_z(90) takes x to y.
vec3 rotate(rotation r, vec3 v) {
  const vec3 q{r.x, r.y, r.z};
  const vec3 t = cross(q, v) * 2.0f;
  return v + t * r.w + cross(q, t);
}

// Turns the x axis with cal3d and with rotate and compares the results. A quarter turn tells the
// two senses apart, since the wrong one would give -y instead of y.
void check_rotation_convention() {
  CalVector v(1.0f, 0.0f, 0.0f);
  v *= to_cal(rot_z(90.0f));
  const vec3 mine = rotate(rot_z(90.0f), {1, 0, 0});
  if (std::fabs(v.x - mine.x) > 1e-5f || std::fabs(v.y - mine.y) > 1e-5f || std::fabs(v.z - mine.z) > 1e-5f)
    throw std::runtime_error("cal3d turns vectors the other way round than the models assume");
}

// --- Meshes ---

mesh_builder::mesh_builder(int texture_width, int texture_height) : width_(texture_width), height_(texture_height) {}

// Returns the new vertex's index, which triangle expects. s and t run from 0 to 1 across the
// rectangle, whose x1 and y1 are exclusive: for x0 = 0 and x1 = 64, x goes from 0.5 to 63.5.
int mesh_builder::add(vec3 position, vec3 normal, float s, float t, texture_rect rect, int bone) {
  // Half a texel inside the rectangle, so that filtering never reaches the neighbour.
  const float x = rect.x0 + 0.5f + s * static_cast<float>(rect.x1 - rect.x0 - 1);
  const float y = rect.y0 + 0.5f + t * static_cast<float>(rect.y1 - rect.y0 - 1);
  // The client reads meshes with the V coordinate inverted; the texture's rows run top first.
  vertices_.push_back({position, normalized(normal), x / static_cast<float>(width_),
                       1.0f - y / static_cast<float>(height_), bone});
  return static_cast<int>(vertices_.size()) - 1;
}

// Keeps the triangle counter-clockwise seen from where its vertex normals point; drops
// triangles without area (the poles of solids of revolution).
void mesh_builder::triangle(int a, int b, int c) {
  const vec3 pa = vertices_[a].position, pb = vertices_[b].position, pc = vertices_[c].position;
  const vec3 n = cross(pb - pa, pc - pa);
  // n is twice the triangle's area long, so this compares a squared length and needs no root.
  if (dot(n, n) < 1e-14f) return;
  const vec3 outward = vertices_[a].normal + vertices_[b].normal + vertices_[c].normal;
  // Swapping two corners reverses the winding. The solids can therefore pass corners in either
  // order, as long as their normals point outwards.
  if (dot(n, outward) < 0.0f) std::swap(b, c);
  faces_.push_back({a, b, c});
}

// Rings run from the +z pole to the -z pole. s = 0 lies at +y and s = 0.5 at -y, so the middle of
// the texture rectangle faces -y and the seam is at the back. No radius may be zero, because the
// normals divide by them.
void mesh_builder::ellipsoid(vec3 centre, vec3 radii, int bone, texture_rect rect, int segments, int rings) {
  const int first = static_cast<int>(vertices_.size());
  for (int ring = 0; ring <= rings; ++ring) {
    const float t = static_cast<float>(ring) / rings;
    const float theta = t * PI;
    // The last vertex of a ring repeats the first one's position but has s = 1 instead of 0;
    // sharing one vertex would squeeze the whole texture backwards into the last segment.
    for (int seg = 0; seg <= segments; ++seg) {
      const float s = static_cast<float>(seg) / segments;
      const float phi = s * 2.0f * PI;
      const vec3 d{std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta)};
      const vec3 p{centre.x + d.x * radii.x, centre.y + d.y * radii.y, centre.z + d.z * radii.z};
      // Dividing by the radii keeps the normal at right angles to a stretched surface; add brings
      // it to unit length.
      const vec3 n{d.x / radii.x, d.y / radii.y, d.z / radii.z};
      add(p, n, s, t, rect, bone);
    }
  }
  for (int ring = 0; ring < rings; ++ring)
    for (int seg = 0; seg < segments; ++seg) {
      // A ring holds segments + 1 vertices. With 8 segments, ring 1 and seg 2 give a = first + 11,
      // and b = first + 20 directly below it.
      const int a = first + ring * (segments + 1) + seg;
      const int b = a + segments + 1;
      triangle(a, b, b + 1);
      triangle(a, b + 1, a + 1);
    }
}

// A rounded limb from a to b with a radius for each end, made by turning a profile about the axis.
// a and b must differ, or the axis has no direction.
void mesh_builder::capsule(vec3 a, vec3 b, float ra, float rb, int bone, texture_rect rect, int segments, int rings) {
  const vec3 axis = normalized(b - a);
  const float length = std::sqrt(dot(b - a, b - a));
  // The part of -y at right angles to the axis, so the texture's middle faces -y as on the
  // ellipsoid. An axis along y leaves nothing of it, and +z takes its place.
  vec3 front = vec3{0, -1, 0} - axis * dot(vec3{0, -1, 0}, axis);
  if (dot(front, front) < 1e-6f) front = vec3{0, 0, 1} - axis * dot(vec3{0, 0, 1}, axis);
  front = normalized(front);
  const vec3 side = cross(axis, front);
  // The profile: a quarter circle at a, then one at b; height along the axis, radius, and
  // the normal's share along the axis and outwards.
  struct sample {
    float h, r, nh, nr;
  };
  std::vector<sample> profile;
  // At least two steps for each cap. With rings = 8, half is 4, giving 10 samples and 9 rows; the
  // row between the two caps is the straight side.
  const int half = rings / 2 > 1 ? rings / 2 : 2;
  for (int i = 0; i <= half; ++i) {
    const float alpha = -PI / 2 + (PI / 2) * i / half;
    profile.push_back({ra * std::sin(alpha), ra * std::cos(alpha), std::sin(alpha), std::cos(alpha)});
  }
  for (int i = 0; i <= half; ++i) {
    const float alpha = (PI / 2) * i / half;
    profile.push_back({length + rb * std::sin(alpha), rb * std::cos(alpha), std::sin(alpha), std::cos(alpha)});
  }
  // Distance along the profile, so that t advances evenly over caps and side whatever their
  // lengths.
  std::vector<float> arc(profile.size(), 0.0f);
  for (size_t i = 1; i < profile.size(); ++i)
    arc[i] = arc[i - 1] + std::hypot(profile[i].h - profile[i - 1].h, profile[i].r - profile[i - 1].r);
  const int first = static_cast<int>(vertices_.size());
  for (size_t i = 0; i < profile.size(); ++i) {
    const float t = arc[i] / arc.back();
    for (int seg = 0; seg <= segments; ++seg) {
      const float s = static_cast<float>(seg) / segments;
      const float phi = s * 2.0f * PI;
      const vec3 radial = side * std::sin(phi) - front * std::cos(phi);
      const vec3 p = a + axis * profile[i].h + radial * profile[i].r;
      const vec3 n = axis * profile[i].nh + radial * profile[i].nr;
      add(p, n, s, t, rect, bone);
    }
  }
  const int rows = static_cast<int>(profile.size()) - 1;
  for (int row = 0; row < rows; ++row)
    for (int seg = 0; seg < segments; ++seg) {
      const int p = first + row * (segments + 1) + seg;
      const int q = p + segments + 1;
      triangle(p, q, q + 1);
      triangle(p, q + 1, p + 1);
    }
}

// Each face gets four vertices of its own, because neighbouring faces need different normals at a
// shared corner. Each face also shows the whole texture rectangle.
void mesh_builder::box(vec3 low, vec3 high, int bone, texture_rect rect) {
  const vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const vec3& n : normals) {
    // The face's two in-plane directions.
    const vec3 u = std::fabs(n.z) > 0.5f ? vec3{1, 0, 0} : vec3{0, 0, 1};
    const vec3 v = cross(n, u);
    int corner[4];
    for (int k = 0; k < 4; ++k) {
      const float su = (k == 1 || k == 2) ? 1.0f : -1.0f;
      const float sv = (k >= 2) ? 1.0f : -1.0f;
      const vec3 local = n + u * su + v * sv;  // a corner of the cube [-1, 1]^3 on this face
      // Only the signs of local matter. For the +x face, k = 0 gives local (1, 1, -1), hence the
      // point (high.x, high.y, low.z).
      const vec3 p{local.x > 0 ? high.x : low.x, local.y > 0 ? high.y : low.y, local.z > 0 ? high.z : low.z};
      corner[k] = add(p, n, (su + 1) * 0.5f, (1 - sv) * 0.5f, rect, bone);
    }
    triangle(corner[0], corner[1], corner[2]);
    triangle(corner[0], corner[2], corner[3]);
  }
}

// The caller owns the returned submesh; save_mesh passes it on to its core mesh.
CalCoreSubmesh* mesh_builder::build() const {
  auto* submesh = new CalCoreSubmesh();
  submesh->setCoreMaterialThreadId(0);
  submesh->setLodCount(0);
  // One set of texture coordinates and no springs. The space must be reserved before the vertices
  // and faces are set by index.
  if (!submesh->reserve(vertex_count(), 1, triangle_count(), 0)) {
    delete submesh;
    throw std::runtime_error("cal3d could not reserve a submesh");
  }
  for (int i = 0; i < vertex_count(); ++i) {
    const vertex& v = vertices_[static_cast<size_t>(i)];
    CalCoreSubmesh::Vertex out;
    out.position = to_cal(v.position);
    out.normal = to_cal(v.normal);
    // A single influence of full weight: the vertex follows its one bone rigidly.
    out.vectorInfluence.push_back({v.bone, 1.0f});
    out.collapseId = -1;
    out.faceCollapseCount = 0;
    submesh->setVertex(i, out);
    submesh->setTextureCoordinate(i, 0, {v.u, v.v});
  }
  for (int i = 0; i < triangle_count(); ++i) {
    CalCoreSubmesh::Face face;
    for (int k = 0; k < 3; ++k) face.vertexId[k] = faces_[static_cast<size_t>(i)][static_cast<size_t>(k)];
    submesh->setFace(i, face);
  }
  return submesh;
}

// --- Files ---

void save_skeleton(const std::string& path, const std::vector<bone>& bones) {
  CalCoreSkeletonPtr skeleton(new CalCoreSkeleton());
  for (size_t i = 0; i < bones.size(); ++i) {
    const bone& b = bones[i];
    auto* core = new CalCoreBone(b.name);
    // Joints are given in model space, while cal3d wants the offset from the parent: a joint at z
    // 1.4 under a parent at 1.0 gives 0.4.
    const vec3 relative = b.parent < 0 ? b.joint : b.joint - bones[static_cast<size_t>(b.parent)].joint;
    core->setParentId(b.parent);
    core->setTranslation(to_cal(relative));
    // Bone space undoes the rest pose: v' = rest^-1 (v - joint). Parents keep rest rotations
    // of identity, so the bone's own rest is its absolute one.
    core->setRotation(to_cal(b.rest));
    // The formula above multiplied out: rest^-1 v is the rotation set below, and rest^-1 (-joint)
    // is this translation.
    core->setTranslationBoneSpace(to_cal(rotate(inverse(b.rest), b.joint * -1.0f)));
    core->setRotationBoneSpace(to_cal(inverse(b.rest)));
    core->setCoreSkeleton(skeleton.get());
    const int id = skeleton->addCoreBone(core);
    skeleton->mapCoreBoneName(id, b.name);
  }
  // A second pass, so that a parent already exists in the skeleton even if it comes after its
  // child in the list.
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].parent >= 0) skeleton->getCoreBone(bones[i].parent)->addChildId(static_cast<int>(i));
  // Works down from the root bones through the child lists, so it must come after both loops.
  skeleton->calculateState();
  check_saved(CalSaver::saveCoreSkeleton(path, skeleton.get()), path);
}

void save_mesh(const std::string& path, const std::vector<const mesh_builder*>& submeshes) {
  CalCoreMeshPtr mesh(new CalCoreMesh());
  for (const mesh_builder* m : submeshes) mesh->addCoreSubmesh(m->build());
  check_saved(CalSaver::saveCoreMesh(path, mesh.get()), path);
}

// Samples the pose function at frames + 1 evenly spaced times, both ends included: a duration of 2
// with 4 frames gives keys at 0, 0.5, 1, 1.5 and 2. frames must be at least 1, as the times divide
// by it.
void save_animation(const std::string& path, const std::vector<bone>& bones, float duration, int frames,
                    const pose_function& poses) {
  CalCoreAnimationPtr animation(new CalCoreAnimation());
  animation->setDuration(duration);
  // Poses come one per moment but tracks one per bone, so all poses are sampled before the first
  // track is built.
  std::vector<pose> sampled(static_cast<size_t>(frames) + 1);
  for (int f = 0; f <= frames; ++f) {
    pose& p = sampled[static_cast<size_t>(f)];
    p.turns.assign(bones.size(), rotation{});
    poses(duration * static_cast<float>(f) / frames, p);
  }
  for (size_t i = 0; i < bones.size(); ++i) {
    auto* track = new CalCoreTrack();
    track->create();
    track->setCoreBoneId(static_cast<int>(i));
    const bone& b = bones[i];
    const vec3 rest = b.parent < 0 ? b.joint : b.joint - bones[static_cast<size_t>(b.parent)].joint;
    for (int f = 0; f <= frames; ++f) {
      const pose& p = sampled[static_cast<size_t>(f)];
      auto* key = new CalCoreKeyframe();
      key->create();
      key->setTime(duration * static_cast<float>(f) / frames);
      // Only bones without a parent take the root offset; the others keep their fixed distance
      // from the parent.
      key->setTranslation(to_cal(b.parent < 0 ? rest + p.root_offset : rest));
      // The rest rotation applies first and the pose's turn after it, so turns are about the
      // parent's axes, not the bone's rested ones.
      key->setRotation(to_cal(p.turns[i] * b.rest));
      track->addCoreKeyframe(key);
    }
    animation->addCoreTrack(track);
  }
  // The result is kept until the tracks are freed, because check_saved may throw and would skip
  // the freeing.
  const bool saved = CalSaver::saveCoreAnimation(path, animation.get());
  free_core_animation_tracks(animation.get());
  check_saved(saved, path);
}

// The ambient colour is half the diffuse one, rounded down: 201 becomes 100. Only the texture's
// name is stored, with no loaded image behind it.
void save_material(const std::string& path, const std::string& texture, std::array<unsigned char, 3> colour) {
  CalCoreMaterialPtr material(new CalCoreMaterial());
  const CalCoreMaterial::Color diffuse{colour[0], colour[1], colour[2], 255};
  const CalCoreMaterial::Color ambient{static_cast<unsigned char>(colour[0] / 2), static_cast<unsigned char>(colour[1] / 2),
                                       static_cast<unsigned char>(colour[2] / 2), 255};
  material->setDiffuseColor(diffuse);
  material->setAmbientColor(ambient);
  material->setSpecularColor({40, 40, 40, 255});
  material->setShininess(8.0f);
  // Makes room for the one map; setMap fills an existing slot and does not add one.
  material->reserve(1);
  material->setMap(0, {texture, nullptr});
  check_saved(CalSaver::saveCoreMaterial(path, material.get()), path);
}

}  // namespace demo::cal3d
