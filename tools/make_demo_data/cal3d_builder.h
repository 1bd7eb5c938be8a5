// Building actor models in code through cal3d's own core classes, and writing them with
// cal3d's own saver: a skeleton from joint positions, meshes from simple solids (ellipsoids,
// tapered capsules, boxes) each bound to one bone and textured from one rectangle of a skin
// texture, and animations sampled from a pose function.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class CalCoreSkeleton;
class CalCoreSubmesh;

namespace demo::cal3d {

struct vec3 {
  float x, y, z;
};
vec3 operator+(vec3 a, vec3 b);
vec3 operator-(vec3 a, vec3 b);
vec3 operator*(vec3 a, float s);
float dot(vec3 a, vec3 b);
vec3 cross(vec3 a, vec3 b);
vec3 normalized(vec3 a);

// A rotation in the usual (right-handed, counter-clockwise) sense.
struct rotation {
  float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};
rotation axis_angle(vec3 axis, float degrees);
rotation rot_x(float degrees);
rotation rot_y(float degrees);
rotation rot_z(float degrees);
// First b, then a.
rotation operator*(rotation a, rotation b);
vec3 rotate(rotation r, vec3 v);

// The inverse rotation.
rotation inverse(rotation r);

// One bone: its name, parent (-1 for a root), the joint it turns about, in model space of the
// rest pose, and its rest rotation against its parent. Only leaf bones turn at rest (the
// weapon bones, whose local y runs along the blade or staff, as effects read it); the poses'
// turns come on top of it.
struct bone {
  std::string name;
  int parent;
  vec3 joint;
  rotation rest{};
};

// A rectangle of the skin texture in pixels, top-left origin.
struct texture_rect {
  int x0, y0, x1, y1;
};

// Triangles bound to bones, with texture coordinates into one texture of the given size.
class mesh_builder {
 public:
  mesh_builder(int texture_width, int texture_height);
  // An ellipsoid; s runs once around z (0.5 faces -y), t from top (0) to bottom (1).
  void ellipsoid(vec3 centre, vec3 radii, int bone, texture_rect rect, int segments = 12, int rings = 8);
  // A solid of revolution about the segment a-b: a half sphere of radius ra at a, a taper to
  // radius rb, a half sphere at b. s runs around, t from a (0) to b (1).
  void capsule(vec3 a, vec3 b, float ra, float rb, int bone, texture_rect rect, int segments = 10, int rings = 8);
  // An axis-aligned box with flat faces, all mapped onto the rectangle.
  void box(vec3 low, vec3 high, int bone, texture_rect rect);
  // The triangles gathered so far as one cal3d submesh (material thread 0). Triangles are
  // counter-clockwise seen from outside, as cal3d's loader expects.
  CalCoreSubmesh* build() const;
  int vertex_count() const { return static_cast<int>(vertices_.size()); }
  int triangle_count() const { return static_cast<int>(faces_.size()); }

 private:
  struct vertex {
    vec3 position;
    vec3 normal;
    float u, v;
    int bone;
  };
  int add(vec3 position, vec3 normal, float s, float t, texture_rect rect, int bone);
  void triangle(int a, int b, int c);
  std::vector<vertex> vertices_;
  std::vector<std::array<int, 3>> faces_;
  int width_, height_;
};

// A pose at one time: each bone's rotation relative to its parent, and the offset of every
// root joint from its rest place.
struct pose {
  std::vector<rotation> turns;  // one per bone, identity by default
  vec3 root_offset{0.0f, 0.0f, 0.0f};
};
using pose_function = std::function<void(float seconds, pose& out)>;

// Writes the skeleton (".csf"), throwing on failure.
void save_skeleton(const std::string& path, const std::vector<bone>& bones);
// Writes one mesh of the given submeshes (".cmf").
void save_mesh(const std::string& path, const std::vector<const mesh_builder*>& submeshes);
// Samples the pose function at frames + 1 evenly spaced times from 0 to duration and writes
// the animation (".caf"), one track per bone.
void save_animation(const std::string& path, const std::vector<bone>& bones, float duration, int frames,
                    const pose_function& poses);
// A material naming the skin texture (".crf").
void save_material(const std::string& path, const std::string& texture, std::array<unsigned char, 3> colour);

// Checks that this library's rotations mean what the model code assumes; throws otherwise.
void check_rotation_convention();

}  // namespace demo::cal3d
