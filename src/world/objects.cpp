/*
 * Keeps the table of placed 3D objects and draws them with fixed-function OpenGL. Adding an object
 * loads or shares its model, builds its placement matrix and files one world box per material in
 * the culling tree, or in the map's build list during loading. Drawing runs the other way: a pass
 * sets shared GL state, walks the tree's visible items type by type and turns each item id back
 * into an object and a material. The arrays of the last bound model are remembered between draws,
 * so code that frees a model or touches GL buffers has to reset that memory first. Server messages
 * add, remove, hide and change objects through the same table, and the list setters serve the 2D
 * objects too.
 */
#include "world/objects.h"

#include <GL/gl.h>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/byte_reader.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"
#include "io/ovpathwrapper.h"
#include "render/bbox_tree.h"
#include "render/lights.h"
#include "render/scene.h"
#include "render/selection.h"
#include "ui/cursors.h"
#include "world/clusters.h"
#include "world/particles.h"
#include "world/tile_map.h"

// Per map: emptied by destroy_all_3d_objects.
object3d_instance* object3d_table[MAX_OBJECTS_3D] = {};
// The code here keeps this above the highest occupied id: adding raises it, and removing the top
// object lowers it again past empty slots.
int next_object3d_id = 0;

namespace {

constexpr float DEGREES_TO_RADIANS = 3.14159265358979323846f / 180.0f;
// The detail texture spans 12 units, on objects as on the ground.
constexpr float DETAIL_SCALE = 12.0f;
// The ground's detail planes are shifted by these, so objects line up with it.
constexpr float DETAIL_SHIFT_S = -8.0f;
constexpr float DETAIL_SHIFT_T = -3.0f;
// Stands in for a model file that cannot be read, so the object still gets its place and its id.
constexpr const char* BAD_OBJECT_FILE = "./3dobjects/badobject.o3d";
// Effect particles keep out of placed objects with this force.
constexpr float OBSTRUCTION_FORCE = 2.0f;
// A server record: x, y, three rotations, id; then the file name and its NUL.
constexpr size_t SERVER_RECORD_SIZE = 12;
// The room counts the NUL, so the longest name accepted has 127 characters.
constexpr size_t SERVER_NAME_ROOM = 128;

// Per frame of drawing: the model whose arrays are set up (with the normals and texture
// coordinates of the draw that set them up), and whether they are locked.
const o3d_model* last_bound_model = nullptr;
// Compared along with the model, because the same model drawn unlit or untextured needs other
// client arrays enabled.
int last_bound_lit = 0;
int last_bound_textured = 0;
bool arrays_locked = false;

// Cell of a world coordinate (two cells per unit); values that are no cell (NaN, huge,
// negative) give -1, which every cell query treats as outside the map.
int cell_of(float world) {
  // A NaN fails both comparisons and so ends up as -1; the upper bound keeps the cast to int
  // within range. For example 5.25 gives 10.5 and thus cell 10.
  const float cell = world * 2.0f;
  return cell >= 0.0f && cell < 1e9f ? static_cast<int>(cell) : -1;
}

// The result points into the given path: "./3dobjects/bag1.o3d" yields "bag1.o3d", and a path
// without a slash is returned whole.
const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The flags depend on the file name alone, without its folder, and more than one can be set. The
// caller passes the name after any fallback, so a replaced model gets the flags of the bad-object
// file.
uint8_t kind_flags_of(const char* name) {
  const char* base = base_name(name);
  uint8_t flags = 0;
  if (name_in_entrable_list(base)) flags |= OBJECT3D_ENTERABLE;
  if (name_in_harvestable_list(base)) flags |= OBJECT3D_HARVESTABLE;
  if (strcasecmp(base, "bag1.o3d") == 0) flags |= OBJECT3D_BAG;
  if (strcasecmp(base, "branch1.o3d") == 0) flags |= OBJECT3D_BRANCH;
  return flags;
}

// Adds one item per material, so parts of one object can be culled and sorted by texture or alpha
// test on their own. The object's matrix must be filled in before this runs, since the boxes are
// taken to world space with it.
void add_material_items(const object3d_instance& object, int dynamic) {
  const o3d_model* model = object.model;
  if (!model || !model->materials) return;
  // A model without a vertex layout counts as having no normals.
  const int no_normals = !model->vertex_layout || !model->vertex_layout->has_normal;
  for (int m = 0; m < model->material_count; ++m) {
    const o3d_material& material = model->materials[m];
    const float min[3] = {material.min_x, material.min_y, material.min_z};
    const float max[3] = {material.max_x, material.max_y, material.max_z};
    float box[6];
    transform_box(object.matrix, min, max, box);
    // Packs object and material into one number: object 3, material 2 gives 3 * 4096 + 2 = 12290.
    // Drawing undoes it with / 4096 and % 4096, so both places must use the same factor, and a
    // material index has to stay below 4096.
    const uint32_t item_id = static_cast<uint32_t>(object.id) * 4096u + static_cast<uint32_t>(m);
    // Static objects go to the build list while one exists; dynamic ones, and static ones added
    // without a list, go straight into the live tree.
    if (!dynamic && map_bbox_build_list)
      add_3d_object_to_build_list(map_bbox_build_list, item_id, object.blended, no_normals, material.options != 0,
                                  object.self_lit, box, material.texture);
    else
      add_3d_object_to_bbox_tree(main_bbox_tree, item_id, object.blended, no_normals, material.options != 0,
                                 object.self_lit, box, material.texture);
  }
}

// The model of a name, or of the bad-object file in its place; the name used goes into name.
o3d_model* model_or_bad_object(char (&name)[128]) {
  // The parameter is a reference to the array, so sizeof(name) below is the full 128 and not the
  // size of a pointer. Null comes back only when the fallback file cannot be loaded either.
  o3d_model* model = load_o3d_cached(name);
  if (model) return model;
  char message[512];
  const char* args[1] = {name};
  format_localised(message, sizeof(message), nasty_str, args, 1);
  LOG_ERROR("%s", message);
  strcpy_capped(name, BAD_OBJECT_FILE, sizeof(name));
  return load_o3d_cached(name);
}

// A model that the cache does not hold belongs to its one object.
void release_model(object3d_instance* object) {
  // A cached model is left alone here because other objects may share it; the cache decides when
  // it goes.
  if (object->model && !object->model->cache_entry) free_o3d_model(object->model);
  object->model = nullptr;
}

// Server names must stay inside the objects folder; the check before the name becomes a path.
bool name_in_objects_folder(const char* name) {
  // An optional leading "./" is skipped and the folder name is compared without regard to case.
  // "3dobjects/" alone is refused, because rest[10] is then the NUL and there is no file name.
  if (!file_name_is_legal(name)) return false;
  const char* rest = strncmp(name, "./", 2) == 0 ? name + 2 : name;
  if (strncasecmp(rest, "3dobjects/", 10) == 0 && rest[10]) return true;
  LOG_ERROR("3D object file '%s' is not in the 3dobjects folder", name);
  return false;
}

// Calls apply(id) for each int32 id of the list that lies in [0, limit), or for every id
// below the limit when the list holds not even one id.
template <typename Apply>
void for_listed_ids(const uint8_t* ids, int length, int limit, Apply apply) {
  // A null list or one shorter than four bytes means every id, not none, so a caller with nothing
  // to change must not call this with an empty list.
  if (!ids || length < 4) {
    for (int id = 0; id < limit; ++id) apply(id);
    return;
  }
  byte_reader r = make_byte_reader(ids, static_cast<size_t>(length));
  // Trailing bytes that do not make up a whole id are ignored: a length of 10 gives two ids. Ids
  // outside the range are skipped and the rest of the list still applies.
  for (int n = length / 4; n > 0; --n) {
    const int32_t id = reader_i32_le(r);
    if (id >= 0 && id < limit) apply(id);
  }
}

// Sets one byte field of every listed object that exists in the table.
template <typename Instance>
void set_listed_field(Instance* const* table, int limit, uint8_t Instance::*field, int value, const uint8_t* ids,
                      int length) {
  // Empty slots are passed over. The value is cut to one byte, so 256 would be stored as 0.
  for_listed_ids(ids, length, limit, [&](int id) {
    if (table[id]) table[id]->*field = static_cast<uint8_t>(value);
  });
}

// Ids a list may name: below the next id, which map placeholders can push past the table.
int listed_id_limit() { return next_object3d_id < MAX_OBJECTS_3D ? next_object3d_id : MAX_OBJECTS_3D; }

// Both the extension and the loaded entry point are required, since the callers call through the
// pointer without another check.
bool multitexture_available() { return gl_extension_present(arb_multitexture) && p_glActiveTextureARB; }

bool compiled_arrays_available() { return gl_extension_present(ext_compiled_vertex_array) && p_glLockArraysEXT; }

// Prefers the core entry point of OpenGL 1.2 and falls back to the extension's. Null tells the
// caller to use glDrawElements, which needs no index range.
PFNGLDRAWRANGEELEMENTSPROC draw_range_entry() {
  if (!use_draw_range_elements) return nullptr;
  if (gl_version_at_least(1, 2) && p_glDrawRangeElements) return p_glDrawRangeElements;
  if (gl_extension_present(ext_draw_range_elements)) return p_glDrawRangeElementsEXT;
  return nullptr;
}

// While a GL buffer is bound, the pointer arguments of the array and draw calls are read as byte
// offsets into that buffer; this makes such an argument from a number.
const void* buffer_offset(size_t offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

// The ground's detail texture on unit 1, and eye-linear coordinates there for the objects'
// own planes: only outdoors, with cloud shadows or shadow mapping.
bool detail_unit_wanted() { return !map_is_dungeon && (clouds_shadows || use_shadow_mapping) && multitexture_available(); }

// Points the client arrays at one model's vertices and records which model and flags they now
// serve. The vertex array itself is not enabled here, so a pass must have done that already.
void bind_model_arrays(const o3d_model* model, int lit, int textured) {
  // Locked arrays must not be changed, so the lock of the previous model goes before the first
  // pointer call.
  if (arrays_locked) {
    p_glUnlockArraysEXT();
    arrays_locked = false;
  }
  const o3d_vertex_layout& layout = *model->vertex_layout;
  const bool buffers = model->vertex_buffer != 0;
  // The gl*Pointer calls below capture the buffer bound at that moment, so this bind has to
  // precede them. A model without buffers binds 0, which makes the pointers plain memory
  // addresses.
  if (gl_extension_present(arb_vertex_buffer_object)) p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, model->vertex_buffer);
  // With a buffer, an attribute at offset 12 is passed as 12; without one it is passed as the
  // address of vertex_data plus 12.
  const size_t base = buffers ? 0 : reinterpret_cast<uintptr_t>(model->vertex_data);
  auto at = [base](int offset) { return buffer_offset(base + static_cast<size_t>(offset)); };
  if (lit && layout.has_normal) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(layout.float_type, layout.stride, at(layout.normal_offset));
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    // With the normal array off, GL uses the current normal for each vertex, so it is given a
    // fixed upward one instead of whatever was left from before.
    glNormal3f(0, 0, 1);
  }
  if (textured) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(layout.texture_count, layout.float_type, layout.stride, at(layout.texture_offset));
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // Vertex colours belong to the lit look; unlit draws (shadows, picking) set their colour.
  if (lit && layout.has_colour) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(layout.colour_count, layout.colour_type, layout.stride, at(layout.colour_offset));
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  glVertexPointer(layout.position_count, layout.float_type, layout.stride, at(layout.position_offset));
  if (gl_extension_present(arb_vertex_buffer_object)) p_glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, model->index_buffer);
  // The lock covers the arrays as they are set up now, so it comes after the last pointer call.
  if (compiled_arrays_available() && model->vertex_count > 0) {
    p_glLockArraysEXT(0, model->vertex_count);
    arrays_locked = true;
  }
  last_bound_model = model;
  last_bound_lit = lit;
  last_bound_textured = textured;
}

// The state the four passes share around their types.
void begin_pass(bool cull_faces) {
  // Callers that pass false can still find culling on after an alpha-tested type, because
  // draw_3d_objects_of_type switches it back on when it finishes; end_pass turns it off in either
  // case.
  if (cull_faces) glEnable(GL_CULL_FACE);
  glEnable(GL_COLOR_MATERIAL);
  glEnableClientState(GL_VERTEX_ARRAY);
  glColor3f(1, 1, 1);
  if (!map_is_dungeon && clouds_shadows && multitexture_available()) {
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    glEnable(GL_TEXTURE_2D);
    bind_texture_handle(ground_detail_texture);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
    // The cache's one-entry shortcut knows the base unit only.
    last_bound_texture = -1;
  }
}

// Has to follow begin_pass with the same map and cloud settings, otherwise the detail unit would
// stay textured. The colour is reset because self-lit objects and colour arrays change it.
void end_pass() {
  glDisable(GL_CULL_FACE);
  glDisable(GL_COLOR_MATERIAL);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glColor3f(1, 1, 1);
  if (!map_is_dungeon && clouds_shadows && multitexture_available()) {
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    glDisable(GL_TEXTURE_2D);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
  }
}

void draw_types(const int* types, int count) {
  for (int i = 0; i < count; ++i) draw_3d_objects_of_type(types[i]);
}

}  // namespace

// Gives the axis-aligned box around the transformed box, as the three minima followed by the three
// maxima. The starting values are turned inside out, so the first corner replaces both ends.
void transform_box(const float matrix[16], const float min[3], const float max[3], float out[6]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = 1e31f;
    out[i + 3] = -1e31f;
  }
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of the corner number pick min or max per axis: corner 5 (binary 101) is max
    // x, min y, max z.
    const float p[3] = {corner & 1 ? max[0] : min[0], corner & 2 ? max[1] : min[1], corner & 4 ? max[2] : min[2]};
    for (int i = 0; i < 3; ++i) {
      const float v = matrix[i] * p[0] + matrix[4 + i] * p[1] + matrix[8 + i] * p[2] + matrix[12 + i];
      if (v < out[i]) out[i] = v;
      if (v > out[i + 3]) out[i + 3] = v;
    }
  }
}

// Written out: the product of the three rotations, column-major, with the translation in
// column 3.
void object_placement_matrix(float x, float y, float z, float rx, float ry, float rz, float out[16]) {
  // A point is turned about y first, then x, then z, and moved last. With rz = 90 and the other
  // angles zero, the model's x axis comes out as world y.
  const float cx = std::cos(rx * DEGREES_TO_RADIANS), sx = std::sin(rx * DEGREES_TO_RADIANS);
  const float cy = std::cos(ry * DEGREES_TO_RADIANS), sy = std::sin(ry * DEGREES_TO_RADIANS);
  const float cz = std::cos(rz * DEGREES_TO_RADIANS), sz = std::sin(rz * DEGREES_TO_RADIANS);
  // Rz * Rx, then times Ry.
  const float a[9] = {cz, sz, 0, -sz * cx, cz * cx, sx, sz * sx, -cz * sx, cx};  // columns of Rz * Rx
  // Ry mixes only the first and third columns of the product, so the middle one is copied
  // unchanged.
  const float r[9] = {a[0] * cy - a[6] * sy, a[1] * cy - a[7] * sy, a[2] * cy - a[8] * sy,
                      a[3],                  a[4],                  a[5],
                      a[0] * sy + a[6] * cy, a[1] * sy + a[7] * cy, a[2] * sy + a[8] * cy};
  const float m[16] = {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, x, y, z, 1};
  memcpy(out, m, sizeof(m));
}

// Returns the id, or -1 when the id is out of range or taken, no model could be loaded or memory
// ran out. The id is checked before the model is loaded, so the early failures leave nothing to
// undo.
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
  o3d_model* model = model_or_bad_object(name);
  if (!model) return -1;

  auto* object = static_cast<object3d_instance*>(calloc(1, sizeof(object3d_instance)));
  if (!object) {
    LOG_ERROR("Can't allocate memory for %s!", "3D object");
    // No object owns the model yet, so one that the cache does not hold would be lost here.
    if (!model->cache_entry) free_o3d_model(model);
    return -1;
  }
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
  object->model = model;
  object->kind_flags = kind_flags_of(name);
  // These planes are in the object's own coordinates. For an object turned about z only, negating
  // the angle makes the first two terms plus the last equal world x (or y) / 12, so the pattern
  // runs on from object to ground; the third term adds the height, so it also moves along upright
  // faces. An unrotated object at x = 24 has s = 2 at its origin, before the shift added at
  // drawing.
  const float theta = -object->rot_z * DEGREES_TO_RADIANS;
  const float s[4] = {std::cos(theta) / DETAIL_SCALE, std::sin(theta) / DETAIL_SCALE, 1 / DETAIL_SCALE,
                      object->x / DETAIL_SCALE};
  const float t[4] = {-std::sin(theta) / DETAIL_SCALE, std::cos(theta) / DETAIL_SCALE, 1 / DETAIL_SCALE,
                      object->y / DETAIL_SCALE};
  memcpy(object->detail_s, s, sizeof(s));
  memcpy(object->detail_t, t, sizeof(t));
  // A position that is no cell gives -1 here. current_cluster is set ahead of the steps below that
  // add items, fireflies and the obstruction, and it keeps this value after the return.
  object->cluster = cluster_at_cell(cell_of(object->x), cell_of(object->y));
  current_cluster = object->cluster;

  object3d_table[id] = object;
  if (next_object3d_id <= id) next_object3d_id = id + 1;
  // The matrix has to be ready before the material items, whose world boxes are computed from it.
  object_placement_matrix(object->x, object->y, object->z, object->rot_x, object->rot_y, object->rot_z, object->matrix);
  add_material_items(*object, dynamic);
  add_lantern_fireflies(object);
  ec_new_object_obstruction(object, model, OBSTRUCTION_FORCE);
  return id;
}

// Tries the next id first and searches for the lowest free slot only when that one is taken or
// past the table. A full table gives -1 without a log entry.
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

// Uses up an id without an object, so that later objects keep their numbering. Nothing caps the
// count here, which is why loops over the table go through listed_id_limit.
void skip_object3d_id() { ++next_object3d_id; }

void destroy_all_3d_objects() {
  for (auto& object : object3d_table) {
    if (!object) continue;
    // The obstructions refer to the object, so they are dropped while it still exists.
    ec_drop_object_obstructions(object);
    release_model(object);
    free(object);
    object = nullptr;
  }
  next_object3d_id = 0;
}

void remove_3d_object(int id) {
  if (id < 0 || id >= MAX_OBJECTS_3D || !object3d_table[id]) return;
  object3d_instance* object = object3d_table[id];
  ec_drop_object_obstructions(object);
  // The tree is told the object's blended and self_lit values, so this must run before the object
  // is freed.
  remove_3d_object_from_bbox_tree(main_bbox_tree, static_cast<uint32_t>(id), object->blended, object->self_lit);
  // A new model could be allocated at the freed address and would then pass for the bound one,
  // leaving old array pointers in use.
  if (last_bound_model == object->model) last_bound_model = nullptr;
  release_model(object);
  free(object);
  object3d_table[id] = nullptr;
  // Only removing the top object moves the counter: with ids 0, 1 and 4 in use, removing 4 takes
  // it from 5 down to 2.
  if (next_object3d_id == id + 1)
    while (next_object3d_id > 0 && !object3d_table[next_object3d_id - 1]) --next_object3d_id;
}

void add_3d_objects_from_server(int count, const uint8_t* records, int length) {
  byte_reader r = make_byte_reader(records, length > 0 ? static_cast<size_t>(length) : 0);
  for (int n = 0; n < count; ++n) {
    const size_t remaining = reader_remaining(r);
    // A usable record needs at least 14 bytes: the 12 fixed ones, one name character and the NUL.
    // Objects read before a broken record stay placed.
    if (remaining <= SERVER_RECORD_SIZE + 1) {
      LOG_WARNING("Incomplete 3D objects list!");
      return;
    }
    const uint16_t x = reader_u16_le(r);
    const uint16_t y = reader_u16_le(r);
    float rotation[3];
    for (float& angle : rotation) angle = reader_u16_le(r);
    const uint16_t id = reader_u16_le(r);
    const size_t room = remaining - SERVER_RECORD_SIZE < SERVER_NAME_ROOM ? remaining - SERVER_RECORD_SIZE
                                                                          : SERVER_NAME_ROOM;
    const uint8_t* name_bytes = r.data + r.pos;
    const auto* end = static_cast<const uint8_t*>(memchr(name_bytes, 0, room));
    if (!end) {
      // No NUL in 128 bytes: the name is too long; in fewer, the frame ends inside it.
      if (room == SERVER_NAME_ROOM)
        LOG_WARNING("3D object has invalid or too long file name!");
      else
        LOG_WARNING("Incomplete 3D objects list!");
      return;
    }
    char name[SERVER_NAME_ROOM];
    const size_t name_length = static_cast<size_t>(end - name_bytes);
    // The NUL was found within the 128 bytes, so name_length is at most 127 and the terminator
    // fits.
    memcpy(name, name_bytes, name_length);
    name[name_length] = '\0';
    // The name is consumed before the checks below, so a refused record is skipped and the reader
    // already stands at the next one.
    reader_skip(r, name_length + 1);
    if (x > CELLS_PER_TILE * map_width || y > CELLS_PER_TILE * map_height) {
      LOG_WARNING("A 3D object was located OUTSIDE the map!");
      continue;
    }
    if (!name_in_objects_folder(name)) continue;
    // Puts the object in the middle of its cell: cell 10 becomes 5.25, which cell_of maps back to
    // 10.
    const float position[3] = {x * 0.5f + 0.25f, y * 0.5f + 0.25f, terrain_height_at(x, y)};
    const float white[3] = {1, 1, 1};
    add_3d_object_at_id(id, name, 0, 0, 1, position, rotation, white);
  }
}

// Makes the same checks as remove_3d_object, which stays silent, so that a wrong id from the
// server is logged.
void remove_3d_object_by_server(int id) {
  if (id >= MAX_OBJECTS_3D || id < 0) {
    LOG_ERROR("Trying to remove object with invalid id %d", id);
    return;
  }
  if (!object3d_table[id]) {
    LOG_ERROR("Trying to remove non-existant object");
    return;
  }
  remove_3d_object(id);
}

// A hidden object keeps its slot and its tree items; drawing, picking and
// find_shown_3d_object_near pass over it.
void set_3d_objects_shown(int value, const uint8_t* ids, int length) {
  set_listed_field(object3d_table, listed_id_limit(), &object3d_instance::display, value, ids, length);
}

void set_3d_objects_state(int value, const uint8_t* ids, int length) {
  set_listed_field(object3d_table, listed_id_limit(), &object3d_instance::state, value, ids, length);
}

// Returns the lowest id whose position lies less than half a unit away on both axes; a distance of
// exactly 0.5 does not match.
object3d_instance* find_shown_3d_object_near(float x, float y) {
  for (int id = 0; id < listed_id_limit(); ++id) {
    object3d_instance* object = object3d_table[id];
    if (object && object->display && std::fabs(object->x - x) < 0.5f && std::fabs(object->y - y) < 0.5f)
      return object;
  }
  return nullptr;
}

// Must run before other code sets up client arrays: with a buffer still bound, its memory pointers
// would be taken as buffer offsets. Forgetting the model makes the next draw bind its arrays
// again.
void end_3d_object_drawing() {
  if (gl_extension_present(arb_vertex_buffer_object)) {
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    p_glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  }
  if (arrays_locked) {
    p_glUnlockArraysEXT();
    arrays_locked = false;
  }
  last_bound_model = nullptr;
}

// Draws one material of one object, and can be called directly as well as through the passes. The
// early returns all come before glPushMatrix, so the matrix stack stays balanced.
void draw_3d_object_material(object3d_instance* object, int material, int lit, int textured, int detail) {
  if (!object || !object->model) return;
  o3d_model* model = object->model;
  if (o3d_model_needs_reading(model)) {
    // A file that failed once is not read again at every frame.
    if (model->read_failed) return;
    // The read binds and unbinds buffers of its own.
    end_3d_object_drawing();
    if (!read_o3d_file(model)) return;
  }
  // Checked after the reload, which may have filled in the material count and the layout again.
  if (material < 0 || material >= model->material_count || !model->vertex_layout) return;
  const o3d_material& m = model->materials[material];

  object->last_drawn = static_cast<int>(loop_time_ms);
  // Self-lit objects show their own colour at night and in dungeons, where draw_3d_objects_of_type
  // has switched lighting off.
  if (object->self_lit && lit && (!sun_is_up || map_is_dungeon)) glColor3f(object->r, object->g, object->b);
  glPushMatrix();
  glMultMatrixf(object->matrix);
  if (detail && detail_unit_wanted()) {
    const float s[4] = {object->detail_s[0], object->detail_s[1], object->detail_s[2],
                        object->detail_s[3] + DETAIL_SHIFT_S};
    const float t[4] = {object->detail_t[0], object->detail_t[1], object->detail_t[2],
                        object->detail_t[3] + DETAIL_SHIFT_T};
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    // GL transforms an eye plane by the inverse of the modelview matrix current at this call.
    // Setting it after glMultMatrixf is what lets the planes be given in the object's coordinates,
    // and why they are set again for each draw.
    glTexGenfv(GL_S, GL_EYE_PLANE, s);
    glTexGenfv(GL_T, GL_EYE_PLANE, t);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
  }
  // The picking draws one model's materials textured or not by their alpha test: the arrays
  // follow the flags as well as the model.
  if (model != last_bound_model || lit != last_bound_lit || textured != last_bound_textured)
    bind_model_arrays(model, lit, textured);
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    bind_texture_handle(m.texture);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  if (m.triangles_count > 0) {
    // triangles_start is in bytes, so it serves as a buffer offset or is added to a byte pointer
    // into the index data.
    const void* indices = model->index_buffer
                              ? buffer_offset(m.triangles_start)
                              : static_cast<const uint8_t*>(model->index_data) + m.triangles_start;
    if (PFNGLDRAWRANGEELEMENTSPROC draw_range = draw_range_entry())
      draw_range(GL_TRIANGLES, static_cast<GLuint>(m.triangles_min_index), static_cast<GLuint>(m.triangles_max_index),
                 m.triangles_count, model->index_type, indices);
    else
      glDrawElements(GL_TRIANGLES, m.triangles_count, model->index_type, indices);
  }
  glPopMatrix();
}

void draw_3d_objects_of_type(int type) {
  // Array state from an earlier type or from other code is not relied on, so the first object
  // drawn binds afresh.
  last_bound_model = nullptr;
  if (!main_bbox_tree || type < BBOX_3D_OBJECT_FIRST || type > BBOX_3D_OBJECT_LAST) return;
  const int view_index = main_bbox_tree->current_view;
  if (view_index < 0 || view_index >= BBOX_VIEW_COUNT) return;
  const bbox_view& view = main_bbox_tree->views[view_index];
  if (!view.items || view.start[type] >= view.stop[type]) return;

  // type - 2: bit 0 not self-lit, bit 1 not alpha-tested, bit 2 normals, bit 3 not blended.
  const int bits = type - BBOX_3D_OBJECT_FIRST;
  // For example type 15 gives 13, binary 1101: not self-lit, alpha-tested, with normals, not
  // blended.
  const bool self_lit = !(bits & 1);
  const bool alpha = !(bits & 2);
  const bool normals = bits & 4;
  const bool unlit = self_lit && (!sun_is_up || map_is_dungeon);
  if (unlit) glDisable(GL_LIGHTING);
  if (alpha) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, normals ? 0.3f : 0.23f);
    // Alpha-tested materials are drawn from both sides; culling is turned on again at the end of
    // the type.
    glDisable(GL_CULL_FACE);
  }
  const bool eye_linear = detail_unit_wanted();
  if (eye_linear) {
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
  }

  const bool register_objects = read_mouse_now && view_index == BBOX_MAIN_VIEW;
  for (uint32_t i = view.start[type]; i < view.stop[type]; ++i) {
    const uint32_t item_id = view.items[i].id;
    const uint32_t object_id = item_id / 4096;
    // Items can name an object that has left the table, so both the range and the slot are
    // checked.
    if (object_id >= MAX_OBJECTS_3D) continue;
    object3d_instance* object = object3d_table[object_id];
    if (!object) continue;
    // Marks the model as used even when the object is hidden, so a model in view does not look
    // idle to the cache.
    if (object->model && object->model->cache_entry) {
      object->model->cache_entry->last_used = loop_time_ms;
      ++object->model->cache_entry->hits;
    }
    // A hidden object is neither drawn nor offered to the picking, which would find it.
    if (!object->display) continue;
    draw_3d_object_material(object, static_cast<int>(item_id % 4096), 1, 1, 1);
    if (register_objects) register_selectable_object(object->id, SELECTION_3D_OBJECT);
  }

  if (eye_linear) {
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
  }
  end_3d_object_drawing();
  if (unlit) {
    glEnable(GL_LIGHTING);
    glColor3f(1, 1, 1);
  }
  if (alpha) {
    glEnable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
  }
}

// A zero colour_material undoes only that part of begin_pass, so the current colour no longer
// feeds the lighting material.
void draw_3d_types_as_pass(const int* types, int count, int cull_faces, int colour_material) {
  begin_pass(cull_faces != 0);
  if (!colour_material) glDisable(GL_COLOR_MATERIAL);
  draw_types(types, count);
  end_pass();
}

// These are the types that are neither blended nor alpha-tested: 16 and 17 with normals, 12 and 13
// without.
void draw_opaque_3d_pass() {
  static const int types[] = {16, 17, 12, 13};
  begin_pass(true);
  draw_types(types, 4);
  end_pass();
}

// Alpha-tested materials without normals; each type turns culling off for itself and back on.
void draw_ground_3d_pass() {
  static const int types[] = {10, 11};
  begin_pass(true);
  draw_types(types, 2);
  end_pass();
}

// Alpha-tested materials with normals, not blended.
void draw_alpha_tested_3d_pass() {
  static const int types[] = {14, 15};
  begin_pass(false);
  draw_types(types, 2);
  end_pass();
}

void draw_blended_3d_pass() {
  static const int types[] = {4, 5, 2, 3, 8, 9, 6, 7};
  begin_pass(true);
  glEnable(GL_BLEND);
  // Source and destination are added together, so the result does not depend on drawing order. The
  // blend function stays set after the pass; only blending itself is switched off.
  glBlendFunc(GL_ONE, GL_ONE);
  draw_types(types, 8);
  glDisable(GL_BLEND);
  end_pass();
}

// The limit is the whole 2D table, as no next-id counter is used for it; an empty list therefore
// reaches each existing 2D object.
void set_2d_objects_shown(int value, const uint8_t* ids, int length) {
  set_listed_field(object2d_table, MAX_OBJECTS_2D, &object2d_instance::display, value, ids, length);
}

void set_2d_objects_state(int value, const uint8_t* ids, int length) {
  set_listed_field(object2d_table, MAX_OBJECTS_2D, &object2d_instance::state, value, ids, length);
}

