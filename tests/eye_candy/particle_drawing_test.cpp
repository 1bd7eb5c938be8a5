// Particle drawing on Mesa's real context under the test X server: burning (additive) and
// blended quads read back with their colours, the vertex buffers' sizes, the lent GL lights,
// the open-cylinder shapes, and the exit that leaves nothing for the static destructors.
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "config/string_utils.h"
#include "core/cache.h"
#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "gfx/extensions.h"
#include "gfx/framebuffers.h"
#include "gfx/gl_test_window.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"
#include "settable_effect.h"
#include "render/lights.h"
#include "support/test_support.h"

using ec_test::SettableEffect;
using ec_test::SettableParticle;

namespace {

ec::Usec fake_clock() { return 5000000000; }

constexpr float BACKGROUND = 0.2f;

class Drawing : public orvane_test::GameWindowTest {
 protected:
  void SetUp() override {
    GameWindowTest::SetUp();
    if (IsSkipped()) return;
    open_with_mode(4);
    init_gl_extension_support();
    strcpy_capped(data_dir, orvane_test::bundle_data_dir().c_str(), sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    ec::set_time_source(fake_clock);
    manager = std::make_unique<ec::EffectManager>();
    manager->load_textures();
    manager->framerate = 1e9f;
    manager->use_lights = false;
    SDL_GetWindowSize(game_window, &width, &height);
    // Engine space straight onto the view: x right, y up, 2 units across.
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    if (manager) {
      manager->clear();  // its buffers go while the context lives
      manager.reset();
      free_texture_cache();
      cache_delete(cache_system);
      clear_zip_archives();
      strcpy_capped(data_dir, "./", sizeof(data_dir));
    }
    ec::set_time_source(nullptr);
    // The interface's tick, which a test here runs, leaves the client's engine at the frame
    // rate of no frames drawn.
    ec_test::restore_manager_defaults(ec_manager);
    GameWindowTest::TearDown();
  }

  SettableEffect* add_effect(int kind = ec::EC_LAMP) {
    auto* e = new SettableEffect(manager.get(), &origin, &dead, kind);
    manager->push_back_effect(e);
    return e;
  }
  SettableParticle* add_particle(SettableEffect* e, const ec::Vec3& where, float size = 1.0f) {
    auto* p = new SettableParticle(e, where, ec::Vec3(), size);
    EXPECT_TRUE(manager->push_back_particle(p));
    return p;
  }
  // One engine step and one drawn frame over the background. A step writes its quads facing
  // the camera of the draw before it; the first, the camera it finds.
  void frame() {
    clear_view();
    manager->time_diff = 100000;
    manager->idle();
    manager->draw();
    glFinish();
  }
  static void clear_view() {
    glClearColor(BACKGROUND, BACKGROUND, BACKGROUND, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  std::array<float, 3> pixel(int x, int y) const {
    uint8_t p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
  std::array<float, 3> centre() const { return pixel(width / 2, height / 2); }
  static void expect_colour(const std::array<float, 3>& got, float r, float g, float b) {
    const float tolerance = 3.0f / 255.0f;
    EXPECT_NEAR(got[0], r, tolerance);
    EXPECT_NEAR(got[1], g, tolerance);
    EXPECT_NEAR(got[2], b, tolerance);
  }

  std::unique_ptr<ec::EffectManager> manager;
  ec::Vec3 origin;
  bool dead = false;
  int width = 0, height = 0;
};

TEST_F(Drawing, BurningQuadsAddAndBlendedQuadsCover) {
  struct blend_case {
    float burn, alpha;
    float r, g, b;
  };
  // Colour (0.5, 0.25, 0) over grey 0.2; the atlas cell is opaque white at its centre.
  const blend_case cases[] = {
      {0.0f, 1.0f, 0.7f, 0.45f, 0.2f},    // added to the scene
      {1.0f, 1.0f, 0.5f, 0.25f, 0.0f},    // laid over it
      {1.0f, 0.5f, 0.35f, 0.225f, 0.1f},  // half covering
      {0.0f, 0.5f, 0.45f, 0.325f, 0.2f},  // half added
      {0.5f, 1.0f, 0.6f, 0.35f, 0.1f},    // between the two
  };
  SettableEffect* e = add_effect();
  // Billboard factor 0.2, twice: size 12.5 spans half the view each way.
  SettableParticle* p = add_particle(e, ec::Vec3(), 12.5f);
  p->color[0] = 0.5f;
  p->color[1] = 0.25f;
  p->color[2] = 0.0f;
  for (const blend_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "burn " << c.burn << " alpha " << c.alpha);
    p->burn = c.burn;
    p->alpha = c.alpha;
    frame();
    expect_colour(centre(), c.r, c.g, c.b);
    expect_colour(pixel(4, 4), BACKGROUND, BACKGROUND, BACKGROUND);  // outside the quad
    // Inside the quad's corner the cell is clear.
    expect_colour(pixel(width / 4 + 3, height / 4 + 3), BACKGROUND, BACKGROUND, BACKGROUND);
  }
  // The draw leaves the state as it found it for the scene.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
  GLboolean depth_writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  EXPECT_TRUE(depth_writes);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(unit, GL_TEXTURE0);
  p_glActiveTextureARB(GL_TEXTURE1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  p_glActiveTextureARB(GL_TEXTURE0);
}

TEST_F(Drawing, QuadsFaceTheCameraFromTheFirstStep) {
  struct view_case {
    const char* what;
    float angle, x, y, z;  // the modelview's turn
  };
  // Turned about the view axis, the quad still covers the centre; turned about the vertical
  // or the horizontal it still faces the view and does not collapse to a line. The first step
  // comes before any draw.
  const view_case cases[] = {{"straight", 0, 0, 0, 1},
                             {"about the vertical", 90, 0, 1, 0},
                             {"about the horizontal", 60, 1, 0, 0},
                             {"about the view axis", 30, 0, 0, 1}};
  for (const view_case& c : cases) {
    SCOPED_TRACE(c.what);
    manager->clear();
    manager = std::make_unique<ec::EffectManager>();
    manager->load_textures();
    manager->framerate = 1e9f;
    manager->use_lights = false;
    SettableEffect* e = add_effect();
    SettableParticle* p = add_particle(e, ec::Vec3(), 12.5f);
    p->burn = 1.0f;
    p->color[1] = 0.0f;  // magenta
    glLoadIdentity();
    glRotatef(c.angle, c.x, c.y, c.z);
    frame();
    expect_colour(centre(), 1.0f, 0.0f, 1.0f);
    expect_colour(pixel(width / 2 + width / 25, height / 2), 1.0f, 0.0f, 1.0f);
  }
  glLoadIdentity();
}

TEST_F(Drawing, TheInterfacesFirstTickFacesTheDrawsView) {
  // The tick fills before its draw turns the view into engine space: its first fill must
  // take the same turn, or the quads would stand edge-on to the camera.
  ec_setup_engine();
  ec_manager.corners_known = false;
  ec_effect_handle* h = ec_new_effect_handle();
  auto* e = new SettableEffect(&ec_manager, &h->position, &h->dead);
  h->effect = e;
  ec_manager.push_back_effect(e);
  auto* p = new SettableParticle(e, ec::Vec3(), ec::Vec3(), 12.5f);
  ASSERT_TRUE(ec_manager.push_back_particle(p));
  p->color[1] = 0.0f;
  clear_view();
  ec_update_effects();
  ec_render_effects();
  glFinish();
  expect_colour(centre(), 1.0f, 0.0f, 1.0f);
  p->lives = false;
  ec_destroy_all_effects();
  EXPECT_TRUE(ec_manager.effects.empty());
}

TEST_F(Drawing, VertexBuffersGrowInSteps) {
  SettableEffect* plain = add_effect();
  for (int i = 0; i < 17; ++i) add_particle(plain, ec::Vec3());
  SettableEffect* trailing = add_effect();
  trailing->motion_blur_points = 3;
  std::vector<SettableParticle*> trail;
  for (int i = 0; i < 17; ++i) trail.push_back(add_particle(trailing, ec::Vec3()));
  SettableEffect* empty = add_effect();
  frame();
  EXPECT_EQ(plain->quad_capacity, 32u);
  EXPECT_EQ(plain->quad_count, 17u);
  ASSERT_TRUE(plain->vertex_buffer);
  EXPECT_EQ(plain->vertex_buffer->size(), 5120u);
  EXPECT_EQ(trailing->quad_capacity, 80u);
  EXPECT_EQ(trailing->quad_count, 68u);
  EXPECT_EQ(trailing->vertex_buffer->size(), 12800u);
  EXPECT_EQ(empty->quad_count, 0u);
  EXPECT_FALSE(empty->vertex_buffer);  // nothing mapped, nothing made

  for (size_t i = 1; i < trail.size(); ++i) trail[i]->lives = false;
  frame();
  EXPECT_EQ(trailing->quad_count, 4u);
  EXPECT_EQ(trailing->quad_capacity, 16u);
  EXPECT_EQ(trailing->vertex_buffer->size(), 12800u);  // never shrinks
  GLint bound = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

// A range of the same radius at every angle.
class RoundRange : public ec::BoundingRange {
 public:
  float radius_at(float) const override { return 1.0f; }
};

TEST_F(Drawing, BoundedEffectsLeaveOutFarParticles) {
  RoundRange range;
  SettableEffect* e = add_effect();
  e->bounds = &range;
  add_particle(e, ec::Vec3(1, 0, 1));
  add_particle(e, ec::Vec3(0, 0, 24.5f));
  add_particle(e, ec::Vec3(0, 24.1f, 0));  // unlike culling, the height counts here
  frame();
  EXPECT_EQ(e->quad_count, 1u);
  e->bounds = nullptr;
  frame();
  EXPECT_EQ(e->quad_count, 3u);
}

TEST_F(Drawing, BrightParticlesLightTheScene) {
  for (GLenum light : {GL_LIGHT4, GL_LIGHT5, GL_LIGHT6}) manager->add_light(static_cast<int>(light));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT4));
  SettableEffect* e = add_effect();
  auto* p = new SettableParticle(e, ec::Vec3(0.5f, 0.25f, -0.75f));
  p->light = 2.0f;  // light estimate 2
  ASSERT_TRUE(manager->push_back_particle(p));
  p->color[0] = 1.0f;
  p->color[1] = 0.5f;
  p->color[2] = 0.25f;
  manager->use_lights = true;
  manager->idle();
  // Strength 1 / 1500 (alpha 1, size 1); a new light ramps up over 0.1 s.
  const float full = 2.0f * 1000.0f / 1500.0f;
  struct ramp_step {
    ec::Usec step;
    float intensity;
  };
  for (const ramp_step& s : {ramp_step{50000, full * 0.5f}, ramp_step{50000, full}, ramp_step{50000, full}}) {
    SCOPED_TRACE(s.intensity);
    manager->time_diff = s.step;
    manager->draw();
    ASSERT_EQ(effect_light_count, 3);
    for (int i = 0; i < 3; ++i) {
      const GLenum light = GL_LIGHT4 + static_cast<GLenum>(i);
      EXPECT_TRUE(glIsEnabled(light));
      GLfloat diffuse[4];
      glGetLightfv(light, GL_DIFFUSE, diffuse);
      EXPECT_NEAR(diffuse[0], std::min(1.0f, s.intensity), 1e-4f);
      EXPECT_NEAR(diffuse[1], std::min(1.0f, s.intensity * 0.5f), 1e-4f);
      EXPECT_NEAR(diffuse[2], std::min(1.0f, s.intensity * 0.25f), 1e-4f);
      const effect_light& l = effect_lights[i];
      EXPECT_FLOAT_EQ(l.x, 0.5f);  // world axes: (x, -z, y)
      EXPECT_FLOAT_EQ(l.y, 0.75f);
      EXPECT_FLOAT_EQ(l.z, 0.25f);
      EXPECT_FLOAT_EQ(l.g, diffuse[1]);
      EXPECT_FLOAT_EQ(l.strength, 1.0f);
    }
  }
  GLfloat position[4];
  glGetLightfv(GL_LIGHT4, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[0], 0.5f);
  EXPECT_FLOAT_EQ(position[2], -0.75f);
  EXPECT_FLOAT_EQ(position[3], 1.0f);

  // Too dim to light anything: after 40 tries the lights keep last frame's state.
  p->alpha = 0.0f;
  manager->draw();
  EXPECT_EQ(effect_light_count, 0);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT5));

  // The sun is up: every lent light goes off and nothing is reported.
  manager->use_lights = false;
  p->alpha = 1.0f;
  manager->draw();
  EXPECT_EQ(effect_light_count, 0);
  for (GLenum light : {GL_LIGHT4, GL_LIGHT5, GL_LIGHT6}) EXPECT_FALSE(glIsEnabled(light));
}

// An effect that draws one shape in its pre_draw, as light columns do.
class ColumnEffect : public SettableEffect {
 public:
  using SettableEffect::SettableEffect;
  void pre_draw(ec::Usec usec) override {
    SettableEffect::pre_draw(usec);
    if (column) column->draw();
    if (mesh) mesh->draw(mesh_alpha);
  }
  std::unique_ptr<ec::CaplessCylinder> column;
  std::unique_ptr<ec::CylinderMesh> mesh;
  float mesh_alpha = 1.0f;
};

TEST_F(Drawing, OpenCylindersDrawInPreDraw) {
  auto* e = new ColumnEffect(manager.get(), &origin, &dead);
  manager->push_back_effect(e);
  e->column = std::make_unique<ec::CaplessCylinder>(manager.get(), ec::Vec3(0, -0.8f, 0), ec::Vec3(0, 0.8f, 0),
                                                    ec::Vec3(0, 1, 0), 30, 1.0f, 0.3f);
  frame();
  expect_colour(centre(), 0.0f, 1.0f, 0.0f);
  expect_colour(pixel(width / 2 + width * 2 / 5, height / 2), BACKGROUND, BACKGROUND, BACKGROUND);
  manager->draw_shapes = false;
  frame();
  expect_colour(centre(), BACKGROUND, BACKGROUND, BACKGROUND);

  manager->draw_shapes = true;
  e->column.reset();
  e->mesh = std::make_unique<ec::CylinderMesh>(
      manager.get(), std::vector<ec::CylinderMesh::Item>{{ec::Vec3(0, -0.8f, 0), ec::Vec3(0, 0.8f, 0), 1.0f, 0.0f,
                                                          0.0f, 1.0f, 0.3f, 30}});
  e->mesh_alpha = 0.5f;
  frame();
  // Front and back wall, each red at half alpha over the grey.
  const float once[3] = {0.5f + BACKGROUND * 0.5f, BACKGROUND * 0.5f, BACKGROUND * 0.5f};
  expect_colour(centre(), 0.5f + once[0] * 0.5f, once[1] * 0.5f, once[2] * 0.5f);
}

TEST_F(Drawing, ExitDeletesEverythingWhileTheContextLives) {
  ec_setup_engine();
  ec_register_gl_light(GL_LIGHT4);
  bool gone = false;
  auto* e = new SettableEffect(&ec_manager, &origin, &gone);
  ec_manager.push_back_effect(e);
  auto* p = new SettableParticle(e, ec::Vec3());
  p->light = 1.0f;
  ASSERT_TRUE(ec_manager.push_back_particle(p));
  ec_manager.time_diff = 100000;
  ec_manager.idle();
  ec_manager.draw();
  ASSERT_TRUE(e->vertex_buffer);
  const GLuint buffer = e->vertex_buffer->id();
  EXPECT_TRUE(glIsEnabled(GL_LIGHT4));

  ec_destroy_all_effects();
  EXPECT_TRUE(gone);
  EXPECT_TRUE(ec_manager.effects.empty());
  EXPECT_TRUE(ec_manager.particle_list.empty());
  EXPECT_TRUE(ec_manager.lights.empty());
  EXPECT_FALSE(glIsEnabled(GL_LIGHT4));
  EXPECT_FALSE(p_glIsBufferARB(buffer));
}

}  // namespace
