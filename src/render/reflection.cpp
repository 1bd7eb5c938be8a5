// Water and reflection: the reflection target and its orientation probe, the water mesh,
// and the mirrored pass. The mirror is the plane z = water_depth_offset: the scene is drawn
// with z flipped around it, front faces culled (the flip turns every triangle), and limited to
// the pixels under reflecting water by a depth mask and, without a frame buffer, by the
// stencil or a clip plane. Main thread only.
#include "render/reflection.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "actors/actor_drawing.h"
#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/framebuffers.h"
#include "gfx/gl_window.h"
#include "gfx/two_d.h"
#include "gfx/video_options.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/sky.h"
#include "render/sky_definitions.h"
#include "render/water.h"
#include "world/map_loader.h"
#include "world/objects.h"
#include "world/tile_map.h"
#include "world/weather.h"

// Turns the water tiles the culling tree lists into one array of quads and draws the world
// mirrored under those that reflect, into a texture target or straight into the window. In a frame
// prepare_reflection_target comes first, with the camera matrices already set, and
// render_water_reflection follows; both ask frame_buffer_reflection which way to go. The two tile
// counts split the shared mesh, so a draw of the reflecting part starts at water_plain_tile_count.
// Target and mesh room are made outside the frame. The passes put matrices, viewport and frame
// buffer 0 back before they return.
int show_reflection = 1;
int use_frame_buffer = 0;

// Run state: the target follows the window and the options; the flip is probed once.
GLuint reflection_frame_buffer = 0;
GLuint reflection_depth_buffer = 0;
GLuint reflection_texture = 0;
int reflection_width = 0;
int reflection_height = 0;
int reflection_target_complete = 0;
int reflection_flip = 0;
float reflection_texgen_planes[16] = {};

// Run state: the mesh's room follows the map, its content the current view.
float* water_mesh = nullptr;
int water_mesh_capacity = 0;
int water_plain_tile_count = 0;
int water_tile_count = 0;
GLuint water_mesh_buffer = 0;
GLuint water_vertex_array = 0;

namespace {

constexpr int FLOATS_PER_TILE = 8;
constexpr int BYTES_PER_TILE = FLOATS_PER_TILE * static_cast<int>(sizeof(float));
constexpr float DUNGEON_WATER_COLOUR[4] = {0.0f, 0.21f, 0.34f, 1.0f};

bool frame_buffers_available() {
  return gl_extension_present(ext_framebuffer_object) && p_glGenFramebuffersEXT && p_glBindFramebufferEXT &&
         p_glCheckFramebufferStatusEXT;
}

bool vertex_buffers_available() {
  return gl_extension_present(arb_vertex_buffer_object) && p_glGenBuffersARB && p_glBindBufferARB &&
         p_glBufferDataARB && p_glBufferSubDataARB;
}

// Judges whichever frame buffer is bound at the moment, so the caller binds the one it means
// first.
bool target_is_complete() {
  return p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
}

// Smallest power of two not below n: 800 gives 1024, 1024 stays, and 1 or less gives 1. The bound
// at 1 << 30 keeps the shift from overflowing an int.
int round_up_to_power_of_two(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// col-major 4x4 product a x b
void multiply(float out[16], const float a[16], const float b[16]) {
  // The result is gathered here first because out may be the same array as a, as it is when
  // prepare_frame_buffer_target chains its products.
  float r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * c + k];
      r[4 * c + row] = sum;
    }
  memcpy(out, r, sizeof(r));
}

bbox_view* current_view() {
  return main_bbox_tree ? &main_bbox_tree->views[main_bbox_tree->current_view] : nullptr;
}

// The stored sky projection's y row negated: the flipped target's sky matches its scene.
void flip_sky_projection() {
  for (int c = 0; c < 4; ++c) far_projection_matrix[4 * c + 1] = -far_projection_matrix[4 * c + 1];
}

// Paints with the current GL colour; the caller sets it and switches texture, lighting and depth
// test off beforehand.
void fill_view_with_colour(int width, int height) {
  push_2d_mode_sized(width, height);
  glBegin(GL_QUADS);
  glVertex2i(0, 0);
  glVertex2i(0, height);
  glVertex2i(width, height);
  glVertex2i(width, 0);
  glEnd();
  pop_2d_mode();
}

// The mesh holds only x and y, so its vertices lie at z = 0 and the translation brings them to the
// water's height. The reflecting tiles are the tail of the mesh, after the plain ones.
void draw_reflecting_quads() {
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, water_depth_offset);
  draw_water_mesh_quads(water_plain_tile_count, water_tile_count - water_plain_tile_count);
  glPopMatrix();
}

// The far depth under reflecting water, the nearest everywhere else: only pixels under
// reflecting water can then be drawn.
void draw_reflection_depth_mask() {
  // With depth 0 everywhere no fragment can pass GL_LESS later. The reflecting tiles then write
  // exactly 1.0 through the collapsed depth range; GL_ALWAYS is needed because 1.0 would fail
  // against the cleared 0. The depth test stays enabled since GL writes no depth without it.
  // Culling is off so that the quads also count when drawn under the mirrored matrix, where their
  // winding is reversed.
  glClearDepth(0.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDepthRange(1.0, 1.0);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  draw_reflecting_quads();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthRange(0.0, 1.0);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
}

// Stores the texture matrix and clears the target, filling it with the base colour when no
// sky will be drawn into it.
void prepare_frame_buffer_target() {
  float projection[16], model_view[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
  // Maps clip coordinates from -1..1 to texture coordinates 0..1: after the divide, -1 becomes 0,
  // 0 becomes 0.5 and 1 becomes 1. The full product is bias x projection x model-view x lift,
  // applied to a mesh vertex from right to left; lift repeats the translation of
  // draw_reflecting_quads, as the vertices carry no height.
  const float bias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f};
  const float lift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, water_depth_offset, 1};
  multiply(reflection_texgen_planes, bias, projection);
  multiply(reflection_texgen_planes, reflection_texgen_planes, model_view);
  multiply(reflection_texgen_planes, reflection_texgen_planes, lift);

  // Binding a frame buffer leaves the viewport alone, so the window's is saved here and put back
  // after the target is cleared at its own size.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, reflection_frame_buffer);
  glViewport(0, 0, reflection_width, reflection_height);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!skybox_show_sky || map_is_dungeon) fill_view_with_colour(reflection_width, reflection_height);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace

const float* water_base_colour() { return map_is_dungeon ? DUNGEON_WATER_COLOUR : sky_colour; }

// Options and target can change between frames, so this is worked out at each call. When it gives
// 0, for instance with water shader quality 0 or an incomplete target, the reflection is drawn
// directly into the window.
int frame_buffer_reflection() {
  return show_reflection && use_frame_buffer && water_shader_quality > 0 && reflection_frame_buffer &&
         reflection_target_complete && frame_buffers_available();
}

void rebuild_reflection_target(int width, int height) {
  if (!frame_buffers_available()) return;
  GLint limit = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &limit);
  // A limit still at 0 means the query gave nothing, and the size is then left as asked.
  if (limit > 0) {
    if (width > limit) width = limit;
    if (height > limit) height = limit;
  }
  // Returning before the old target is freed keeps it usable when the window reports an empty
  // size.
  if (width < 1 || height < 1) return;
  // Without support for other sizes, 1280 x 720 becomes 2048 x 1024.
  if (!gl_extension_present(arb_texture_non_power_of_two) && !gl_version_at_least(2, 0)) {
    width = round_up_to_power_of_two(width);
    height = round_up_to_power_of_two(height);
  }
  free_reflection_framebuffer();
  create_colour_render_target(width, height, &reflection_frame_buffer, &reflection_depth_buffer, nullptr,
                              &reflection_texture);
  reflection_width = width;
  reflection_height = height;
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, reflection_frame_buffer);
  reflection_target_complete = target_is_complete();
  if (!reflection_target_complete) {
    report_framebuffer_status(__FILE__, __LINE__);
    LOG_ERROR("The water reflection's frame buffer is incomplete; reflecting without it");
  }
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  log_pending_gl_errors(__FILE__, __LINE__);
}

void free_reflection_framebuffer() {
  if (frame_buffers_available() || reflection_frame_buffer)
    delete_colour_render_target(&reflection_frame_buffer, &reflection_depth_buffer, nullptr, &reflection_texture);
  // With the complete flag at 0, frame_buffer_reflection answers 0 until a new target has been
  // made and checked.
  reflection_width = reflection_height = 0;
  reflection_target_complete = 0;
}

void probe_reflection_fbo_orientation() {
  if (!frame_buffers_available()) return;
  GLuint frame_buffer = 0, texture = 0;
  create_colour_render_target(1, 2, &frame_buffer, nullptr, nullptr, &texture);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame_buffer);
  if (target_is_complete()) {
    // Saves viewport, clear colour, enables and matrix mode, but not the matrices themselves;
    // those need the pushes and pops of their own. An incomplete probe target skips all this and
    // leaves reflection_flip as it was.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, 1, 2);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 2.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_POINTS);
    glVertex2f(0.5f, 0.5f);
    glEnd();
    uint8_t pixels[8] = {};
    glReadPixels(0, 0, 1, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // glReadPixels returns the bottom row first, four bytes a pixel, so pixels[4] is the red of
    // the upper pixel. The point was drawn at y = 0.5, in the lower one; red in the upper pixel
    // means the rows came out swapped.
    reflection_flip = pixels[4] != 0;
    LOG_INFO(reflection_flip ? "Frame buffer texture appears upside down, flipping water reflection"
                             : "Frame buffer texture looks right, not flipping water reflection");
  }
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  delete_colour_render_target(&frame_buffer, nullptr, nullptr, &texture);
  log_pending_gl_errors(__FILE__, __LINE__);
}

void reserve_water_mesh(int tiles) {
  if (tiles < 0) tiles = 0;
  const bool buffers = vertex_buffers_available();
  // Enough room is not sufficient to stop here: when buffers are available but none exists yet,
  // the code goes on to make one for the present capacity. The room never shrinks before
  // free_water_mesh.
  if (tiles <= water_mesh_capacity && !(buffers && !water_mesh_buffer)) return;
  if (tiles > water_mesh_capacity) {
    // Room for one tile at least: a map without water keeps a valid (empty) mesh.
    const size_t room = static_cast<size_t>(tiles > 0 ? tiles : 1) * BYTES_PER_TILE;
    // On failure realloc leaves the old block valid, so water_mesh is replaced only after the
    // check.
    float* grown = static_cast<float*>(realloc(water_mesh, room));
    if (!grown) {
      LOG_ERROR("Out of memory for the water of %d tiles; the water stays as it was", tiles);
      return;
    }
    water_mesh = grown;
    water_mesh_capacity = tiles;
  }
  // The buffer's content is undefined once it is allocated anew, so nothing may be drawn from it.
  // The mesh stays empty until build_water_mesh finds a view with fresh water ranges.
  water_plain_tile_count = water_tile_count = 0;
  if (!buffers) return;
  if (!water_mesh_buffer) p_glGenBuffersARB(1, &water_mesh_buffer);
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, water_mesh_buffer);
  p_glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(water_mesh_capacity) * BYTES_PER_TILE, nullptr,
                    GL_DYNAMIC_DRAW_ARB);
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  setup_water_vertex_array();
}

void free_water_mesh() {
  free(water_mesh);
  water_mesh = nullptr;
  water_mesh_capacity = water_plain_tile_count = water_tile_count = 0;
  if (water_mesh_buffer && p_glDeleteBuffersARB) p_glDeleteBuffersARB(1, &water_mesh_buffer);
  water_mesh_buffer = 0;
  // The vertex array holds no memory of its own and goes with the context; only its name is
  // forgotten, so that the next context makes its own.
  water_vertex_array = 0;
}

void build_water_mesh() {
  bbox_view* view = current_view();
  if (!view) return;
  // Both kinds share one packed array, so a change in either range rebuilds both. Only bit 0 of
  // each mark is read and cleared; the other bits are left as they are. Without fresh ranges the
  // last mesh stays in use.
  const uint32_t fresh = (view->fresh[BBOX_WATER_TILE] | view->fresh[BBOX_REFLECTING_WATER_TILE]) & 1u;
  if (!fresh) return;
  view->fresh[BBOX_WATER_TILE] &= ~1u;
  view->fresh[BBOX_REFLECTING_WATER_TILE] &= ~1u;
  int n = 0;
  for (int type : {BBOX_WATER_TILE, BBOX_REFLECTING_WATER_TILE}) {
    for (uint32_t i = view->start[type]; i < view->stop[type]; ++i) {
      // The room follows the map's water; a view never lists more, but never write past it.
      if (n >= water_mesh_capacity) break;
      // The id packs the tile's place: the low 12 bits are x, the rest y. Id 20483 (5 x 4096 + 3)
      // is tile (3, 5), which covers x 9 to 12 and y 15 to 18.
      const uint32_t id = view->items[i].id;
      const int tx = static_cast<int>(id & 0xFFF);
      const int ty = static_cast<int>(id >> 12);
      float x0 = 3.0f * tx, y0 = 3.0f * ty, x1 = x0 + 3.0f, y1 = y0 + 3.0f;
      // Tiles on the map's border are stretched outwards by the margin, so the water runs on past
      // the edge of the map.
      if (tx == 0) x0 -= map_edge_margin;
      if (ty == 0) y0 -= map_edge_margin;
      if (tx == map_width - 1) x1 += map_edge_margin;
      if (ty == map_height - 1) y1 += map_edge_margin;
      const float corners[FLOATS_PER_TILE] = {x0, y1, x0, y0, x1, y0, x1, y1};
      memcpy(water_mesh + static_cast<size_t>(n) * FLOATS_PER_TILE, corners, sizeof(corners));
      ++n;
    }
    // Taken between the two kinds, this is the index of the first reflecting tile; it holds only
    // while the plain type comes first in the loop.
    if (type == BBOX_WATER_TILE) water_plain_tile_count = n;
  }
  water_tile_count = n;
  // Only the n tiles in use are uploaded. The copy in memory stays complete, so
  // draw_water_mesh_quads can use either source.
  if (water_mesh_buffer && vertex_buffers_available() && n > 0) {
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, water_mesh_buffer);
    p_glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, static_cast<GLsizeiptrARB>(n) * BYTES_PER_TILE, water_mesh);
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  }
}

void draw_water_mesh_quads(int first, int count) {
  if (count <= 0) return;
  const bool from_buffer = use_vertex_buffers && water_mesh_buffer && vertex_buffers_available();
  glEnableClientState(GL_VERTEX_ARRAY);
  if (from_buffer) {
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, water_mesh_buffer);
    // With a buffer bound the pointer is an offset into it, so null means its start. The buffer is
    // unbound after the draw, or later client-memory pointers would be read as offsets too.
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
  } else {
    glVertexPointer(2, GL_FLOAT, 0, water_mesh);
  }
  glDrawArrays(GL_QUADS, first * 4, count * 4);
  if (from_buffer) p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void prepare_reflection_target() {
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glColor4fv(water_base_colour());
  if (frame_buffer_reflection()) {
    prepare_frame_buffer_target();
  } else {
    // Without a target the base colour goes straight onto the window under the reflecting tiles,
    // and it remains visible wherever the mirrored pass draws nothing.
    build_water_mesh();
    draw_reflecting_quads();
  }
  glPopAttrib();
}

void render_water_reflection() {
  if (!main_bbox_tree) return;
  update_main_view_frustum();
  // The mesh must come from the main view whatever view the caller had selected; that one is put
  // back at once.
  const int previous_view = main_bbox_tree->current_view;
  main_bbox_tree->current_view = BBOX_MAIN_VIEW;
  build_water_mesh();
  main_bbox_tree->current_view = previous_view;
  // Leaves before any drawing state is touched when no reflecting tile is visible.
  if (water_tile_count - water_plain_tile_count <= 0) return;
  const float h = water_depth_offset;

  draw_reflection_depth_mask();

  // Held for the whole pass, so that the undoing at the end matches the set-up here.
  const bool into_target = frame_buffer_reflection();
  GLint stencil_bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
  const bool stencil = !into_target && stencil_bits > 0;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (into_target) {
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, reflection_frame_buffer);
    glViewport(0, 0, reflection_width, reflection_height);
    if (reflection_flip) {
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glScalef(1.0f, -1.0f, 1.0f);
      glMatrixMode(GL_MODELVIEW);
      flip_sky_projection();
    }
  } else if (stencil) {
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    // Marks the pixels of the reflecting tiles with 1. All three operations replace, so the mark
    // is set whether or not the depth test passes. Depth writes are off because the tiles' own
    // depth would otherwise overwrite the mask's far value and hide the mirrored scene behind it.
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    draw_reflecting_quads();
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  }

  // The mirror in the plane z = h.
  glPushMatrix();
  // Read from the last call to the first, a point goes from z to z - h, then h - z, then 2h - z.
  // With h = -0.25 a point at z = 1 lands at -1.5, while one on the water at -0.25 stays put.
  glTranslatef(0.0f, 0.0f, h);
  glCullFace(GL_FRONT);
  glScalef(1.0f, 1.0f, -1.0f);
  glTranslatef(0.0f, 0.0f, -h);
  glNormal3f(0.0f, 0.0f, 1.0f);
  // GL transforms a light's position by the model-view matrix current at the call, so the same
  // position is given again to mirror the light with the scene.
  set_sun_light_position(sun_light_position);

  if (skybox_show_sky) {
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -sky_vertical_offset());
    const bool clip = !into_target && !stencil;
    if (clip) {
      const GLdouble plane[4] = {0.0, 0.0, -h, 0.0};
      // GL fixes the plane with the model-view matrix of this moment, so the call has to follow
      // the mirror and the sky's offset.
      glClipPlane(GL_CLIP_PLANE0, plane);
      glEnable(GL_CLIP_PLANE0);
    }
    draw_sky_layer();
    if (clip) glDisable(GL_CLIP_PLANE0);
    glPopMatrix();
    // The sky clears the depth buffer for its own layers; without stencil the mask is all
    // that keeps the mirrored scene under the water, so it is laid again. (The mask lies in
    // the mirrored model-view now: the plane z = h maps onto itself.)
    if (clip) draw_reflection_depth_mask();
  }

  if (far_reflection_plane > 0.0f) {
    apply_lightning_light();
    // The passes below run with the reflection view current; the caller's view is restored after
    // them. The water mesh keeps the main view's tiles throughout.
    const int view = main_bbox_tree->current_view;
    main_bbox_tree->current_view = BBOX_REFLECTION_VIEW;
    update_reflection_view_frustum(h);
    main_bbox_tree->current_view = BBOX_REFLECTION_VIEW;
    push_oblique_reflection_projection();
    draw_opaque_3d_pass();
    draw_ground_3d_pass();
    draw_alpha_tested_3d_pass();
    draw_actors_and_banners(0, 1);
    draw_lightning_bolt();
    pop_reflection_projection();
    main_bbox_tree->current_view = view;
  }

  glPopMatrix();
  glCullFace(GL_BACK);
  if (into_target) {
    if (reflection_flip) {
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      flip_sky_projection();
    }
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  } else if (stencil) {
    glDisable(GL_STENCIL_TEST);
  }
  // Given once more under the restored matrix; otherwise the light would stay mirrored for what is
  // drawn next.
  set_sun_light_position(sun_light_position);
  glColor3f(1.0f, 1.0f, 1.0f);
}

void fill_reflection_with_sky_gradient() {
  prepare_reflection_target();
  if (skybox_show_sky) return;
  // Fog darkens the gradient: a density of 0.25 leaves three quarters of each colour.
  const float fade = 1.0f - current_weather_fog_density();
  const bool into_target = frame_buffer_reflection();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The quad has to cover the surface it is drawn into: the target's size with a frame buffer,
  // else the current viewport's.
  const int width = into_target ? reflection_width : viewport[2];
  const int height = into_target ? reflection_height : viewport[3];
  if (into_target) {
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, reflection_frame_buffer);
    glViewport(0, 0, width, height);
  }
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  push_2d_mode_sized(width, height);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  // Corners top left, bottom left, bottom right, top right take the four gradient tables.
  const int corner_x[4] = {0, 0, width, width};
  const int corner_y[4] = {0, height, height, 0};
  for (int c = 0; c < 4; ++c) {
    // The remainder keeps the row inside the table even for an index of 120 or more; 125 would
    // read row 5.
    const float* colour = sky_gradient_colours[c][sky_gradient_index % SKY_GRADIENT_ROWS];
    glColor3f(colour[0] * fade, colour[1] * fade, colour[2] * fade);
    glVertex2i(corner_x[c], corner_y[c]);
  }
  glEnd();
  pop_2d_mode();
  glPopAttrib();
  if (into_target) {
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
}
