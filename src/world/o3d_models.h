// Loaded 3D object files ("./3dobjects/..."): each file is read once into an o3d_model that
// every placed object of that file shares through the O3d cache. The cache's sweep may strip
// an idle model of its vertices and indices (record, materials and boxes stay); the drawing
// code reads the file again at the model's next draw. Main thread only (GL buffers).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/textures.h"
#include "world/o3d_file.h"

struct named_cache;
struct named_cache_entry;

// One textured range of a model's index list, with its own bounding box.
struct o3d_material {
  texture_handle texture;  // the folder of the model's file + the record's texture name
  int options;             // non-zero: alpha-tested
  float min_x, min_y, min_z;
  float max_x, max_y, max_z;
  float extent;               // largest side of the box
  size_t triangles_start;     // byte offset of the range in the index list
  int triangles_count;        // indices of the range (triangles * 3)
  int triangles_min_index;    // smallest and largest vertex index used
  int triangles_max_index;
};

// A loaded O3d file, shared by every object that names it.
struct o3d_model {
  void* vertex_data;  // null once uploaded to vertex_buffer or stripped
  void* index_data;   // null once uploaded to index_buffer or stripped
  o3d_material* materials;
  int vertex_count;
  int index_count;
  int material_count;
  uint32_t index_type;     // GL_UNSIGNED_SHORT up to 65535 indices, else GL_UNSIGNED_INT
  uint32_t vertex_buffer;  // GL buffer names; 0 when buffers are not used
  uint32_t index_buffer;
  const o3d_vertex_layout* vertex_layout;
  float min_x, min_y, min_z;
  float max_x, max_y, max_z;
  float max_extent;                // largest material extent
  named_cache_entry* cache_entry;  // null when the model is not in the O3d cache
  char file_name[128];
  uint8_t read_failed;  // a stripped model's file could not be read again: it is not drawn
};

// The O3d cache: made at start-up (1500 entries, expiry 300000 ms, strip_o3d_model as its
// shrink callback), deleted at shutdown with free_o3d_model as its free callback.
extern named_cache* o3d_cache;
// Shutdown: deletes the O3d cache with free_o3d_model as its free callback, so every model
// goes whole, and forgets it. Nothing without a cache.
void delete_o3d_cache();

// Reads the model's file (file_name set; on a reload its materials still allocated) into the
// record and returns it. On failure a new record is freed with everything it held and null
// returned; a record that was read before is kept, stripped and marked read_failed, since
// objects still point at it.
o3d_model* read_o3d_file(o3d_model* model);
// The cached model of the name, else a new one read from the file and put into the cache.
// Null (logged) when the file cannot be read.
o3d_model* load_o3d_cached(const char* file_name);
// 1 when the model holds no drawable data for the current buffer use and must be read again.
int o3d_model_needs_reading(const o3d_model* model);
// 1 while models are uploaded to GL buffers (the option and the driver allow it).
int o3d_uses_vertex_buffers();

// The O3d cache's shrink callback: marks the culling tree dirty, frees the vertex and index
// data and deletes the GL buffers; returns the bytes freed.
size_t strip_o3d_model(void* model);
// Strips the model, frees its materials, drops the effect obstructions that refer to it and
// frees the record. The O3d cache's free callback at shutdown.
void free_o3d_model(void* model);
// Frees the record and whatever vertex, index and material data it holds (no GL).
void free_o3d_record(o3d_model* model);
