// 2D objects: the ".2d" definition reader and its sorted cache, the table of 15000 placed
// objects with their placement matrices and culling boxes, and their drawing in two alpha
// groups. Plants turn to face the camera as they are drawn. Main thread only.
#include <GL/gl.h>
#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/string_utils.h"
#include "config/translations.h"
#include "core/text_scan.h"
#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"
#include "io/ovfilewrapper.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/scene.h"
#include "world/clusters.h"
#include "world/objects.h"
#include "world/tile_map.h"

// Per map: emptied by destroy_all_2d_objects.
object2d_instance* object2d_table[MAX_OBJECTS_2D] = {};
// Per run: definitions survive map changes; destroy_all_2d_object_defs empties the cache.
object2d_definition* object2d_def_cache[MAX_OBJECT2D_DEFS] = {};
int object2d_def_count = 0;

namespace {

constexpr float DEGREES_TO_RADIANS = 3.14159265358979323846f / 180.0f;
constexpr float SQRT_2 = 1.4142135623730951f;
// Fences and plants stand up: their quad is turned this far about x.
constexpr float STAND_UP = 90.0f;
// The alpha threshold of objects without one of their own.
constexpr float DEFAULT_ALPHA = 0.18f;
// The ground detail projection on texture unit 1: 12 units a repeat, shifted like the ground's.
constexpr float DETAIL_SCALE = 12.0f;
constexpr float DETAIL_SHIFT_S = -8.0f;
constexpr float DETAIL_SHIFT_T = -3.0f;
// Neighbours within this distance on both axes count as near.
constexpr float NEAR_DISTANCE = 0.5f;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// Between a key and its value; a line feed ends a key without a value.
bool is_separator(char c) { return c != '\n' && (is_space(c) || c == ':' || c == '='); }

// A word up to the first byte that ends it, kept to OBJECT2D_WORD_SIZE - 1 characters (the
// rest of a longer word is passed over).
template <typename Ends>
void read_word(const char* data, size_t size, size_t& pos, char* out, Ends ends) {
  size_t n = 0;
  for (; pos < size && !ends(data[pos]); ++pos)
    if (n + 1 < OBJECT2D_WORD_SIZE) out[n++] = data[pos];
  out[n] = '\0';
}

// An integer or float value; a value that does not read as one leaves the default.
void read_int(const char* value, int* out) {
  byte_reader r = make_byte_reader(value, strlen(value));
  scan_text(r, "%d", out);
}

void read_float(const char* value, float* out) {
  byte_reader r = make_byte_reader(value, strlen(value));
  scan_text(r, "%f", out);
}

int kind_of_type(const char* value) {
  switch (value[0]) {
    case 'g': case 'G': return OBJECT2D_GROUND;
    case 'p': case 'P': return OBJECT2D_PLANT;
    case 'f': case 'F': return OBJECT2D_FENCE;
    default: return OBJECT2D_OTHER;
  }
}

bool multitexture_available() {
  return gl_extension_present(arb_multitexture) && p_glActiveTextureARB && p_glMultiTexCoord2fARB;
}

// The ground's detail projection on unit 1: only outdoors, with cloud shadows or shadow mapping.
bool detail_coordinates_wanted() {
  return !map_is_dungeon && (clouds_shadows || use_shadow_mapping) && multitexture_available();
}

// The cache's index of the name, or where it would go (*found false).
int find_definition(const char* name, bool* found) {
  int low = 0, high = object2d_def_count;
  while (low < high) {
    const int mid = (low + high) / 2;
    const int order = strcmp(object2d_def_cache[mid]->file_name, name);
    if (order == 0) {
      *found = true;
      return mid;
    }
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  *found = false;
  return low;
}

// Reads the definition file: a new definition, or null (logged).
object2d_definition* read_definition(const char* name) {
  vfs_file* file = vfs_open(name);
  if (!file) {
    LOG_ERROR("%s: %s \"%s\": %s\n", error_str, file_str, name, strerror(errno));
    return nullptr;
  }
  const int64_t size = vfs_size(file);
  if (size <= 0) {
    LOG_ERROR("%s: %s (read)\"%s\"\n", error_str, file_str, name);
    vfs_close(file);
    return nullptr;
  }
  auto* def = static_cast<object2d_definition*>(calloc(1, sizeof(object2d_definition)));
  char texture_name[OBJECT2D_WORD_SIZE];
  if (!def ||
      !read_object2d_def_data(static_cast<const char*>(vfs_data(file)), static_cast<size_t>(size), name, def,
                              texture_name)) {
    free(def);
    vfs_close(file);
    return nullptr;
  }
  vfs_close(file);
  strcpy_capped(def->file_name, name, sizeof(def->file_name));
  // The texture lies beside the definition. A name that does not fit is not cut into another.
  const char* slash = strrchr(name, '/');
  char texture[TEXTURE_NAME_SIZE];
  const int length = slash ? snprintf(texture, sizeof(texture), "%.*s/%s", static_cast<int>(slash - name), name,
                                      texture_name)
                           : snprintf(texture, sizeof(texture), "./%s", texture_name);
  if (length < 0 || length >= static_cast<int>(sizeof(texture))) {
    LOG_ERROR("%s: texture name too long: %s", name, texture_name);
    def->texture = TEXTURE_NONE;
  } else {
    def->texture = register_texture(texture, 3);
  }
  return def;
}

// The cached definition of the name, or a newly read one: kept in the cache while it has
// room, else handed back with *owned set.
object2d_definition* definition_of(const char* name, uint8_t* owned) {
  *owned = 0;
  bool found = false;
  const int at = find_definition(name, &found);
  if (found) return object2d_def_cache[at];
  object2d_definition* def = read_definition(name);
  if (!def) return nullptr;
  if (object2d_def_count >= MAX_OBJECT2D_DEFS) {
    *owned = 1;
    return def;
  }
  memmove(&object2d_def_cache[at + 1], &object2d_def_cache[at],
          static_cast<size_t>(object2d_def_count - at) * sizeof(object2d_def_cache[0]));
  object2d_def_cache[at] = def;
  ++object2d_def_count;
  return def;
}

void free_object(object2d_instance*& object) {
  if (object && object->owns_definition) free(object->definition);
  free(object);
  object = nullptr;
}

void draw_2d_object(const object2d_instance& object, bool detail) {
  if (!object.display) return;
  const object2d_definition& d = *object.definition;
  const float half = d.x_size * 0.5f;
  const float bottom = d.kind == OBJECT2D_GROUND ? -d.y_size * 0.5f : 0.0f;
  const float top = bottom + d.y_size;
  const bool plant = d.kind == OBJECT2D_PLANT;
  glPushMatrix();
  if (plant) {
    // Turned to the camera as it is now.
    glTranslatef(object.x, object.y, 0.0f);
    glRotatef(-camera_rotation, 0.0f, 0.0f, 1.0f);
    glRotatef(object.rot_x + STAND_UP, 1.0f, 0.0f, 0.0f);
    glRotatef(object.rot_y, 0.0f, 1.0f, 0.0f);
  } else {
    glMultMatrixf(object.matrix);
  }
  bind_texture_handle(d.texture);
  const float corners[4][2] = {{-half, bottom}, {-half, top}, {half, top}, {half, bottom}};
  const float uv[4][2] = {{d.u_start, d.v_start}, {d.u_start, d.v_end}, {d.u_end, d.v_end}, {d.u_end, d.v_start}};
  const float turn = (plant ? -camera_rotation : object.rot_z) * DEGREES_TO_RADIANS;
  const float c = std::cos(turn), s = std::sin(turn);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    if (detail) {
      const float wx = corners[i][0] * c - corners[i][1] * s + object.x;
      const float wy = corners[i][0] * s + corners[i][1] * c + object.y;
      p_glMultiTexCoord2fARB(static_cast<GLenum>(detail_unit), wx / DETAIL_SCALE + DETAIL_SHIFT_S,
                             wy / DETAIL_SCALE + DETAIL_SHIFT_T);
    }
    // The base texture's unit moves while the shadow map holds unit 0.
    if (p_glMultiTexCoord2fARB)
      p_glMultiTexCoord2fARB(static_cast<GLenum>(base_unit), uv[i][0], uv[i][1]);
    else
      glTexCoord2f(uv[i][0], uv[i][1]);
    glVertex3f(corners[i][0], corners[i][1], object.z);
  }
  glEnd();
  glPopMatrix();
}

// The visible items of one 2D type in the current view; with own_alpha each at its own
// threshold.
void draw_items_of_type(int type, bool own_alpha, bool detail) {
  const int index = main_bbox_tree->current_view;
  if (index < 0 || index >= BBOX_VIEW_COUNT) return;
  const bbox_view& view = main_bbox_tree->views[index];
  if (!view.items) return;
  for (uint32_t i = view.start[type]; i < view.stop[type]; ++i) {
    const uint32_t id = view.items[i].id;
    if (id >= MAX_OBJECTS_2D || !object2d_table[id] || !object2d_table[id]->definition) continue;
    const object2d_instance& object = *object2d_table[id];
    if (own_alpha) glAlphaFunc(GL_GREATER, object.definition->alpha_test);
    draw_2d_object(object, detail);
  }
}

}  // namespace

int read_object2d_def_data(const char* data, size_t size, const char* path, object2d_definition* def,
                           char texture_name[OBJECT2D_WORD_SIZE]) {
  int file_x = -1, file_y = -1, u_start = -1, u_end = -1, v_start = -1, v_end = -1;
  float x_size = -1.0f, y_size = -1.0f, alpha_test = -1.0f;
  int kind = OBJECT2D_GROUND;
  texture_name[0] = '\0';
  char key[OBJECT2D_WORD_SIZE], value[OBJECT2D_WORD_SIZE];
  size_t pos = 0;
  if (!data) size = 0;
  for (;;) {
    while (pos < size && is_space(data[pos])) ++pos;
    if (pos >= size) break;
    read_word(data, size, pos, key, [](char c) { return is_space(c) || c == ':' || c == '='; });
    while (pos < size && is_separator(data[pos])) ++pos;
    if (pos >= size || data[pos] == '\n') continue;
    read_word(data, size, pos, value, is_space);
    if (strcasecmp(key, "file_x_len") == 0) read_int(value, &file_x);
    else if (strcasecmp(key, "file_y_len") == 0) read_int(value, &file_y);
    else if (strcasecmp(key, "u_start") == 0) read_int(value, &u_start);
    else if (strcasecmp(key, "u_end") == 0) read_int(value, &u_end);
    else if (strcasecmp(key, "v_start") == 0) read_int(value, &v_start);
    else if (strcasecmp(key, "v_end") == 0) read_int(value, &v_end);
    else if (strcasecmp(key, "x_size") == 0) read_float(value, &x_size);
    else if (strcasecmp(key, "y_size") == 0) read_float(value, &y_size);
    else if (strcasecmp(key, "alpha_test") == 0) read_float(value, &alpha_test);
    else if (strcasecmp(key, "texture") == 0) strcpy_capped(texture_name, value, OBJECT2D_WORD_SIZE);
    else if (strcmp(key, "type") == 0) kind = kind_of_type(value);
  }
  // Without these every coordinate and box would be a division by zero or a quad inside out.
  if (file_x <= 0 || file_y <= 0 || !(x_size > 0) || !(y_size > 0)) {
    LOG_ERROR("%s: a 2D object needs a positive file_x_len, file_y_len, x_size and y_size", path);
    return 0;
  }
  def->u_start = static_cast<float>(u_start) / static_cast<float>(file_x);
  def->u_end = static_cast<float>(u_end) / static_cast<float>(file_x);
  def->v_start = static_cast<float>(v_start) / static_cast<float>(file_y);
  def->v_end = static_cast<float>(v_end) / static_cast<float>(file_y);
  def->x_size = x_size;
  def->y_size = y_size;
  def->alpha_test = alpha_test < 0 ? 0.0f : alpha_test;
  def->kind = kind;
  return 1;
}

int add_2d_object(int id, const char* file_name, int dynamic, float x, float y, float z, float rot_x, float rot_y,
                  float rot_z) {
  // An id outside the table (a map with more than 15000 entries) is treated like a taken slot.
  if (id < 0 || id >= MAX_OBJECTS_2D || object2d_table[id]) {
    id = 0;
    while (id < MAX_OBJECTS_2D && object2d_table[id]) ++id;
    if (id == MAX_OBJECTS_2D) {
      LOG_ERROR("2D object list is full");
      return -1;
    }
  }
  if (!file_name) file_name = "";
  char name[OBJECT2D_NAME_SIZE];
  object2d_definition* def = nullptr;
  uint8_t owned = 0;
  // A longer name would be cut into another one.
  if (strlen(file_name) < sizeof(name)) {
    copy_path_lowercase(name, file_name, sizeof(name));
    def = definition_of(name, &owned);
  } else {
    LOG_ERROR("2D object file name too long: %.60s...", file_name);
  }
  if (!def) {
    LOG_ERROR("%s: %s: %s", error_str, obj_str, file_name);
    return -1;
  }
  auto* object = static_cast<object2d_instance*>(calloc(1, sizeof(object2d_instance)));
  if (!object) {
    if (owned) free(def);
    return -1;
  }
  object->x = x;
  object->y = y;
  object->z = z;
  object->rot_x = rot_x;
  object->rot_y = rot_y;
  object->rot_z = rot_z;
  object->display = 1;
  object->definition = def;
  object->owns_definition = owned;
  // Fences and plants stand up; a plant's turn about z comes from the camera when it is drawn.
  if (def->kind == OBJECT2D_FENCE || def->kind == OBJECT2D_PLANT) rot_x += STAND_UP;
  if (def->kind == OBJECT2D_PLANT) rot_z = 0.0f;
  object_placement_matrix(x, y, 0.0f, rot_x, rot_y, rot_z, object->matrix);
  object->cluster = cluster_at_cell(cell_trunc(x * 2.0), cell_trunc(y * 2.0));
  current_cluster = object->cluster;
  object2d_table[id] = object;

  float box[6];
  if (get_2d_object_bbox(id, box)) {
    const int own_alpha = def->alpha_test != 0.0f;
    if (!dynamic && map_bbox_build_list)
      add_2d_object_to_build_list(map_bbox_build_list, static_cast<uint32_t>(id), own_alpha, def->texture, box);
    else
      add_2d_object_to_bbox_tree(main_bbox_tree, static_cast<uint32_t>(id), own_alpha, def->texture, box);
  }
  return id;
}

int get_2d_object_bbox(int id, float out[6]) {
  if (id < 0 || id >= MAX_OBJECTS_2D || !object2d_table[id] || !object2d_table[id]->definition) return 0;
  const object2d_instance& object = *object2d_table[id];
  const object2d_definition& d = *object.definition;
  const bool plant = d.kind == OBJECT2D_PLANT;
  // A plant's box holds its quad at any angle.
  const float widen = plant ? SQRT_2 : 1.0f;
  const float half = d.x_size * 0.5f * widen;
  const float low = d.kind == OBJECT2D_GROUND ? -d.y_size * 0.5f : 0.0f;
  const float high = (d.kind == OBJECT2D_GROUND ? d.y_size * 0.5f : d.y_size) * widen;
  const float min[3] = {-half, low, object.z};
  const float max[3] = {half, high, object.z};
  transform_box(object.matrix, min, max, out);
  return 1;
}

void remove_2d_object(int id) {
  if (id < 0 || id >= MAX_OBJECTS_2D || !object2d_table[id]) return;
  const object2d_definition* def = object2d_table[id]->definition;
  remove_2d_object_from_bbox_tree(main_bbox_tree, static_cast<uint32_t>(id), def && def->alpha_test != 0.0f);
  free_object(object2d_table[id]);
}

const object2d_definition* find_shown_ground_2d_object_near(float x, float y) {
  for (const object2d_instance* object : object2d_table)
    if (object && object->display && object->definition && object->definition->kind == OBJECT2D_GROUND &&
        std::fabs(object->x - x) < NEAR_DISTANCE && std::fabs(object->y - y) < NEAR_DISTANCE)
      return object->definition;
  return nullptr;
}

void destroy_all_2d_objects() {
  for (auto& object : object2d_table) free_object(object);
}

void destroy_all_2d_object_defs() {
  for (int i = 0; i < object2d_def_count; ++i) {
    free(object2d_def_cache[i]);
    object2d_def_cache[i] = nullptr;
  }
  object2d_def_count = 0;
}

void draw_visible_2d_objects() {
  if (!main_bbox_tree) return;
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, DEFAULT_ALPHA);
  const bool detail = detail_coordinates_wanted();
  const bool detail_texture = detail && clouds_shadows;
  if (detail_texture) {
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    glEnable(GL_TEXTURE_2D);
    bind_texture_handle(ground_detail_texture);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
    // The cache's one-entry shortcut knows the base unit only.
    last_bound_texture = -1;
  }
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  draw_items_of_type(BBOX_2D_OBJECT, false, detail);
  draw_items_of_type(BBOX_2D_OBJECT_OWN_ALPHA, true, detail);
  if (detail_texture) {
    p_glActiveTextureARB(static_cast<GLenum>(detail_unit));
    glDisable(GL_TEXTURE_2D);
    p_glActiveTextureARB(static_cast<GLenum>(base_unit));
  }
  glDisable(GL_ALPHA_TEST);
}
