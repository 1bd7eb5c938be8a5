// Particle drawing: every particle is a camera-facing square cut from the effect atlas, with a
// burn coordinate into a second texture that decides how far it is added to the scene or
// laid over it; effects keep their quads in a vertex buffer of their own, refilled at each
// engine step and drawn every frame; three GL lights are lent to bright particles. Main
// thread only, with the GL context current.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/logging.h"
#include "eye_candy/atlas_layout.h"
#include "eye_candy/eye_candy.h"
#include "gfx/extensions.h"
#include "gfx/framebuffers.h"
#include "gfx/textures.h"
#include "render/lights.h"
#include "render/scene.h"

namespace ec {

namespace {

// Vertex: red, green, blue, alpha; x, y, z; u, v; burn. Ten floats.
constexpr int VERTEX_FLOATS = 10;
constexpr int VERTEX_BYTES = VERTEX_FLOATS * 4;
constexpr int QUAD_BYTES = 4 * VERTEX_BYTES;
// Bounded effects only write particles within 24 units of the centre.
constexpr float DRAW_DISTANCE_SQUARED = 576.0f;

// Cells of each texture kind; any other kind gives the whole atlas.
struct kind_cells {
  int first;
  int count;
};
constexpr kind_cells KIND_CELLS[13] = {{0, 3},  {3, 3},  {6, 4},  {10, 3}, {13, 1}, {14, 5}, {19, 3},
                                       {22, 4}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}};

bool drawing_supported() {
  return p_glActiveTextureARB && p_glClientActiveTextureARB && p_glMultiTexCoord1fARB && p_glBindBufferARB &&
         p_glMapBufferARB && p_glUnmapBufferARB && p_glBufferDataARB;
}

struct cell_uv {
  float uv[ATLAS_CELL_COUNT][4];
  cell_uv() {
    for (int cell = 0; cell < ATLAS_CELL_COUNT; ++cell) {
      const atlas_rect r = atlas_cell_rect(cell);
      uv[cell][0] = static_cast<float>(r.x0 / ATLAS_SPACE_WIDTH);
      uv[cell][1] = static_cast<float>(r.y0 / ATLAS_SPACE_HEIGHT);
      uv[cell][2] = static_cast<float>(r.x1 / ATLAS_SPACE_WIDTH);
      uv[cell][3] = static_cast<float>(r.y1 / ATLAS_SPACE_HEIGHT);
    }
  }
};
// Every quad of every fill looks its cell up here.
const cell_uv CELL_UV;

// One unit of the combine environment as the draw uses it: colour = previous colour combined
// (by rgb_mode) with rgb_source's rgb_operand; alpha = previous alpha times alpha_source's
// alpha; scales 1.
void set_combine_unit(GLenum unit, GLenum rgb_mode, GLenum rgb_source, GLenum rgb_operand, GLenum alpha_source) {
  p_glActiveTextureARB(unit);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(rgb_mode));
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, static_cast<GLint>(rgb_source));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, static_cast<GLint>(rgb_operand));
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, static_cast<GLint>(alpha_source));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
}

}  // namespace

void atlas_cell_coords(int cell, float out[4]) {
  if (cell < 0 || cell >= ATLAS_CELL_COUNT) cell = WHOLE_ATLAS_CELL;
  for (int i = 0; i < 4; ++i) out[i] = CELL_UV.uv[cell][i];
}

// --- texture environments ---------------------------------------------------------------

void set_particle_texture_environment() {
  // Unit 0: vertex colour times atlas colour, vertex alpha times atlas alpha.
  set_combine_unit(GL_TEXTURE0, GL_MODULATE, GL_TEXTURE, GL_SRC_COLOR, GL_TEXTURE);
  // Unit 1: the colour is premultiplied by the alpha so far; the alpha is scaled by the burn
  // texture, which with the blend function (one, one minus source alpha) turns a burning
  // fragment additive while keeping its colour.
  set_combine_unit(GL_TEXTURE1, GL_MODULATE, GL_PREVIOUS, GL_SRC_ALPHA, GL_TEXTURE);
  p_glActiveTextureARB(GL_TEXTURE0);
}

void set_shape_texture_environment(float alpha_factor) {
  // Unit 1 stays as for particles. Unit 0 passes the (untextured) vertex colour and scales
  // its alpha by the constant.
  p_glActiveTextureARB(GL_TEXTURE0);
  const GLfloat constant[4] = {alpha_factor, alpha_factor, alpha_factor, alpha_factor};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
  set_combine_unit(GL_TEXTURE0, GL_REPLACE, GL_PREVIOUS, GL_SRC_COLOR, GL_CONSTANT);
}

void set_shape_burn() { p_glMultiTexCoord1fARB(GL_TEXTURE1, 0.75f); }

// --- effects ----------------------------------------------------------------------------

void Effect::fill_vertex_buffer(Usec usec) {
  quad_count = 0;
  const uint64_t points = static_cast<uint64_t>(std::max(0, motion_blur_points)) + 1;
  uint64_t capacity = points * particles.size();
  if (capacity == 0) return;
  capacity = (capacity + 15) / 16 * 16;
  if (capacity > UINT32_MAX / QUAD_BYTES) return;  // far beyond any particle cap
  quad_capacity = static_cast<uint32_t>(capacity);
  if (!vertex_buffer) vertex_buffer = std::make_unique<GlBuffer>();
  vertex_buffer->bind(GL_ARRAY_BUFFER_ARB);
  if (vertex_buffer->size() < capacity * QUAD_BYTES)
    vertex_buffer->set_size(GL_ARRAY_BUFFER_ARB, capacity * QUAD_BYTES, GL_DYNAMIC_DRAW_ARB);
  vertex_data = static_cast<float*>(GlBuffer::map(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB));
  if (!vertex_data) {
    // Nothing to write into: the effect draws nothing until the next step.
    quad_capacity = 0;
    return;
  }
  for (auto& entry : particles) {
    Particle* p = entry.first;
    if (bounds && (p->pos - base->center).magnitude_squared() >= DRAW_DISTANCE_SQUARED) continue;
    p->draw(usec);
  }
  vertex_data = nullptr;
  if (!GlBuffer::unmap(GL_ARRAY_BUFFER_ARB)) quad_count = 0;  // the driver lost the data
}

void Effect::add_quad(int cell, const Vec3& p, float size, float r, float g, float b, float a, float burn) {
  if (!vertex_data || quad_count >= quad_capacity) return;
  const Vec3& A = base->corner_offset[0];
  const Vec3& B = base->corner_offset[1];
  // A corner that is no number is drawn at the origin.
  const Vec3 corners[4] = {Vec3::guarded(p.x - A.x * size, p.y - A.y * size, p.z - A.z * size),
                           Vec3::guarded(p.x + B.x * size, p.y + B.y * size, p.z + B.z * size),
                           Vec3::guarded(p.x + A.x * size, p.y + A.y * size, p.z + A.z * size),
                           Vec3::guarded(p.x - B.x * size, p.y - B.y * size, p.z - B.z * size)};
  float uv[4];
  atlas_cell_coords(cell, uv);
  const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
  const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
  const float burn_coord = burn * 0.5f + 0.25f;
  float* v = vertex_data + static_cast<size_t>(quad_count) * 4 * VERTEX_FLOATS;
  for (int i = 0; i < 4; ++i, v += VERTEX_FLOATS) {
    v[0] = r;
    v[1] = g;
    v[2] = b;
    v[3] = a;
    v[4] = corners[i].x;
    v[5] = corners[i].y;
    v[6] = corners[i].z;
    v[7] = us[i];
    v[8] = vs[i];
    v[9] = burn_coord;
  }
  ++quad_count;
}

void Effect::draw_vertex_buffer() {
  if (quad_count == 0 || !vertex_buffer) return;
  vertex_buffer->bind(GL_ARRAY_BUFFER_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, VERTEX_BYTES, reinterpret_cast<const void*>(0));
  glVertexPointer(3, GL_FLOAT, VERTEX_BYTES, reinterpret_cast<const void*>(16));
  p_glClientActiveTextureARB(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, VERTEX_BYTES, reinterpret_cast<const void*>(28));
  p_glClientActiveTextureARB(GL_TEXTURE1);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(1, GL_FLOAT, VERTEX_BYTES, reinterpret_cast<const void*>(36));
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quad_count * 4));
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  p_glClientActiveTextureARB(GL_TEXTURE0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// --- particles --------------------------------------------------------------------------

void Particle::draw(Usec usec) {
  const float burn = burn_amount();
  const float tempalpha = alpha;
  float tempsize = base->billboard_scalar * size;
  const float f = flare();
  ORVANE_ASSERT(std::isfinite(burn));
  ORVANE_ASSERT(std::isfinite(tempalpha));
  ORVANE_ASSERT(std::isfinite(base->billboard_scalar));
  ORVANE_ASSERT(std::isfinite(size));
  tempsize *= f;
  ORVANE_ASSERT(std::isfinite(tempsize));
  const int cell = pick_texture();
  effect->add_quad(cell, pos, tempsize, color[0], color[1], color[2], tempalpha, burn);

  const int n = motion_blur_count_;
  if (n <= 0) return;
  const float fade = std::pow(effect->motion_blur_fade_rate, static_cast<float>(static_cast<double>(usec) / 1000000.0));
  for (int i = 0; i < n; ++i) {
    const MotionBlurPoint& m = motion_blur[i];
    effect->add_quad(m.texture, m.pos, m.size, m.r, m.g, m.b, m.a, burn);
  }
  if (cur_motion_blur_point < 0 || cur_motion_blur_point >= n) cur_motion_blur_point = 0;
  motion_blur[cur_motion_blur_point] = MotionBlurPoint{tempsize, cell, color[0], color[1], color[2], alpha, pos};
  ++cur_motion_blur_point;
  for (int i = 0; i < n; ++i) motion_blur[i].a *= fade;
  if (cur_motion_blur_point == n) cur_motion_blur_point = 0;
}

// --- the manager ------------------------------------------------------------------------

void EffectManager::load_textures() {
  texture = register_texture("./textures/eye_candy.dds", 4);
  burn_texture = register_texture("./textures/eye_candy_burn.dds", 4);
}

int EffectManager::get_texture(TextureKind kind) const {
  if (kind < 0 || kind >= static_cast<int>(sizeof(KIND_CELLS) / sizeof(KIND_CELLS[0]))) return WHOLE_ATLAS_CELL;
  const kind_cells& k = KIND_CELLS[kind];
  return k.count == 1 ? k.first : k.first + rand() % k.count;
}

void EffectManager::add_light(int gl_light) {
  const GLenum light = static_cast<GLenum>(gl_light);
  glDisable(light);
  lights.push_back(gl_light);
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const GLfloat origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glLightfv(light, GL_SPECULAR, black);
  glLightfv(light, GL_POSITION, origin);
  glLightf(light, GL_QUADRATIC_ATTENUATION, 1.0f);
}

void EffectManager::switch_off_lights() {
  for (int light : lights) glDisable(static_cast<GLenum>(light));
}

void EffectManager::face_modelview() {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  const Vec3 right(m[0], m[4], m[8]);
  const Vec3 up(m[1], m[5], m[9]);
  corner_offset[0] = (right + up) * billboard_scalar;
  corner_offset[1] = (right - up) * billboard_scalar;
  corners_known = true;
}

void EffectManager::fill_vertex_buffers() {
  if (!drawing_supported()) return;
  // The first fill comes before any draw has set the corners.
  if (!corners_known) face_modelview();
  for (Effect* e : effects)
    if (e->active) e->fill_vertex_buffer(time_diff);
  GlBuffer::unbind(GL_ARRAY_BUFFER_ARB);
  GlBuffer::unbind(GL_ELEMENT_ARRAY_BUFFER_ARB);
}

void EffectManager::start_draw() {
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);

  face_modelview();

  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  p_glActiveTextureARB(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  bind_texture_handle(texture);
  p_glActiveTextureARB(GL_TEXTURE1);
  glEnable(GL_TEXTURE_2D);
  bind_texture_handle_always(burn_texture);
  // The cache's one-entry shortcut knows nothing of texture units: after a bind (or a first
  // load) on unit 1 it must not skip the next bind on unit 0.
  last_bound_texture = -1;
  set_particle_texture_environment();
  if (render_fog) glDisable(GL_FOG);
}

void EffectManager::end_draw() {
  p_glActiveTextureARB(GL_TEXTURE1);
  glDisable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  p_glActiveTextureARB(GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (render_fog) glEnable(GL_FOG);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
}

void EffectManager::draw() {
  if (!drawing_supported()) return;
  start_draw();
  const size_t count = effects.size();
  for (size_t i = 0; i < count && i < effects.size(); ++i) {
    Effect* e = effects[i];
    if (!e->active) continue;
    e->pre_draw(time_diff);
    e->draw_vertex_buffer();
  }
  GlBuffer::unbind(GL_ELEMENT_ARRAY_BUFFER_ARB);
  GlBuffer::unbind(GL_ARRAY_BUFFER_ARB);
  end_draw();

  effect_light_count = 0;
  if (!use_lights || particle_list.empty()) {
    switch_off_lights();
    return;
  }
  auto random_particle = [this] {
    const size_t n = particle_list.size();
    return particle_list[std::min(n - 1, static_cast<size_t>(random_unit() * static_cast<float>(n)))];
  };
  while (light_particles.size() < lights.size()) light_particles.emplace_back(random_particle(), 0.0f);

  for (size_t i = 0; i < light_particles.size() && i < lights.size(); ++i) {
    auto& entry = light_particles[i];
    if (entry.first->light_strength() < 0.00005f) {
      bool found = false;
      for (int attempt = 0; attempt < 40 && !found; ++attempt) {
        entry = {random_particle(), 0.0f};
        found = entry.first->light_strength() > 0.0001f;
      }
      if (!found) continue;  // this light keeps last frame's state
    }
    entry.second = std::min(1.0f, entry.second + static_cast<float>(time_diff) / 100000.0f);
    const Particle* p = entry.first;
    const float s = entry.first->light_strength() * entry.second;
    const float intensity = light_estimate * 1000.0f * s;
    const GLfloat diffuse[4] = {std::min(1.0f, intensity * p->color[0]), std::min(1.0f, intensity * p->color[1]),
                                std::min(1.0f, intensity * p->color[2]), 0.0f};
    const GLenum light = static_cast<GLenum>(lights[i]);
    glEnable(light);
    const GLfloat position[4] = {p->pos.x, p->pos.y, p->pos.z, 1.0f};
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_DIFFUSE, diffuse);
    const float world[3] = {p->pos.x, -p->pos.z, p->pos.y};
    record_effect_light(world, diffuse, 1.0f);
  }
  for (size_t i = light_particles.size(); i < lights.size(); ++i) glDisable(static_cast<GLenum>(lights[i]));
}

}  // namespace ec
