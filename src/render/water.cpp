// The water surface. Both ranges of the mesh (plain tiles, then reflecting ones) are drawn
// in runs of one tile texture. The newer programs take the mesh as attribute 0 and do all
// their own transforms; the older ones are fragment programs over fixed-function vertices,
// whose texture coordinates come from texture generation: the tile texture's drift on the
// base unit, the projective reflection coordinates on the second unit, the noise's on unit 3.
// Without a program the same vertices are drawn with fixed-function texturing. Main thread only.
#include "render/water.h"

#include <cstdio>

#include "core/main_loop.h"
#include "engine/logging.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "gfx/video_options.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/reflection.h"
#include "render/scene.h"
#include "render/shadows.h"
#include "world/tile_map.h"
#include "world/weather.h"

int water_shader_quality = 1;
int use_150_water_shader = 0;

float water_texture_offsets[2] = {};

namespace {

constexpr float WATER_TEXTURE_SCALE = 0.06f;  // tile texture repeats per unit
constexpr float NOISE_TEXTURE_SCALE = 1.0f / 3.0f;
constexpr float REFLECTION_BLEND = 0.75f;  // share of the reflection in reflecting water
constexpr float NOISE_SCALE[4] = {0.125f, 0.125f, 0.0625f, 0.0625f};
constexpr float NOISE_TIME_DIVISOR = 23725.0f;  // ms per unit of the ripples' time
constexpr float MAP_LIGHT_LINEAR_ATTENUATION = 1.41f;
constexpr int UNIFORM_NAME_SIZE = 128;

void set_int(GLhandleARB program, const char* name, int value) {
  const GLint at = p_glGetUniformLocationARB(program, name);
  if (at >= 0) p_glUniform1iARB(at, value);
}
void set_float(GLhandleARB program, const char* name, float value) {
  const GLint at = p_glGetUniformLocationARB(program, name);
  if (at >= 0) p_glUniform1fARB(at, value);
}
void set_vec2(GLhandleARB program, const char* name, float x, float y) {
  const GLint at = p_glGetUniformLocationARB(program, name);
  if (at >= 0) p_glUniform2fARB(at, x, y);
}
void set_vec3(GLhandleARB program, const char* name, const float* v) {
  const GLint at = p_glGetUniformLocationARB(program, name);
  if (at >= 0) p_glUniform3fvARB(at, 1, v);
}
void set_vec4(GLhandleARB program, const char* name, const float* v) {
  const GLint at = p_glGetUniformLocationARB(program, name);
  if (at >= 0) p_glUniform4fvARB(at, 1, v);
}
void set_matrix(GLhandleARB program, const char* name, const float* m) {
  const GLint at = p_glGetUniformLocationARB(program, name);
  if (at >= 0) p_glUniformMatrix4fvARB(at, 1, GL_FALSE, m);
}

void set_positional_light(GLhandleARB program, int i, const float position[3], const float colour[3],
                          float linear_attenuation) {
  static constexpr float black[3] = {0, 0, 0};
  char name[UNIFORM_NAME_SIZE];
  snprintf(name, sizeof(name), "positional_lights[%d].position", i);
  set_vec3(program, name, position);
  snprintf(name, sizeof(name), "positional_lights[%d].ambient", i);
  set_vec3(program, name, black);
  snprintf(name, sizeof(name), "positional_lights[%d].diffuse", i);
  set_vec3(program, name, colour);
  snprintf(name, sizeof(name), "positional_lights[%d].constant_attenuation", i);
  set_float(program, name, 1.0f);
  snprintf(name, sizeof(name), "positional_lights[%d].linear_attenuation", i);
  set_float(program, name, linear_attenuation);
  snprintf(name, sizeof(name), "positional_lights[%d].quadratic_attenuation", i);
  set_float(program, name, 0.0f);
}

bool multitexture_available() { return gl_extension_present(arb_multitexture) && p_glActiveTextureARB; }

void active_unit(int unit) {
  if (multitexture_available()) p_glActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

// Program 0 is fixed-function drawing; nothing to switch without shader support.
void use_program(GLhandleARB program) {
  if (p_glUseProgramObjectARB && shaders_supported()) p_glUseProgramObjectARB(program);
}

void object_linear_texgen(const GLfloat s[4], const GLfloat t[4]) {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
  glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

// Row r of the column-major reflection matrix, as a texture generation plane.
void reflection_plane_row(int r, GLfloat out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = reflection_texgen_planes[4 * c + r];
}

// What one frame's water draw decided.
struct water_frame {
  int shadow;
  int level;      // noise level, water_shader_quality - 1
  int reflect;    // the reflecting range samples the reflection target
  texture_handle water_texture;
  const bbox_view* view;
};

water_frame decide_water_frame() {
  water_frame f{};
  // Only a shadow map can be sampled; the stencil path darkens the water with the ground.
  f.shadow = shadows_on && shadow_map_in_use() && !map_is_dungeon && (sun_is_up || lightning_active());
  f.level = water_shader_quality - 1;
  // An incomplete target is never sampled: a black lake is worse than one without a mirror.
  // The reflection is mapped on the second texture unit.
  f.reflect = frame_buffer_reflection() && multitexture_available();
  f.water_texture = ground_tile_table[map_is_dungeon ? 231 : 0];
  f.view = &main_bbox_tree->views[main_bbox_tree->current_view];
  return f;
}

void bind_noise(GLhandleARB program) {
  active_unit(WATER_NOISE_UNIT);
  glBindTexture(GL_TEXTURE_3D, water_noise_texture);
  active_unit(WATER_BASE_UNIT);
  set_int(program, "noise_texture", WATER_NOISE_UNIT);
  set_vec4(program, "noise_scale", NOISE_SCALE);
  set_float(program, "time", static_cast<float>(loop_time_ms) / NOISE_TIME_DIVISOR);
}

void set_reflection_uniforms(GLhandleARB program) {
  active_unit(WATER_REFLECTION_UNIT);
  glBindTexture(GL_TEXTURE_2D, reflection_texture);
  active_unit(WATER_FILTER_UNIT);
  glBindTexture(GL_TEXTURE_1D, filter_lookup_texture);
  active_unit(WATER_BASE_UNIT);
  set_int(program, "reflection_texture", WATER_REFLECTION_UNIT);
  set_float(program, "blend", REFLECTION_BLEND);
  set_vec2(program, "texel_size_x", 1.0f / static_cast<float>(reflection_width), 0.0f);
  set_vec2(program, "texel_size_y", 0.0f, 1.0f / static_cast<float>(reflection_height));
  set_vec2(program, "size", static_cast<float>(reflection_width), static_cast<float>(reflection_height));
  set_int(program, "hg_texture", WATER_FILTER_UNIT);
}

void draw_range(const water_frame& f, int type, int first, int count) {
  draw_ground_tile_runs(f.view->items + f.view->start[type], static_cast<uint32_t>(count),
                        static_cast<uint32_t>(first), f.water_texture);
}

void draw_with_newer_programs(const water_frame& f) {
  float projection[16], model_view[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, model_view);
  p_glBindVertexArray(water_vertex_array);
  const int ranges[2][3] = {{BBOX_WATER_TILE, 0, water_plain_tile_count},
                            {BBOX_REFLECTING_WATER_TILE, water_plain_tile_count, water_tile_count - water_plain_tile_count}};
  for (int r = 0; r < 2; ++r) {
    if (ranges[r][2] <= 0) continue;
    const int reflect = r == 1 && f.reflect;
    const GLhandleARB program = water_shader_program(reflect, f.shadow, render_fog, f.level);
    p_glUseProgramObjectARB(program);
    set_matrix(program, "projection", projection);
    set_matrix(program, "model_view", model_view);
    set_float(program, "water_depth_offset", water_depth_offset);
    set_int(program, "tile_texture", WATER_BASE_UNIT);
    set_vec2(program, "water_movement", water_texture_offsets[0], water_texture_offsets[1]);
    set_water_light_uniforms(program);
    if (f.level >= 1) bind_noise(program);
    if (f.shadow) {
      set_int(program, "shadow_texture", WATER_SHADOW_UNIT);
      set_matrix(program, "shadow_texgen_mat", shadow_texture_matrix);
      const float camera[3] = {camera_x, camera_y, camera_z};
      set_vec3(program, "camera_pos", camera);
    }
    if (render_fog) set_water_fog_uniforms(program);
    if (reflect) {
      GLint viewport[4];
      glGetIntegerv(GL_VIEWPORT, viewport);
      const float v[4] = {static_cast<float>(viewport[0]), static_cast<float>(viewport[1]),
                          static_cast<float>(viewport[2]), static_cast<float>(viewport[3])};
      set_vec4(program, "viewport", v);
      set_reflection_uniforms(program);
    }
    draw_range(f, ranges[r][0], ranges[r][1], ranges[r][2]);
  }
  p_glBindVertexArray(0);
}

void set_older_program(GLhandleARB program, const water_frame& f) {
  use_program(program);
  if (!program) return;
  set_int(program, "tile_texture", WATER_BASE_UNIT);
  if (f.shadow) set_int(program, "shadow_texture", WATER_SHADOW_UNIT);
  if (f.level >= 1) {
    bind_noise(program);
    active_unit(WATER_NOISE_UNIT);
    const GLfloat s[4] = {NOISE_TEXTURE_SCALE, 0, 0, 0};
    const GLfloat t[4] = {0, NOISE_TEXTURE_SCALE, 0, 0};
    object_linear_texgen(s, t);
    active_unit(WATER_BASE_UNIT);
  }
}

void draw_with_fixed_vertices(const water_frame& f) {
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, water_depth_offset);
  glEnable(GL_TEXTURE_2D);
  const GLfloat s[4] = {WATER_TEXTURE_SCALE, 0, 0, water_texture_offsets[0]};
  const GLfloat t[4] = {0, WATER_TEXTURE_SCALE, 0, water_texture_offsets[1]};
  object_linear_texgen(s, t);
  const bool from_buffer = use_vertex_buffers && water_mesh_buffer;
  glEnableClientState(GL_VERTEX_ARRAY);
  if (from_buffer) {
    p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, water_mesh_buffer);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
  } else {
    glVertexPointer(2, GL_FLOAT, 0, water_mesh);
  }

  if (water_plain_tile_count > 0) {
    set_older_program(f.reflect ? water_shader_program(0, f.shadow, render_fog, f.level) : 0, f);
    draw_range(f, BBOX_WATER_TILE, 0, water_plain_tile_count);
  }
  const int reflecting = water_tile_count - water_plain_tile_count;
  if (reflecting > 0) {
    if (f.reflect) {
      active_unit(WATER_REFLECTION_UNIT);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, reflection_texture);
      // Set under the water's own model-view, the eye planes give the row times the vertex.
      const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
      const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
      for (int i = 0; i < 4; ++i) {
        GLfloat plane[4];
        reflection_plane_row(i, plane);
        glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(coords[i], GL_EYE_PLANE, plane);
        glEnable(gens[i]);
      }
      // Without a program the unit mixes the reflection into the water itself, in the share
      // the programs use.
      const GLfloat share[4] = {0.0f, 0.0f, 0.0f, REFLECTION_BLEND};
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, share);
      active_unit(WATER_BASE_UNIT);
      const GLhandleARB program = water_shader_program(1, f.shadow, render_fog, f.level);
      set_older_program(program, f);
      if (program) set_reflection_uniforms(program);
      draw_range(f, BBOX_REFLECTING_WATER_TILE, water_plain_tile_count, reflecting);
    } else {
      use_program(0);
      // Over the mirrored scene on the screen: the water lets the reflection show through.
      // Lit water takes its alpha from the material: the colour sets it here.
      glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
      glEnable(GL_COLOR_MATERIAL);
      glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f - REFLECTION_BLEND);
      draw_range(f, BBOX_REFLECTING_WATER_TILE, water_plain_tile_count, reflecting);
      glPopAttrib();
    }
  }
  if (from_buffer) p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopMatrix();
}

// Every unit the water used back to its resting state.
void reset_water_units() {
  if (multitexture_available()) {
    for (int unit = WATER_FILTER_UNIT; unit >= WATER_BASE_UNIT; --unit) {
      if (unit >= texture_unit_count) continue;
      active_unit(unit);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glDisable(GL_TEXTURE_GEN_R);
      glDisable(GL_TEXTURE_GEN_Q);
      if (unit != WATER_BASE_UNIT) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_3D, 0);
      }
    }
  } else {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
  }
  last_bound_texture = -1;
}

}  // namespace

int min_water_shader_level() { return 0; }
// The highest level the GL driver supports is known once the extensions are; until then 2.
int water_shader_level_limit() { return gl_extensions_ready ? max_water_shader_level() : 2; }

void setup_water_vertex_array() {
  if (!use_150_water_shader || !water_mesh_buffer || !p_glGenVertexArrays || !p_glBindVertexArray ||
      !p_glVertexAttribPointer || !p_glEnableVertexAttribArray)
    return;
  if (!water_vertex_array) p_glGenVertexArrays(1, &water_vertex_array);
  p_glBindVertexArray(water_vertex_array);
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, water_mesh_buffer);
  p_glEnableVertexAttribArray(0);
  p_glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  p_glBindVertexArray(0);
  p_glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void log_water_shader_choice() {
  LOG_INFO("%s", use_150_water_shader ? "Using the new water shader" : "Using the old water shader");
}

void advance_water_texture_offsets() {
  water_texture_offsets[0] += 0.0004f;
  water_texture_offsets[1] += 0.0002f;
}

int classify_visible_water() {
  if (!main_bbox_tree) return 0;
  const bbox_view& view = main_bbox_tree->views[main_bbox_tree->current_view];
  if (view.stop[BBOX_REFLECTING_WATER_TILE] > view.start[BBOX_REFLECTING_WATER_TILE]) return 2;
  if (view.stop[BBOX_WATER_TILE] > view.start[BBOX_WATER_TILE]) return 1;
  return 0;
}

void set_water_light_uniforms(GLhandleARB program) {
  const float direction[3] = {-sun_light_position[0], -sun_light_position[1], -sun_light_position[2]};
  set_vec3(program, "directional_light.direction", direction);
  float colour[4];
  glGetLightfv(GL_LIGHT7, GL_AMBIENT, colour);
  set_vec3(program, "directional_light.ambient", colour);
  glGetLightfv(GL_LIGHT7, GL_DIFFUSE, colour);
  set_vec3(program, "directional_light.diffuse", colour);
  int n = 0;
  for (int i = 0; i < bound_light_count && i < BOUND_POINT_LIGHTS; ++i) {
    const int slot = bound_light_indices[i];
    if (slot < 0 || slot >= MAX_LIGHTS || !map_lights[slot]) continue;
    set_positional_light(program, n++, map_lights[slot]->position, map_lights[slot]->colour,
                         MAP_LIGHT_LINEAR_ATTENUATION);
  }
  for (int i = 0; i < effect_light_count && i < MAX_EFFECT_LIGHTS; ++i) {
    const effect_light& e = effect_lights[i];
    const float position[3] = {e.x, e.y, e.z};
    const float light_colour[3] = {e.r, e.g, e.b};
    set_positional_light(program, n++, position, light_colour, e.strength);
  }
  set_int(program, "nr_positional_lights", n);
}

void set_water_fog_uniforms(GLhandleARB program) {
  float density = 0.0f;
  float colour[4];
  glGetFloatv(GL_FOG_DENSITY, &density);
  glGetFloatv(GL_FOG_COLOR, colour);
  set_float(program, "fog_density", density);
  set_vec4(program, "fog_color", colour);
}

void draw_water_surface() {
  if (!main_bbox_tree) return;
  build_water_mesh();
  if (water_tile_count <= 0) return;
  const water_frame f = decide_water_frame();
  glEnable(GL_CULL_FACE);
  const bool programs = shaders_supported() && p_glUseProgramObjectARB;
  // The newer programs need their vertex array, and a program for the plain range at least;
  // without them the same frame goes through the older path.
  // The newer programs mirror only from the frame buffer; the reflection drawn on the screen
  // (stencil or clip plane) shows through the older path's blended water.
  if (programs && use_150_water_shader && water_vertex_array && f.reflect &&
      water_shader_program(0, f.shadow, render_fog, f.level) && water_shader_program(1, f.shadow, render_fog, f.level))
    draw_with_newer_programs(f);
  else if (programs)
    draw_with_fixed_vertices(f);
  else {
    const water_frame plain{f.shadow, f.level, 0, f.water_texture, f.view};
    draw_with_fixed_vertices(plain);
  }
  use_program(0);
  reset_water_units();
  glDisable(GL_CULL_FACE);
}

void draw_plain_water_tiles() {
  if (use_150_water_shader || (use_frame_buffer && water_shader_quality > 0) || !main_bbox_tree) return;
  build_water_mesh();
  if (water_tile_count <= 0) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_FOG_BIT | GL_CURRENT_BIT);
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, water_depth_offset);
  glDepthMask(GL_FALSE);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  float fog_colour[4];
  glGetFloatv(GL_FOG_COLOR, fog_colour);
  // Black under white fog darkens by the fog's share: what lies under near water stays.
  const float white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  glFogfv(GL_FOG_COLOR, white);
  glColor3f(0.0f, 0.0f, 0.0f);
  glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
  draw_water_mesh_quads(0, water_tile_count);
  // Black under the real fog adds the fog's share of its colour.
  glFogfv(GL_FOG_COLOR, fog_colour);
  glBlendFunc(GL_ONE, GL_ONE);
  draw_water_mesh_quads(0, water_tile_count);
  glPopMatrix();
  glPopAttrib();
}
