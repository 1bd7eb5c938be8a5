#include "render/shadows.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>

#include "actors/actor_drawing.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/framebuffers.h"
#include "gfx/gl_window.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/frustum.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/selection.h"
#include "render/sky_definitions.h"
#include "render/water.h"
#include "world/objects.h"
#include "world/tile_map.h"
#include "world/weather.h"

// Per run: the light's box and matrices, made again whenever the light moves.
sun_ortho_box_values sun_ortho_box = {13.0f, 10.0f, -10.0f, -30.0f, 6.0f};
float sun_projection_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float sun_view_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float shadow_texture_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float planar_shadow_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Per GL context: the shadow map, made by the option handlers or on first use, freed when an
// option or the window changes.
int shadow_map_size_pixels = 1024;
unsigned int shadow_fbo = 0;
unsigned int shadow_depth_texture = 0;
const unsigned int shadow_texture_target = GL_TEXTURE_2D;

namespace {

// The eye is 30 units from the light's box: the box reaches that far behind and before.
constexpr double BOX_DEPTH = 30.0;
constexpr double BOX_REACH = 3.75;   // below the ground and before the eye's far side
constexpr double BOX_LEAN = 100.0;   // how far a low light's box leans towards it
// The caster pass pushes depths away from the light so that lit faces do not shadow
// themselves.
constexpr float CASTER_OFFSET_FACTOR = 1.05f;
constexpr float CASTER_OFFSET_UNITS = 2.0f;
constexpr float CASTER_ALPHA_TEST = 0.05f;
// The shadowed floor is this much above the light's ambient colour.
constexpr float SHADOW_FLOOR_LIFT = 0.2f;
// The stencil path's dark quad: its reach around the camera's ground point and how dark a full
// white sun makes it.
constexpr float DARKENING_REACH = 20.0f;
constexpr float DARKENING_STRENGTH = 0.7f;
// An edge above the driver's limits comes down to the largest power of two it takes, from the
// smallest size of the options list on.
constexpr int SMALLEST_SHADOW_MAP = 256;

// Per GL context: set when the frame buffer came out incomplete, until it is made again.
int shadow_fbo_failed = 0;

// The light whose shadows are drawn: a flash lights the night, the sun the day.
const float* light_position() {
  return (!sun_is_up && lightning_active()) ? lightning_flash.position : sun_position;
}

bool frame_buffers_wanted() { return use_frame_buffer && gl_extension_present(ext_framebuffer_object); }

bool multitexture_available() { return gl_extension_present(arb_multitexture) && p_glActiveTextureARB; }

void active_unit(int unit) {
  if (multitexture_available()) p_glActiveTextureARB(static_cast<GLenum>(unit));
}

void client_active_unit(int unit) {
  if (p_glClientActiveTextureARB) p_glClientActiveTextureARB(static_cast<GLenum>(unit));
}

// out = a x b, column-major.
void multiply(float out[16], const double a[16], const double b[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = static_cast<float>(sum);
    }
}

void to_double(double out[16], const float in[16]) {
  for (int i = 0; i < 16; ++i) out[i] = in[i];
}

// The rotation glRotate makes about a unit axis, column-major.
void rotation(double out[16], double degrees, double x, double y, double z) {
  const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a), t = 1.0 - c;
  const double m[16] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                        t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                        t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                        0,                 0,                 0,                 1};
  memcpy(out, m, sizeof(m));
}

void make_light_matrices(const float light[4]) {
  const double length = std::sqrt(static_cast<double>(light[0]) * light[0] + static_cast<double>(light[1]) * light[1] +
                                  static_cast<double>(light[2]) * light[2]);
  // A light without a direction casts nothing anywhere: keep the last matrices.
  if (!(length > 0.0)) return;
  const double z = light[2] / length;
  const double a = std::acos(z < -1.0 ? -1.0 : z > 1.0 ? 1.0 : z);
  const double b = std::atan2(light[1] / length, light[0] / length);
  compute_sun_ortho_box(static_cast<float>(a));
  const sun_ortho_box_values& box = sun_ortho_box;
  const double l = -box.half_width, r = box.half_width, bottom = box.bottom, top = box.top;
  const double n = box.near_plane, f = box.far_plane;
  const double ortho[16] = {2.0 / (r - l), 0, 0, 0, 0, 2.0 / (top - bottom), 0, 0, 0, 0, -2.0 / (f - n), 0,
                            -(r + l) / (r - l), -(top + bottom) / (top - bottom), -(f + n) / (f - n), 1};
  for (int i = 0; i < 16; ++i) sun_projection_matrix[i] = static_cast<float>(ortho[i]);
  double about_x[16], about_z[16];
  rotation(about_x, -a * 180.0 / M_PI, 1, 0, 0);
  rotation(about_z, -b * 180.0 / M_PI - 90.0, 0, 0, 1);
  multiply(sun_view_matrix, about_x, about_z);
  const double bias[16] = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0.5, 1};
  double view[16], light_clip[16];
  float product[16];
  to_double(view, sun_view_matrix);
  multiply(product, ortho, view);
  to_double(light_clip, product);
  multiply(shadow_texture_matrix, bias, light_clip);
}

// Row r, column c: (P.L) delta(r, c) - L[r] P[c], with P the ground plane z = 0.
void make_planar_matrix(const float light[4]) {
  const float plane[4] = {0, 0, 1, 0};
  const float dot = plane[0] * light[0] + plane[1] * light[1] + plane[2] * light[2] + plane[3] * light[3];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) planar_shadow_matrix[4 * c + r] = (r == c ? dot : 0.0f) - light[r] * plane[c];
}

// The largest size not above the driver's limits for a depth texture (and its frame buffer),
// and without a frame buffer not above the window, whose depth buffer is copied; logged when it
// is below the wished one.
int shadow_size_within_limits(int wished, bool frame_buffer) {
  GLint texture_limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture_limit);
  GLint limit = texture_limit > 0 ? texture_limit : wished;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  if (viewport[0] > 0 && viewport[0] < limit) limit = viewport[0];
  if (viewport[1] > 0 && viewport[1] < limit) limit = viewport[1];
  if (frame_buffer) {
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &renderbuffer);
    if (renderbuffer > 0 && renderbuffer < limit) limit = renderbuffer;
  } else {
    const int window = window_width < window_height ? window_width : window_height;
    if (window > 0 && window < limit) limit = window;
  }
  if (wished <= limit) return wished;
  int size = SMALLEST_SHADOW_MAP;
  while (size * 2 <= limit) size *= 2;
  while (size > limit && size > 1) size /= 2;
  LOG_WARNING("Shadow map of %d pixels is above what the driver or the window allows (%d); using %d", wished, limit,
              size);
  return size;
}

// The depth texture of the copy path, with as many bits as the window's depth buffer.
void create_copy_texture() {
  shadow_map_size_pixels = shadow_size_within_limits(shadow_map_size_pixels, false);
  GLint bits = 16;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  const GLenum format = bits == 24 ? GL_DEPTH_COMPONENT24 : bits == 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT16;
  glGenTextures(1, &shadow_depth_texture);
  glBindTexture(GL_TEXTURE_2D, shadow_depth_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), shadow_map_size_pixels, shadow_map_size_pixels, 0,
               GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  last_bound_texture = -1;
}

// Culls the shadow view with the light's matrices loaded; the tree's current view is kept.
void cull_shadow_view() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(sun_projection_matrix);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(sun_view_matrix);
  // The map is drawn in whole units from the light; the fraction goes into the eye planes.
  glTranslatef(std::trunc(camera_x), std::trunc(camera_y), std::trunc(camera_z));
  update_shadow_view_frustum();
}

void end_light_matrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// The model-view of the scene's camera with only the fraction of the camera's position: the
// eye planes set under it meet the depth map, which moved by the whole units.
void load_camera_for_eye_planes() {
  glLoadIdentity();
  // The camera here never moves the eye to your actor's head in the first-person view, so
  // neither do the eye planes: they must meet the scene's own model-view.
  if (!first_person_view) glTranslatef(0.0f, 0.0f, -camera_zoom_level * camera_distance);
  glRotatef(camera_tilt, 1.0f, 0.0f, 0.0f);
  glRotatef(camera_rotation, 0.0f, 0.0f, 1.0f);
  glTranslatef(camera_x - std::trunc(camera_x), camera_y - std::trunc(camera_y), camera_z - std::trunc(camera_z));
}

// What may darken: the ambient light lifted, and by night under a flash its colour lifted.
void shadow_floor_colour(float out[4]) {
  float ambient[4] = {0, 0, 0, 1};
  glGetLightfv(GL_LIGHT7, GL_AMBIENT, ambient);
  const bool flash = !sun_is_up && lightning_active();
  for (int i = 0; i < 3; ++i) {
    out[i] = ambient[i] + SHADOW_FLOOR_LIFT;
    if (flash && LIGHTNING_COLOUR[i] + SHADOW_FLOOR_LIFT > out[i]) out[i] = LIGHTNING_COLOUR[i] + SHADOW_FLOOR_LIFT;
  }
  out[3] = 1.0f;
}

void set_units(int base, int detail, int shadow) {
  base_unit = base;
  detail_unit = detail;
  shadow_unit = shadow;
}

// The water samples the shadow map on a unit of its own, under its own programs.
void draw_water_with_shadow_map() {
  active_unit(GL_TEXTURE0 + WATER_SHADOW_UNIT);
  glBindTexture(GL_TEXTURE_2D, shadow_depth_texture);
  active_unit(GL_TEXTURE0);
  draw_water_surface();
}

void draw_with_shadow_map(int water) {
  if (water) draw_water_with_shadow_map();
  set_default_gl_material();
  const GLboolean fog = glIsEnabled(GL_FOG);
  glDisable(GL_FOG);
  set_units(GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE0);
  shadow_map_unit_active = 1;
  active_unit(shadow_unit);
  glEnable(GL_TEXTURE_2D);
  setup_shadow_texture_unit();
  configure_shadow_texture_unit();
  active_unit(base_unit);
  client_active_unit(base_unit);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (fog) glEnable(GL_FOG);

  glNormal3f(0.0f, 0.0f, 1.0f);
  render_ground_tiles();
  draw_visible_2d_objects();
  register_selectable_object(0, SELECTION_GROUND);
  draw_opaque_3d_pass();
  draw_ground_3d_pass();
  draw_actors_and_banners(1, 3);
  draw_alpha_tested_3d_pass();
  draw_blended_3d_pass();

  active_unit(shadow_unit);
  turn_off_texture_coord_generation();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  active_unit(detail_unit);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  active_unit(base_unit);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  shadow_map_unit_active = 0;
  set_units(GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2);
  active_unit(base_unit);
  client_active_unit(base_unit);
  glEnable(GL_TEXTURE_2D);
  last_bound_texture = -1;
}

void draw_ground_objects_unlit() {
  static const int types[] = {10, 11, 12, 13};
  draw_3d_types_as_pass(types, 4, 1, 0);
}

void draw_opaque_objects_for_shadows() {
  register_selectable_object(0, SELECTION_TEXT);
  static const int types[] = {14, 15, 16, 17};
  draw_3d_types_as_pass(types, 4, 1, 1);
}

// A black quad over the marked pixels, as dark as the sun is bright.
void darken_marked_pixels() {
  const float strength =
      DARKENING_STRENGTH * (current_light_diffuse[0] + current_light_diffuse[1] + current_light_diffuse[2]) / 3.0f;
  const float x = -camera_x, y = -camera_y;
  glColor4f(0.0f, 0.0f, 0.0f, strength);
  glBegin(GL_QUADS);
  glVertex3f(x - DARKENING_REACH, y - DARKENING_REACH, 0.0f);
  glVertex3f(x + DARKENING_REACH, y - DARKENING_REACH, 0.0f);
  glVertex3f(x + DARKENING_REACH, y + DARKENING_REACH, 0.0f);
  glVertex3f(x - DARKENING_REACH, y + DARKENING_REACH, 0.0f);
  glEnd();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void draw_with_stencil(int water) {
  glNormal3f(0.0f, 0.0f, 1.0f);
  if (water) draw_water_surface();
  configure_shadow_texture_unit();
  render_ground_tiles();
  draw_visible_2d_objects();
  register_selectable_object(0, SELECTION_GROUND);
  draw_ground_objects_unlit();

  // Without a stencil buffer every pixel would pass the test: no darkening rather than a dark
  // screen.
  GLint stencil_bits = 0;
  if (have_stencil) glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
  if (stencil_bits > 0) {
    cull_shadow_view();
    end_light_matrices();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_CURRENT_BIT |
                 GL_POLYGON_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The marks are this pass's alone: what an earlier pass of the frame (the mirrored scene)
    // left in the stencil buffer would darken the wrong pixels.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, ~0u);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    // The casters flattened onto the ground along the light: the marks lie where the shadows
    // fall, not over the casters themselves.
    glPushMatrix();
    glMultMatrixf(planar_shadow_matrix);
    draw_shadow_casters();
    glPopMatrix();

    glStencilFunc(GL_EQUAL, 1, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    if (render_fog) glEnable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    darken_marked_pixels();
    glPopAttrib();
    glDisable(GL_STENCIL_TEST);
  }

  draw_opaque_objects_for_shadows();
  draw_actors_and_banners(1, 0);
  draw_blended_3d_pass();
}

}  // namespace

void compute_sun_ortho_box(float angle) {
  const double r = window_height > 0 ? static_cast<double>(window_width) / window_height : 1.0;
  const double d = std::sqrt(r * r + BOX_DEPTH * BOX_DEPTH);
  const double s = std::sin(angle), c = std::cos(angle);
  sun_ortho_box.half_width = static_cast<float>(d);
  sun_ortho_box.top = static_cast<float>(std::sqrt((d * s) * (d * s) + (BOX_DEPTH * c) * (BOX_DEPTH * c)));
  sun_ortho_box.bottom = static_cast<float>(-std::sqrt((d * c) * (d * c) + (BOX_REACH * s) * (BOX_REACH * s)));
  sun_ortho_box.near_plane =
      static_cast<float>(-std::sqrt((BOX_LEAN * s) * (BOX_LEAN * s) + (BOX_DEPTH * c) * (BOX_DEPTH * c)));
  sun_ortho_box.far_plane = static_cast<float>(std::sqrt((BOX_REACH * c) * (BOX_REACH * c) + (d * s) * (d * s)));
}

void update_sun_projection() {
  const float* light = light_position();
  // Both paths cull their casters in the light's view; the stencil path also flattens them.
  make_light_matrices(light);
  if (!use_shadow_mapping) make_planar_matrix(light);
  if (main_bbox_tree) main_bbox_tree->views[BBOX_SHADOW_VIEW].marked = 1;
}

void create_shadow_fbo() {
  if (!gl_extension_present(ext_framebuffer_object) || !p_glCheckFramebufferStatusEXT) return;
  shadow_fbo_failed = 0;
  shadow_map_size_pixels = shadow_size_within_limits(shadow_map_size_pixels, true);
  resize_depth_render_target(shadow_map_size_pixels, shadow_map_size_pixels, &shadow_fbo, &shadow_depth_texture);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, shadow_fbo);
  const GLenum status = p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  last_bound_texture = -1;
  if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return;
  LOG_ERROR("The shadow map's frame buffer is incomplete (status 0x%x); shadows fall back to the stencil method",
            status);
  delete_depth_render_target(&shadow_fbo, &shadow_depth_texture);
  shadow_fbo_failed = 1;
}

void release_shadow_fbo() {
  if (gl_extension_present(ext_framebuffer_object)) delete_depth_render_target(&shadow_fbo, &shadow_depth_texture);
  shadow_fbo_failed = 0;
}

int shadow_map_in_use() { return use_shadow_mapping && !shadow_fbo_failed ? 1 : 0; }

void render_shadow_depth_map() {
  if (!shadow_map_in_use()) return;
  const bool frame_buffer = frame_buffers_wanted();
  if (frame_buffer && !shadow_fbo) {
    create_shadow_fbo();
    if (!shadow_fbo) return;
  }
  if (!frame_buffer && !shadow_depth_texture) create_copy_texture();
  const int size = shadow_map_size_pixels;

  if (frame_buffer) {
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, shadow_fbo);
    p_glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, shadow_depth_texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // Cleared whole before the scissor: the border keeps the far depth, so that what lies
  // outside the light's box is never in shadow.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glViewport(0, 0, size, size);
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 1, size - 2, size - 2);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  if (glIsEnabled(GL_FOG)) glDisable(GL_FOG);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

  cull_shadow_view();
  const int previous_view = main_bbox_tree ? main_bbox_tree->current_view : 0;
  if (main_bbox_tree) main_bbox_tree->current_view = BBOX_SHADOW_VIEW;
  draw_shadow_casters();
  if (main_bbox_tree) main_bbox_tree->current_view = previous_view;

  if (!frame_buffer) {
    glBindTexture(GL_TEXTURE_2D, shadow_depth_texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  end_light_matrices();
  glPopAttrib();
  glBindTexture(GL_TEXTURE_2D, 0);
  last_bound_texture = -1;
  if (frame_buffer) {
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
  }
}

void draw_type_as_caster(int type) {
  if (!main_bbox_tree || type < BBOX_3D_OBJECT_FIRST || type > BBOX_3D_OBJECT_LAST) return;
  const bbox_view& view = main_bbox_tree->views[main_bbox_tree->current_view];
  if (!view.items || view.start[type] >= view.stop[type]) return;
  // type - 2: bit 1 clear for the alpha-tested materials, whose holes must not cast.
  const bool alpha = ((type - BBOX_3D_OBJECT_FIRST) & 2) == 0;
  if (alpha) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, CASTER_ALPHA_TEST);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  for (uint32_t i = view.start[type]; i < view.stop[type]; ++i) {
    const uint32_t item_id = view.items[i].id;
    const uint32_t object_id = item_id / 4096;
    if (object_id >= MAX_OBJECTS_3D) continue;
    object3d_instance* object = object3d_table[object_id];
    if (!object) continue;
    if (object->model && object->model->cache_entry) {
      object->model->cache_entry->last_used = loop_time_ms;
      ++object->model->cache_entry->hits;
    }
    if (object->display) draw_3d_object_material(object, static_cast<int>(item_id & 0xFFF), 0, alpha ? 1 : 0, 0);
  }
  end_3d_object_drawing();
  if (alpha) glDisable(GL_ALPHA_TEST);
  glEnable(GL_TEXTURE_2D);
}

void draw_shadow_casters() {
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(CASTER_OFFSET_FACTOR, CASTER_OFFSET_UNITS);
  glEnable(GL_CULL_FACE);
  glDisable(GL_COLOR_MATERIAL);
  glEnableClientState(GL_VERTEX_ARRAY);
  static const int casters[] = {14, 15, 16, 17};
  for (int type : casters) draw_type_as_caster(type);
  // Without the shadow map the flat ground objects cast too.
  if (!use_shadow_mapping) {
    static const int ground[] = {10, 11, 12, 13};
    for (int type : ground) draw_type_as_caster(type);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  draw_actors_and_banners(0, 2);
  glCullFace(GL_BACK);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void bind_shadow_texgen() {
  const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
  const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
  for (int row = 0; row < 4; ++row) {
    GLfloat plane[4];
    for (int c = 0; c < 4; ++c) plane[c] = shadow_texture_matrix[4 * c + row];
    glTexGeni(coords[row], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(coords[row], GL_EYE_PLANE, plane);
    glEnable(gens[row]);
  }
}

void turn_off_texture_coord_generation() {
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glDisable(GL_TEXTURE_GEN_Q);
}

void setup_shadow_texture_unit() {
  glBindTexture(GL_TEXTURE_2D, shadow_depth_texture);
  glPushMatrix();
  load_camera_for_eye_planes();
  bind_shadow_texgen();
  glPopMatrix();
  float floor[4];
  shadow_floor_colour(floor);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_CONSTANT_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, floor);
}

void configure_shadow_texture_unit() {
  if (!multitexture_available()) return;
  active_unit(detail_unit);
  if (map_is_dungeon || !clouds_shadows) {
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
  } else {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
  }
  active_unit(base_unit);
  last_bound_texture = -1;
}

void draw_shadowed_scene(int water) {
  if (shadow_map_in_use())
    draw_with_shadow_map(water);
  else
    draw_with_stencil(water);
}
