// 2D and 3D object instances and the cached 3D object files. Instances live in two tables of
// 15000 slots indexed by object id; a map's objects take the index of their entry in the map
// file. Main thread only.
//
// So far: the tables, the ids, the placement and the culling items of loaded models. A 3D
// object whose model is not in the O3d cache is kept without a model (the O3d reader fills
// the cache); a 2D object is kept without its definition (the definition reader adds it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/textures.h"

constexpr int MAX_OBJECTS_3D = 15000;
constexpr int MAX_OBJECTS_2D = 15000;
constexpr int OBJECT3D_NAME_SIZE = 80;

// One textured range of a model's index list, with its own bounding box.
struct o3d_material {
  texture_handle texture;
  int options;  // non-zero: alpha-tested
  float min_x, min_y, min_z;
  float max_x, max_y, max_z;
  float extent;             // largest side of the box
  uintptr_t triangles_start;  // byte offset into the index buffer, or address in the index data
  int triangles_count;      // indices of the range
  int triangles_min_index;  // smallest and largest vertex index used
  int triangles_max_index;
};

// A loaded O3d file, shared by every object that names it.
struct o3d_model {
  void* vertex_data;
  void* index_data;
  o3d_material* materials;
  int vertex_count;
  int index_count;
  int material_count;
  uint32_t index_type;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
  uint32_t vertex_buffer;
  uint32_t index_buffer;
  int has_normals;
  int has_colours;
  float min_x, min_y, min_z;
  float max_x, max_y, max_z;
  float max_extent;
  void* cache_entry;
  char file_name[128];
};

struct object3d_instance {
  char file_name[OBJECT3D_NAME_SIZE];  // lower-cased
  int id;
  float x, y, z;                       // world units
  float rot_x, rot_y, rot_z;           // degrees
  float matrix[16];  // column-major translate(x, y, z) * rotate z * rotate x * rotate y
  uint8_t self_lit;
  uint8_t blended;
  uint8_t display;  // 1 when created; 0 hidden
  uint8_t state;
  float r, g, b;    // colour of a self-lit object
  o3d_model* model;  // owned by the O3d cache; null while the model is not loaded
  int last_drawn;    // ms
  uint8_t kind_flags;
  float detail_s[4];  // detail-texture planes
  float detail_t[4];
  uint16_t cluster;
};

// A 2D object definition file, shared through the definition cache.
struct object2d_definition;

struct object2d_instance {
  float x, y, z;
  float rot_x, rot_y, rot_z;  // degrees
  float matrix[16];           // translate(x, y, 0) * rotate z * rotate x * rotate y
  uint8_t display;
  uint8_t state;
  object2d_definition* definition;  // null while not loaded
  uint16_t cluster;
};

extern object3d_instance* object3d_table[MAX_OBJECTS_3D];
// One above the highest id handed out since the table was last emptied.
extern int next_object3d_id;
extern object2d_instance* object2d_table[MAX_OBJECTS_2D];

// The cached model of the file; null when it is not loaded.
o3d_model* load_o3d_cached(const char* file_name);

// Creates a 3D object in slot id; -1 for an id of 15000 or more or an occupied slot.
int add_3d_object_at_id(int id, const char* file_name, int self_lit, int blended, int dynamic, const float position[3],
                        const float rotation[3], const float colour[3]);
// The same at the next id when that slot is free, else at the lowest free one; -1 when full.
int add_3d_object(const char* file_name, int self_lit, int blended, int dynamic, const float position[3],
                  const float rotation[3], const float colour[3]);
// Moves the next id on by one: a map placeholder keeps its id taken.
void skip_object3d_id();
// The eight corners of a box transformed by a column-major matrix, and the axis-aligned box
// of the results (min x, y, z, max x, y, z).
void transform_box(const float matrix[16], const float min[3], const float max[3], float out[6]);

void destroy_all_3d_objects();

// Creates a 2D object in slot id, or the first free slot when that one is taken; -1 when full.
int add_2d_object(int id, const char* file_name, int dynamic, float x, float y, float z, float rot_x, float rot_y,
                  float rot_z);
// 1 and the object's world box; 0 for no such object or no definition.
int get_2d_object_bbox(int id, float out[6]);
void destroy_all_2d_objects();
void destroy_all_2d_object_defs();

// Shrink callback of the O3d cache: frees the buffers of a loaded 3D object file.
size_t o3d_free_buffers(void* object);
// Free callback of the O3d cache at shutdown.
void o3d_free_object(void* object);

#include <cstdint>

// GET_3D_OBJ_LIST and GET_3D_OBJ: count records of {x u16, y u16, rotations (6 bytes),
// object id u16, NUL-terminated file name} within length bytes.
void add_3d_objects_from_server(int count, const uint8_t* records, int length);
void remove_3d_object_by_server(int id);
// MAP_SET_OBJECTS and MAP_STATE_OBJECTS: the value for the listed object ids (i32 each;
// fewer than 4 bytes means every object).
void set_3d_objects_shown(int value, const uint8_t* ids, int length);
void set_3d_objects_state(int value, const uint8_t* ids, int length);
void set_2d_objects_shown(int value, const uint8_t* ids, int length);
void set_2d_objects_state(int value, const uint8_t* ids, int length);
