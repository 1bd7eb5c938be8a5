#include "world/objects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "config/string_utils.h"
#include "core/cache.h"
#include "core/startup.h"
#include "engine/logging.h"
#include "render/bbox_tree.h"
#include "world/clusters.h"

// Per map: emptied by destroy_all_3d_objects and destroy_all_2d_objects.
object3d_instance* object3d_table[MAX_OBJECTS_3D] = {};
int next_object3d_id = 0;
object2d_instance* object2d_table[MAX_OBJECTS_2D] = {};

namespace {

constexpr float DEGREES_TO_RADIANS = 3.14159265358979323846f / 180.0f;
// The detail texture spans 12 units, on objects as on the ground.
constexpr float DETAIL_SCALE = 12.0f;

enum : uint8_t { KIND_BAG = 4, KIND_BRANCH = 8 };

// translate(x, y, z) * rotate(rz about z) * rotate(rx about x) * rotate(ry about y), written
// out: the product of the three rotations, column-major, with the translation in column 3.
void placement_matrix(float x, float y, float z, float rx, float ry, float rz, float out[16]) {
  const float cx = std::cos(rx * DEGREES_TO_RADIANS), sx = std::sin(rx * DEGREES_TO_RADIANS);
  const float cy = std::cos(ry * DEGREES_TO_RADIANS), sy = std::sin(ry * DEGREES_TO_RADIANS);
  const float cz = std::cos(rz * DEGREES_TO_RADIANS), sz = std::sin(rz * DEGREES_TO_RADIANS);
  // Rz * Rx, then times Ry.
  const float a[9] = {cz, sz, 0, -sz * cx, cz * cx, sx, sz * sx, -cz * sx, cx};  // columns of Rz * Rx
  const float r[9] = {a[0] * cy - a[6] * sy, a[1] * cy - a[7] * sy, a[2] * cy - a[8] * sy,
                      a[3],                  a[4],                  a[5],
                      a[0] * sy + a[6] * cy, a[1] * sy + a[7] * cy, a[2] * sy + a[8] * cy};
  const float m[16] = {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, x, y, z, 1};
  memcpy(out, m, sizeof(m));
}

// Cell of a world coordinate (two cells per unit); values that are no cell (NaN, huge,
// negative) give -1, which every cell query treats as outside the map.
int cell_of(float world) {
  const float cell = world * 2.0f;
  return cell >= 0.0f && cell < 1e9f ? static_cast<int>(cell) : -1;
}

const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void add_material_items(const object3d_instance& object, int dynamic) {
  const o3d_model* model = object.model;
  if (!model || !model->materials) return;
  for (int m = 0; m < model->material_count; ++m) {
    const o3d_material& material = model->materials[m];
    const float min[3] = {material.min_x, material.min_y, material.min_z};
    const float max[3] = {material.max_x, material.max_y, material.max_z};
    float box[6];
    transform_box(object.matrix, min, max, box);
    const uint32_t item_id = static_cast<uint32_t>(object.id) * 4096u + static_cast<uint32_t>(m);
    if (!dynamic && map_bbox_build_list)
      add_3d_object_to_build_list(map_bbox_build_list, item_id, object.blended, !model->has_normals,
                                  material.options != 0, object.self_lit, box, material.texture);
    else
      add_3d_object_to_bbox_tree(main_bbox_tree, item_id, object.blended, !model->has_normals, material.options != 0,
                                 object.self_lit, box, material.texture);
  }
}

}  // namespace

void transform_box(const float matrix[16], const float min[3], const float max[3], float out[6]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = 1e31f;
    out[i + 3] = -1e31f;
  }
  for (int corner = 0; corner < 8; ++corner) {
    const float p[3] = {corner & 1 ? max[0] : min[0], corner & 2 ? max[1] : min[1], corner & 4 ? max[2] : min[2]};
    for (int i = 0; i < 3; ++i) {
      const float v = matrix[i] * p[0] + matrix[4 + i] * p[1] + matrix[8 + i] * p[2] + matrix[12 + i];
      if (v < out[i]) out[i] = v;
      if (v > out[i + 3]) out[i + 3] = v;
    }
  }
}

o3d_model* load_o3d_cached(const char* file_name) {
  if (!o3d_cache || !file_name) return nullptr;
  return static_cast<o3d_model*>(cache_lookup_data(o3d_cache, file_name));
}

int add_3d_object_at_id(int id, const char* file_name, int self_lit, int blended, int dynamic, const float position[3],
                        const float rotation[3], const float colour[3]) {
  if (id < 0 || id >= MAX_OBJECTS_3D) {
    LOG_ERROR("Invalid object id %d", id);
    return -1;
  }
  if (object3d_table[id]) {
    LOG_ERROR("There's already an object with ID %d", id);
    return -1;
  }
  char name[128];
  copy_path_lowercase(name, file_name ? file_name : "", sizeof(name));

  auto* object = static_cast<object3d_instance*>(calloc(1, sizeof(object3d_instance)));
  strcpy_capped(object->file_name, name, sizeof(object->file_name));
  object->id = id;
  object->x = position[0];
  object->y = position[1];
  object->z = position[2];
  object->rot_x = rotation[0];
  object->rot_y = rotation[1];
  object->rot_z = rotation[2];
  object->r = colour[0];
  object->g = colour[1];
  object->b = colour[2];
  object->self_lit = static_cast<uint8_t>(self_lit);
  object->blended = static_cast<uint8_t>(blended);
  object->display = 1;
  object->model = load_o3d_cached(name);
  const char* base = base_name(name);
  if (strcasecmp(base, "bag1.o3d") == 0) object->kind_flags |= KIND_BAG;
  if (strcasecmp(base, "branch1.o3d") == 0) object->kind_flags |= KIND_BRANCH;
  const float theta = -object->rot_z * DEGREES_TO_RADIANS;
  const float s[4] = {std::cos(theta) / DETAIL_SCALE, std::sin(theta) / DETAIL_SCALE, 1 / DETAIL_SCALE,
                      object->x / DETAIL_SCALE};
  const float t[4] = {-std::sin(theta) / DETAIL_SCALE, std::cos(theta) / DETAIL_SCALE, 1 / DETAIL_SCALE,
                      object->y / DETAIL_SCALE};
  memcpy(object->detail_s, s, sizeof(s));
  memcpy(object->detail_t, t, sizeof(t));
  object->cluster = cluster_at_cell(cell_of(object->x), cell_of(object->y));
  current_cluster = object->cluster;

  object3d_table[id] = object;
  if (next_object3d_id <= id) next_object3d_id = id + 1;
  placement_matrix(object->x, object->y, object->z, object->rot_x, object->rot_y, object->rot_z, object->matrix);
  add_material_items(*object, dynamic);
  return id;
}

int add_3d_object(const char* file_name, int self_lit, int blended, int dynamic, const float position[3],
                  const float rotation[3], const float colour[3]) {
  int id = next_object3d_id;
  if (id >= MAX_OBJECTS_3D || object3d_table[id]) {
    id = 0;
    while (id < MAX_OBJECTS_3D && object3d_table[id]) ++id;
    if (id == MAX_OBJECTS_3D) return -1;
  }
  return add_3d_object_at_id(id, file_name, self_lit, blended, dynamic, position, rotation, colour);
}

void skip_object3d_id() { ++next_object3d_id; }

void destroy_all_3d_objects() {
  for (auto& object : object3d_table) {
    free(object);
    object = nullptr;
  }
  next_object3d_id = 0;
}

int add_2d_object(int id, const char* file_name, int dynamic, float x, float y, float z, float rot_x, float rot_y,
                  float rot_z) {
  (void)file_name;
  (void)dynamic;
  // An id outside the table (a map with more than 15000 entries) is treated like a taken slot.
  if (id < 0 || id >= MAX_OBJECTS_2D || object2d_table[id]) {
    id = 0;
    while (id < MAX_OBJECTS_2D && object2d_table[id]) ++id;
    if (id == MAX_OBJECTS_2D) {
      LOG_ERROR("2D object list is full");
      return -1;
    }
  }
  auto* object = static_cast<object2d_instance*>(calloc(1, sizeof(object2d_instance)));
  object->x = x;
  object->y = y;
  object->z = z;
  object->rot_x = rot_x;
  object->rot_y = rot_y;
  object->rot_z = rot_z;
  object->display = 1;
  placement_matrix(x, y, 0, rot_x, rot_y, rot_z, object->matrix);
  object->cluster = cluster_at_cell(cell_of(x), cell_of(y));
  current_cluster = object->cluster;
  object2d_table[id] = object;
  return id;
}

// The box comes from the definition's size, and no definition is loaded yet.
int get_2d_object_bbox(int id, float out[6]) {
  (void)id;
  (void)out;
  return 0;
}

void destroy_all_2d_objects() {
  for (auto& object : object2d_table) {
    free(object);
    object = nullptr;
  }
}

void destroy_all_2d_object_defs() {}

size_t o3d_free_buffers(void* object) {
  (void)object;
  return 0;
}
void o3d_free_object(void* object) { (void)object; }

// The object tables come with the 3D- and 2D-object issues.
void add_3d_objects_from_server(int, const uint8_t*, int) {}
void remove_3d_object_by_server(int) {}
void set_3d_objects_shown(int, const uint8_t*, int) {}
void set_3d_objects_state(int, const uint8_t*, int) {}
void set_2d_objects_shown(int, const uint8_t*, int) {}
void set_2d_objects_state(int, const uint8_t*, int) {}
