#include "render/selection.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "actors/actor_drawing.h"
#include "actors/actor_init.h"
#include "actors/actors.h"
#include "actors/actors_list.h"
#include "core/events.h"
#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "render/scene.h"
#include "world/objects.h"
#include "world/tile_map.h"

int read_mouse_now = 0;
int object_under_mouse = -1;
int selection_kind = SEL_GROUND;

namespace {

constexpr int BLOCK_PIXELS = SELECTION_BLOCK * SELECTION_BLOCK;
constexpr int BLOCK_HALF = SELECTION_BLOCK / 2;
constexpr uint8_t PICK_BLUE = 127;
// Alpha-tested materials keep their holes in the picking: a texel this transparent is no hit.
constexpr float PICK_ALPHA_TEST = 0.06f;
// The centre row and column score this; a pixel scores it less the product of its squared
// offsets, so the outer corners score nothing.
constexpr float CENTRE_SCORE = 16.0f;
// The vertex attribute the animation program's selection pass takes its colour from.
constexpr GLuint PICK_COLOUR_ATTRIBUTE = 4;
constexpr int SELECTION_PROGRAM = 4;
// Actor ids from here on are mounts the client made; they have no id the server knows.
constexpr int FIRST_CLIENT_ACTOR_ID = 65536;

// Per run: the reports of the collecting frame, emptied after each evaluation.
std::vector<selection_entry> entries;
int entries_overflow_logged = 0;
// Per frame: whether this frame collects and whether the one before did.
int collecting = 0;
int collected_before = 0;
// Per refresh (older method): the pixel last read under the mouse.
int8_t last_pixel[3] = {0, 0, 0};

bool is_actor_type(int type) { return type >= SELECTION_ACTOR_FIRST && type <= SELECTION_ACTOR_LAST; }

// Writes the result; the actor's record is looked up and stored with the registry held, so it
// can not go away between the two.
void set_under_mouse(int id, int type) {
  actor_registry_token token = acquire_actor_registry();
  if (is_actor_type(type)) {
    hovered_actor = registry_actor_by_id(token, id);
    object_under_mouse = id < FIRST_CLIENT_ACTOR_ID ? id : -1;
  } else {
    hovered_actor = nullptr;
    object_under_mouse = id;
  }
  selection_kind = type;
  release_actor_registry(token);
}

void forget_under_mouse() { set_under_mouse(-1, SELECTION_GROUND); }

int register_older(int id, int type) {
  if (!read_mouse_now) return 0;
  int8_t pixel[3] = {0, 0, 0};
  glReadBuffer(GL_BACK);
  glReadPixels(mouse_x, window_height - mouse_y, 1, 1, GL_RGB, GL_BYTE, pixel);
  if (memcmp(pixel, last_pixel, sizeof(pixel)) == 0) return 0;
  memcpy(last_pixel, pixel, sizeof(pixel));
  if (type == SELECTION_TEXT) return 0;
  set_under_mouse(id, type);
  return 1;
}

bool multitexture_available() { return gl_extension_present(arb_multitexture) && p_glActiveTextureARB; }

void set_pick_colour(int entry, bool program) {
  uint8_t rgba[4];
  selection_colour(entry, rgba);
  if (program && p_glVertexAttrib4Nub)
    p_glVertexAttrib4Nub(PICK_COLOUR_ATTRIBUTE, rgba[0], rgba[1], rgba[2], rgba[3]);
  else
    glColor4ub(rgba[0], rgba[1], rgba[2], rgba[3]);
  const GLfloat constant[4] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
}

void draw_picked_object(int entry, int id) {
  if (id < 0 || id >= MAX_OBJECTS_3D || !object3d_table[id]) return;
  object3d_instance* object = object3d_table[id];
  o3d_model* model = object->model;
  if (!model) return;
  // A stripped model is read again before its materials can be counted.
  if (o3d_model_needs_reading(model)) {
    if (model->read_failed) return;
    end_3d_object_drawing();
    if (!read_o3d_file(model)) return;
  }
  set_pick_colour(entry, false);
  for (int m = 0; m < model->material_count; ++m) {
    const bool alpha = model->materials[m].options != 0;
    if (alpha) {
      glEnable(GL_ALPHA_TEST);
      glEnable(GL_TEXTURE_2D);
      glDisable(GL_CULL_FACE);
    } else {
      glDisable(GL_ALPHA_TEST);
      glDisable(GL_TEXTURE_2D);
      glEnable(GL_CULL_FACE);
    }
    draw_3d_object_material(object, m, 0, alpha ? 1 : 0, 0);
  }
}

void draw_picked_actor(int entry, int id, bool program) {
  set_pick_colour(entry, program);
  actor_record* actor = nullptr;
  actor_registry_token token = acquire_registry_actor_by_id(id, &actor);
  if (!token) return;
  const bool alpha = actor->has_alpha && !actor->ghost;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  if (alpha) {
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
  }
  render_actor_model(actor, 0, alpha ? 1 : 0, 0);
  glPopAttrib();
  release_actor_registry(token);
}

// Reads the block around the mouse; what lies outside the viewport stays 0, which names no
// entry.
void read_block(uint8_t block[BLOCK_PIXELS * 4]) {
  memset(block, 0, BLOCK_PIXELS * 4);
  GLint viewport[4] = {0, 0, window_width, window_height};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int x0 = mouse_x - BLOCK_HALF, y0 = window_height - mouse_y - BLOCK_HALF;
  const int left = x0 > viewport[0] ? x0 : viewport[0];
  const int bottom = y0 > viewport[1] ? y0 : viewport[1];
  const int right = x0 + SELECTION_BLOCK < viewport[0] + viewport[2] ? x0 + SELECTION_BLOCK : viewport[0] + viewport[2];
  const int top = y0 + SELECTION_BLOCK < viewport[1] + viewport[3] ? y0 + SELECTION_BLOCK : viewport[1] + viewport[3];
  if (left >= right || bottom >= top) return;
  uint8_t part[BLOCK_PIXELS * 4];
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(left, bottom, right - left, top - bottom, GL_RGBA, GL_UNSIGNED_BYTE, part);
  const int width = right - left;
  for (int row = 0; row < top - bottom; ++row)
    memcpy(&block[((bottom - y0 + row) * SELECTION_BLOCK + (left - x0)) * 4], &part[row * width * 4],
           static_cast<size_t>(width) * 4);
}

void draw_entries_in_pick_colours() {
  const int count = static_cast<int>(entries.size());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_CONSTANT_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
  glAlphaFunc(GL_GREATER, PICK_ALPHA_TEST);

  for (int i = 0; i < count; ++i)
    if (entries[i].type == SELECTION_3D_OBJECT) draw_picked_object(i, entries[i].id);
  end_3d_object_drawing();
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_CULL_FACE);

  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  // Without a loaded program the actors take the colour as their vertex colour.
  const bool program = use_animation_program && actor_animation_programs_loaded();
  if (program) set_actor_animation_program(SELECTION_PROGRAM, 0);
  for (int i = 0; i < count; ++i) {
    const int type = entries[i].type;
    if (is_actor_type(type))
      draw_picked_actor(i, entries[i].id, program);
    else if (type != SELECTION_3D_OBJECT)
      LOG_ERROR("Invalid selection type (%d)!", type);
  }
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (program) {
    if (p_glVertexAttrib4f) p_glVertexAttrib4f(PICK_COLOUR_ATTRIBUTE, 1.0f, 1.0f, 1.0f, 1.0f);
    stop_actor_animation_program();
  }
}

void evaluate_collected_frame() {
  forget_under_mouse();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The ground and the 2D objects fill the depth buffer, so that what they hide is not picked.
  render_ground_tiles();
  draw_visible_2d_objects();
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  if (multitexture_available()) {
    if (p_glClientActiveTextureARB) p_glClientActiveTextureARB(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (p_glClientActiveTextureARB) p_glClientActiveTextureARB(GL_TEXTURE0);
  }
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glDisable(GL_TEXTURE_GEN_Q);
  glReadBuffer(GL_BACK);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  if (multitexture_available()) {
    p_glActiveTextureARB(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    p_glActiveTextureARB(GL_TEXTURE0);
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  draw_entries_in_pick_colours();

  uint8_t block[BLOCK_PIXELS * 4];
  read_block(block);
  const int best = best_selection_entry(block, entries.data(), static_cast<int>(entries.size()));
  if (best >= 0) set_under_mouse(entries[best].id, entries[best].type);

  entries.clear();
  glPopAttrib();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (multitexture_available()) {
    p_glActiveTextureARB(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    p_glActiveTextureARB(GL_TEXTURE0);
    if (p_glClientActiveTextureARB) p_glClientActiveTextureARB(GL_TEXTURE0);
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  last_bound_texture = -1;
}

}  // namespace

int register_selectable_object(int id, int type) {
  if (!use_new_selection) return register_older(id, type);
  // This frame collects while the read-mouse flag is set (the pass copied it into collecting
  // for the next frame's pick).
  if (type == SELECTION_GROUND || type == SELECTION_TEXT || !read_mouse_now) return 0;
  if (entries.size() >= static_cast<size_t>(MAX_SELECTION_ENTRIES)) {
    // Later entries' colours would repeat earlier ones' and be taken for them.
    if (!entries_overflow_logged) LOG_WARNING("More than %d objects to pick in one frame", MAX_SELECTION_ENTRIES);
    entries_overflow_logged = 1;
    return 0;
  }
  entries.push_back({id, type});
  return 0;
}

int selection_entry_count() { return static_cast<int>(entries.size()); }
const selection_entry* selection_entries() { return entries.data(); }
void clear_selection_entries() { entries.clear(); }

void render_selection_buffer() {
  if (!use_new_selection) {
    if (read_mouse_now) {
      memset(last_pixel, 0, sizeof(last_pixel));
      object_under_mouse = -1;
      selection_kind = SELECTION_GROUND;
    }
    return;
  }
  collected_before = collecting;
  collecting = read_mouse_now;
  if (collected_before) evaluate_collected_frame();
}

void selection_colour(int entry, uint8_t rgba[4]) {
  rgba[0] = static_cast<uint8_t>((entry >> 6) & 0xFE);
  rgba[1] = static_cast<uint8_t>((entry * 2) & 0xFF);
  rgba[2] = PICK_BLUE;
  rgba[3] = 255;
}

int selection_entry_of_pixel(const uint8_t* rgba) {
  if (rgba[2] != PICK_BLUE || (rgba[0] & 1) || (rgba[1] & 1)) return -1;
  return rgba[0] * 64 + rgba[1] / 2;
}

int best_selection_entry(const uint8_t* block, const selection_entry* entries_in, int count) {
  std::vector<float> scores(static_cast<size_t>(count > 0 ? count : 0), 0.0f);
  for (int row = 0; row < SELECTION_BLOCK; ++row)
    for (int column = 0; column < SELECTION_BLOCK; ++column) {
      const int entry = selection_entry_of_pixel(&block[(row * SELECTION_BLOCK + column) * 4]);
      if (entry < 0 || entry >= count) continue;
      if (entries_in[entry].type > SELECTION_3D_OBJECT) {
        LOG_ERROR("Invalid selection type!");
        continue;
      }
      const float dx = static_cast<float>(column - BLOCK_HALF), dy = static_cast<float>(row - BLOCK_HALF);
      const float score = CENTRE_SCORE - dx * dx * dy * dy;
      if (score > 0.0f) scores[static_cast<size_t>(entry)] += score;
    }
  int best = -1;
  float best_score = 0.0f;
  for (int i = 0; i < count; ++i)
    if (scores[static_cast<size_t>(i)] > best_score) {
      best_score = scores[static_cast<size_t>(i)];
      best = i;
    }
  return best;
}
