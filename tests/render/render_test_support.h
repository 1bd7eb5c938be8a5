// Shared by the render tests: clip matrices made by hand (a box-shaped view and a camera
// looking at a point), the plain test of a box against planes, and a tree that is freed and
// a current cluster that is reset after every test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/frustum.h"
#include "render/lights.h"

namespace render_test {

// Column-major product a x b.
inline void multiply(float out[16], const float a[16], const float b[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = sum;
    }
}

// Maps the box [x0, x1] x [y0, y1] x [z0, z1] onto the clip cube, z0 to the near side: its
// six planes are the box's faces.
inline void box_view_clip(float out[16], float x0, float x1, float y0, float y1, float z0, float z1) {
  const float m[16] = {2 / (x1 - x0), 0, 0, 0, 0, 2 / (y1 - y0), 0, 0, 0, 0, 2 / (z1 - z0), 0,
                       -(x1 + x0) / (x1 - x0), -(y1 + y0) / (y1 - y0), -(z1 + z0) / (z1 - z0), 1};
  memcpy(out, m, sizeof(m));
}

// gluPerspective and gluLookAt, column-major.
inline void perspective_matrix(float out[16], float fovy_degrees, float aspect, float near, float far) {
  const float f = 1.0f / std::tan(fovy_degrees * 3.14159265f / 360.0f);
  const float m[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
                       0, 0, 2 * far * near / (near - far), 0};
  memcpy(out, m, sizeof(m));
}

inline void look_at(float out[16], const float eye[3], const float target[3], const float up[3]) {
  float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (float& v : f) v /= fl;
  float s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  const float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (float& v : s) v /= sl;
  const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  const float m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0,
                       -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]),
                       -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]),
                       f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2], 1};
  memcpy(out, m, sizeof(m));
}

// The clip matrix of a camera at eye looking at target, z up.
inline void camera_clip(float out[16], const float eye[3], const float target[3], float fovy = 45.0f,
                        float far = 100.0f) {
  float p[16], v[16];
  const float up[3] = {0, 0, 1};
  perspective_matrix(p, fovy, 4.0f / 3.0f, 0.1f, far);
  look_at(v, eye, target, up);
  multiply(out, p, v);
}

// The farthest corner's signed distance, found from the normal's signs alone.
inline float farthest_corner_distance(const frustum_plane& p, const float box[6]) {
  return p.a * (p.a >= 0 ? box[3] : box[0]) + p.b * (p.b >= 0 ? box[4] : box[1]) +
         p.c * (p.c >= 0 ? box[5] : box[2]) + p.d;
}

inline float nearest_corner_distance(const frustum_plane& p, const float box[6]) {
  return p.a * (p.a >= 0 ? box[0] : box[3]) + p.b * (p.b >= 0 ? box[1] : box[4]) +
         p.c * (p.c >= 0 ? box[2] : box[5]) + p.d;
}

inline bool outside_none(const frustum_plane* planes, int count, const float box[6]) {
  for (int i = 0; i < count; ++i)
    if (farthest_corner_distance(planes[i], box) < 0) return false;
  return true;
}

// What a list holds, as (type, id) pairs in order.
using listing = std::vector<std::pair<int, uint32_t>>;

inline listing range_listing(const bbox_view& view) {
  listing out;
  for (int t = 0; t < BBOX_ITEM_TYPE_COUNT; ++t)
    for (uint32_t i = view.start[t]; i < view.stop[t]; ++i) out.emplace_back(view.items[i].type, view.items[i].id);
  return out;
}

inline listing sorted(listing l) {
  std::sort(l.begin(), l.end());
  return l;
}

// A fresh tree as main_bbox_tree, current cluster 0 and the camera at the origin.
class TreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    main_bbox_tree = tree = alloc_empty_bbox_tree();
    current_cluster = 0;
    camera_x = camera_y = camera_z = 0;
  }
  void TearDown() override {
    free_bbox_tree(tree);
    main_bbox_tree = nullptr;
    current_cluster = 0;
    camera_x = camera_y = camera_z = 0;
    cleanup_lights();
  }
  // Builds the tree from items through the build-list adders, each in its own cluster; a
  // particle system's key is left to the adder (additive blending).
  void build(const std::vector<bbox_item>& items) {
    bbox_build_list* list = new_bbox_build_list(4);
    for (const bbox_item& item : items) {
      current_cluster = item.cluster;
      const int t = item.type;
      if (t <= BBOX_2D_OBJECT_OWN_ALPHA)
        add_2d_object_to_build_list(list, item.id, t, item.sort_key, item.box);
      else if (t <= BBOX_3D_OBJECT_LAST)
        add_3d_object_to_build_list(list, item.id, !((t - 2) & 8), !((t - 2) & 4), !((t - 2) & 2), !((t - 2) & 1),
                                    item.box, item.sort_key);
      else if (t == BBOX_PARTICLE_SYSTEM)
        add_particle_system_to_build_list(list, item.id, 0x0302, 1, item.box);
      else if (t == BBOX_LIGHT)
        add_light_to_build_list(list, item.id, item.box);
      else if (t == BBOX_GROUND_TILE)
        add_ground_tile_to_build_list(list, item.id, static_cast<int>(item.sort_key), item.box);
      else
        add_water_tile_to_build_list(list, item.id, static_cast<int>(item.sort_key), t == BBOX_REFLECTING_WATER_TILE,
                                     item.box);
    }
    current_cluster = 0;
    build_bbox_tree(tree, list);
    free_bbox_build_list(list);
  }
  // The same through the dynamic adders (types 0-19).
  void insert(const bbox_item& item) {
    current_cluster = item.cluster;
    const int t = item.type;
    if (t <= BBOX_2D_OBJECT_OWN_ALPHA)
      add_2d_object_to_bbox_tree(tree, item.id, t, item.sort_key, item.box);
    else if (t <= BBOX_3D_OBJECT_LAST)
      add_3d_object_to_bbox_tree(tree, item.id, !((t - 2) & 8), !((t - 2) & 4), !((t - 2) & 2), !((t - 2) & 1),
                                 item.box, item.sort_key);
    else if (t == BBOX_PARTICLE_SYSTEM)
      add_particle_system_to_bbox_tree(tree, item.id, 0x0302, 1, item.box);
    else
      add_light_to_bbox_tree(tree, item.id, item.box);
    current_cluster = 0;
  }
  // Culls view v with the given planes (mask of the first count).
  const bbox_view& cull(int v, const frustum_plane* planes, int count) {
    frustum_plane slots[BBOX_PLANE_SLOTS] = {};
    std::copy(planes, planes + count, slots);
    tree->current_view = v;
    set_view_frustum_planes(tree, slots, (1u << count) - 1);
    tree->views[v].marked = 1;
    cull_bbox_tree_view(tree);
    return tree->views[v];
  }

  bbox_tree* tree = nullptr;
};

inline bbox_item item_of(int type, uint32_t id, const std::array<float, 6>& box, uint16_t cluster = 0,
                         uint32_t key = 0) {
  bbox_item item{};
  std::copy(box.begin(), box.end(), item.box);
  item.type = static_cast<uint8_t>(type);
  item.id = id;
  item.cluster = cluster;
  item.sort_key = key;
  return item;
}

}  // namespace render_test
