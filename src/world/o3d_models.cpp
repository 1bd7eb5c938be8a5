#include "world/o3d_models.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "core/cache.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/extensions.h"
#include "gfx/video_options.h"
#include "io/ovc_io.h"
#include "io/ovfilewrapper.h"
#include "render/bbox_tree.h"

// Per run: made by init_o3d_cache, deleted in the shutdown list.
named_cache* o3d_cache = nullptr;

namespace {

// Cache size of a material, besides the vertex data.
constexpr int MATERIAL_CACHE_SIZE = 64;

// The folder of a file name: up to and including its last "/" or "\", searched from the end
// down to the second character; empty without one.
void folder_of(const char* name, char* out, size_t size) {
  out[0] = '\0';
  for (size_t i = strlen(name); i-- > 1;)
    if (name[i] == '/' || name[i] == '\\') {
      strncpy_capped(out, name, size, i + 1);
      return;
    }
}

void delete_buffers(o3d_model* model) {
  if (model->vertex_buffer) p_glDeleteBuffersARB(1, &model->vertex_buffer);
  if (model->index_buffer) p_glDeleteBuffersARB(1, &model->index_buffer);
  model->vertex_buffer = 0;
  model->index_buffer = 0;
}

// Vertices, indices and buffers go; record, materials and boxes stay.
void drop_model_data(o3d_model* model) {
  free(model->vertex_data);
  free(model->index_data);
  model->vertex_data = nullptr;
  model->index_data = nullptr;
  delete_buffers(model);
}

uint32_t upload(GLenum target, const void* data, size_t bytes) {
  GLuint name = 0;
  p_glGenBuffersARB(1, &name);
  p_glBindBufferARB(target, name);
  p_glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
  return name;
}

// Takes the decoded file into the model: data, layout, materials with their textures, boxes.
void fill_model(o3d_model* model, o3d_file_contents& contents, const char* folder) {
  const o3d_file_header& h = contents.header;
  model->vertex_data = contents.vertex_data;
  model->index_data = contents.index_data;
  contents.vertex_data = nullptr;
  contents.index_data = nullptr;
  model->vertex_count = static_cast<int>(h.vertex_count);
  model->index_count = static_cast<int>(h.index_count);
  model->material_count = static_cast<int>(h.material_count);
  model->index_type = contents.index_element_size == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  model->vertex_layout = contents.layout;

  model->min_x = model->min_y = model->min_z = 1e10f;
  model->max_x = model->max_y = model->max_z = -1e10f;
  model->max_extent = -1e10f;
  for (int m = 0; m < model->material_count; ++m) {
    const o3d_material_record& record = contents.materials[m];
    o3d_material& material = model->materials[m];
    char texture_path[256];
    snprintf_capped(texture_path, sizeof(texture_path), "%s%s", folder, record.texture_name);
    material.texture = register_texture(texture_path, TEXTURE_WORLD);
    material.options = record.options;
    material.min_x = record.min[0];
    material.min_y = record.min[1];
    material.min_z = record.min[2];
    material.max_x = record.max[0];
    material.max_y = record.max[1];
    material.max_z = record.max[2];
    float extent = material.max_x - material.min_x;
    if (material.max_y - material.min_y > extent) extent = material.max_y - material.min_y;
    if (material.max_z - material.min_z > extent) extent = material.max_z - material.min_z;
    material.extent = extent;
    if (material.min_x < model->min_x) model->min_x = material.min_x;
    if (material.min_y < model->min_y) model->min_y = material.min_y;
    if (material.min_z < model->min_z) model->min_z = material.min_z;
    if (material.max_x > model->max_x) model->max_x = material.max_x;
    if (material.max_y > model->max_y) model->max_y = material.max_y;
    if (material.max_z > model->max_z) model->max_z = material.max_z;
    if (extent > model->max_extent) model->max_extent = extent;
    material.triangles_start = static_cast<size_t>(record.first_index) * contents.index_element_size;
    material.triangles_count = record.index_count;
    material.triangles_min_index = record.min_index;
    material.triangles_max_index = record.max_index;
  }
}

// A failed read: a new record goes whole; a loaded one stays for the objects that use it.
o3d_model* read_failed(o3d_model* model, bool reload, vfs_file* file) {
  if (file) vfs_close(file);
  if (reload) {
    drop_model_data(model);
    model->read_failed = 1;
  } else {
    free_o3d_record(model);
  }
  LEAVE_DEBUG_MARK("load o3d");
  return nullptr;
}

}  // namespace

void delete_o3d_cache() {
  if (!o3d_cache) return;
  o3d_cache->free_item = free_o3d_model;
  cache_delete(o3d_cache);
  o3d_cache = nullptr;
}

int o3d_uses_vertex_buffers() {
  return use_vertex_buffers && gl_extension_present(arb_vertex_buffer_object) ? 1 : 0;
}

int o3d_model_needs_reading(const o3d_model* model) {
  if (!model) return 0;
  return o3d_uses_vertex_buffers() ? model->vertex_buffer == 0 : model->vertex_data == nullptr;
}

o3d_model* read_o3d_file(o3d_model* model) {
  if (!model) return nullptr;
  ENTER_DEBUG_MARK("load o3d");
  // Only a successful read sets the layout: a record that has one is in use by objects.
  const bool reload = model->vertex_layout != nullptr;
  const char* name = model->file_name;
  char folder[128];
  folder_of(name, folder, sizeof(folder));
  LOG_DEBUG("Loading o3d file '%s'.", name);

  vfs_file* file = vfs_open(name);
  if (!file) {
    LOG_ERROR("Can't open file '%s'!", name);
    return read_failed(model, reload, nullptr);
  }
  char version[4];
  if (verify_data_file_header(file, "o3dx", version, name) != 0) {
    LOG_ERROR("File '%s' has wrong header!", name);
    return read_failed(model, reload, file);
  }
  o3d_file_contents contents;
  if (decode_o3d_file(vfs_data(file), static_cast<size_t>(vfs_size(file)), static_cast<size_t>(vfs_tell(file)),
                      version, name, &contents) != 0)
    return read_failed(model, reload, file);
  vfs_close(file);
  // Culling items name materials by index: a file changed on disk since the first read must
  // not make those indices point past the array.
  if (reload && contents.header.material_count != static_cast<uint32_t>(model->material_count)) {
    LOG_ERROR("File '%s' has changed its material count from %d to %u!", name, model->material_count,
              contents.header.material_count);
    free_o3d_file_contents(&contents);
    return read_failed(model, reload, nullptr);
  }
  if (!model->materials && contents.header.material_count > 0) {
    model->materials = static_cast<o3d_material*>(calloc(contents.header.material_count, sizeof(o3d_material)));
    if (!model->materials) {
      LOG_ERROR("Can't allocate memory for %s!", "materials");
      free_o3d_file_contents(&contents);
      return read_failed(model, reload, nullptr);
    }
  }
  // A reload after the buffer option changed still holds the other kind of data.
  drop_model_data(model);
  fill_model(model, contents, folder);
  free_o3d_file_contents(&contents);

  const size_t vertex_bytes = static_cast<size_t>(model->vertex_count) * model->vertex_layout->stride;
  if (o3d_uses_vertex_buffers()) {
    LOG_DEBUG("Building vertex buffers (%d) for o3d file '%s'.", use_vertex_buffers, name);
    const size_t index_bytes = static_cast<size_t>(model->index_count) * (model->index_type == GL_UNSIGNED_SHORT ? 2 : 4);
    model->vertex_buffer = upload(GL_ARRAY_BUFFER_ARB, model->vertex_data, vertex_bytes);
    model->index_buffer = upload(GL_ELEMENT_ARRAY_BUFFER_ARB, model->index_data, index_bytes);
    free(model->vertex_data);
    free(model->index_data);
    model->vertex_data = nullptr;
    model->index_data = nullptr;
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    p_glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  }
  model->read_failed = 0;
  LOG_DEBUG("Adding o3d file '%s' to cache.", name);
  if (o3d_cache)
    cache_change_size(o3d_cache, model->material_count * MATERIAL_CACHE_SIZE + static_cast<int>(vertex_bytes), model);
  LEAVE_DEBUG_MARK("load o3d");
  return model;
}

o3d_model* load_o3d_cached(const char* file_name) {
  if (!file_name) return nullptr;
  if (o3d_cache) {
    named_cache_entry* entry = cache_find_entry_by_name(o3d_cache, file_name);
    if (entry && entry->data) return static_cast<o3d_model*>(entry->data);
  }
  auto* model = static_cast<o3d_model*>(calloc(1, sizeof(o3d_model)));
  if (!model) {
    LOG_ERROR("Can't allocate data for file \"%s\"!", file_name);
    return nullptr;
  }
  strcpy_capped(model->file_name, file_name, sizeof(model->file_name));
  if (!read_o3d_file(model)) {
    LOG_ERROR("Can't load file \"%s\"!", file_name);
    return nullptr;
  }
  // A model left out of the cache (none, or full) belongs to its one object alone.
  if (o3d_cache) model->cache_entry = cache_insert_entry(o3d_cache, model->file_name, model, sizeof(o3d_model));
  return model;
}

size_t strip_o3d_model(void* data) {
  auto* model = static_cast<o3d_model*>(data);
  if (!model) return 0;
  mark_bbox_tree_dirty(main_bbox_tree);
  drop_model_data(model);
  if (!model->cache_entry) return sizeof(o3d_model);
  const int size = model->cache_entry->size - static_cast<int>(sizeof(o3d_model));
  return size > 0 ? static_cast<size_t>(size) : 0;
}

void free_o3d_model(void* data) {
  auto* model = static_cast<o3d_model*>(data);
  if (!model) return;
  // Called by the cache once the entry is gone, or for a model that never had one.
  model->cache_entry = nullptr;
  strip_o3d_model(model);
  free(model->materials);
  model->materials = nullptr;
  ec_drop_o3d_obstructions(model);
  free(model);
}

void free_o3d_record(o3d_model* model) {
  if (!model) return;
  free(model->vertex_data);
  free(model->index_data);
  free(model->materials);
  free(model);
}
