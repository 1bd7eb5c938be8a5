// The software drawing path under the test X server: the generated humanoid drawn into a
// frame buffer, seen from the front, with its skin texture; pixels where the model stands,
// the background elsewhere; and a glowing weapon.
#include <GL/gl.h>

#include <array>
#include <vector>

#include "actor_test_support.h"
#include "core/cache.h"
#include "core/main_loop.h"
#include "gfx/framebuffers.h"
#include "gfx/gfx_test_support.h"
#include "gfx/textures.h"

using namespace actor_test;

namespace {

constexpr int VIEW = 128;
constexpr int TYPE = 9;
gfx_test::hidden_gl_window gl;

using rgb = std::array<int, 3>;

class CalRender : public DemoDataTest {
 protected:
  static void SetUpTestSuite() { gl.open("actors", VIEW, VIEW); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    DemoDataTest::SetUp();
    if (!gl.context || !gl_extension_present(ext_framebuffer_object)) GTEST_SKIP() << "needs GL with frame buffers";
    loop_time_ms = 1000;
    cache_setup_top(16);
    init_texture_system();
    mesh = define(TYPE, HUMAN);
    idle = slot(TYPE, HUMAN, "idle.caf", 0);
    create_colour_render_target(VIEW, VIEW, &frame_buffer, &depth, nullptr, &colour);
    p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame_buffer);
    glViewport(0, 0, VIEW, VIEW);
  }
  void TearDown() override {
    if (gl.context && frame_buffer) {
      p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      delete_colour_render_target(&frame_buffer, &depth, nullptr, &colour);
      free_texture_cache();
      cache_delete(cache_system);
    }
    DemoDataTest::TearDown();
  }
  // Draws the actor standing at the origin, seen from the front (+y of the world, where a
  // heading of 0 faces): x from -1 to 1, z from -0.1 to 1.9 across the view.
  void draw(actor_record& a, bool textured, bool glow = false) {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -0.1, 1.9, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);  // look along -y at the x-z plane
    glRotatef(180.0f, 0.0f, 0.0f, 1.0f);  // from the +y side
    glRotatef(180.0f - a.rot_z, 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (textured) {
      glEnable(GL_TEXTURE_2D);
      bind_texture_handle(register_texture("actors/human/human.dds", 3));
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    cal_render_actor(&a, 1, textured ? 1 : 0, glow ? 1 : 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glFinish();
  }
  // The colour at world (x, z) of the view.
  static rgb at(float x, float z) {
    const int px = static_cast<int>((x + 1.0f) / 2.0f * VIEW);
    const int py = static_cast<int>((z + 0.1f) / 2.0f * VIEW);
    unsigned char p[4] = {};
    glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
  // Of the pixels at x from z0 to z1, the one with the most red over blue.
  static rgb reddest(float x, float z0, float z1) {
    rgb best = at(x, z0);
    for (float z = z0; z <= z1; z += 1.0f / VIEW) {
      const rgb c = at(x, z);
      if (c[0] - c[2] > best[0] - best[2]) best = c;
    }
    return best;
  }
  static bool background(const rgb& c) { return c[0] == 0 && c[1] == 0 && c[2] == 255; }

  int mesh = -1;
  anim_slot idle{};
  GLuint frame_buffer = 0, depth = 0, colour = 0;
};

}  // namespace

TEST_F(CalRender, HumanoidStandsWhereItIsDrawn) {
  test_actor actor(TYPE, mesh);
  cal_actor_set_anim(&actor.a, nullptr, idle);
  draw(actor.a, false);
  // Untextured and unlit: white wherever the body is.
  for (float z : {0.9f, 1.3f, 1.65f}) EXPECT_EQ(at(0.0f, z), (rgb{255, 255, 255})) << "body at z " << z;
  for (float x : {-0.8f, 0.8f}) EXPECT_TRUE(background(at(x, 1.0f))) << "beside the body at x " << x;
  EXPECT_TRUE(background(at(0.0f, 1.85f))) << "above the head";
  EXPECT_TRUE(background(at(0.0f, 0.5f))) << "between the legs";
  for (float x : {-0.1f, 0.1f}) EXPECT_EQ(at(x, 0.3f), (rgb{255, 255, 255})) << "a leg at x " << x;

  // The skin texture: skin on the face, the tunic's blue on the chest, the trousers brown,
  // dark boots.
  draw(actor.a, true);
  const rgb face = at(0.0f, 1.66f);
  EXPECT_GT(face[0], face[2] + 40) << "skin is red before blue";
  const rgb chest = at(0.0f, 1.3f);
  EXPECT_GT(chest[2], chest[0] + 40) << "the tunic is blue";
  const rgb leg = at(0.1f, 0.7f);
  EXPECT_GT(leg[0], leg[2]);
  EXPECT_LT(leg[0] + leg[1] + leg[2], face[0] + face[1] + face[2]) << "trousers darker than skin";
  EXPECT_TRUE(background(at(0.8f, 1.0f)));

  // Size and heading move it: twice the size reaches above 1.9; turned to face +x its
  // shoulders no longer spread across the view.
  actor.a.scale = 2.0f;
  draw(actor.a, false);
  EXPECT_EQ(at(0.0f, 1.85f), (rgb{255, 255, 255}));
  actor.a.scale = 1.0f;
  EXPECT_EQ((draw(actor.a, false), at(0.2f, 1.3f)), (rgb{255, 255, 255})) << "an arm";
  actor.a.rot_z = 90.0f;
  draw(actor.a, false);
  EXPECT_TRUE(background(at(0.24f, 1.3f)));
}

TEST_F(CalRender, WeaponGlowsInItsColour) {
  const int sword = CalCoreModel_OVLoadCoreMesh(actors_defs[TYPE].core_model, "actors/human/sword.cmf");
  ASSERT_GE(sword, 0);
  std::vector<weapon_part_entry> weapons(MAX_WEAPON_PARTS);
  weapons[3].mesh_index = sword;
  weapons[3].glow = GLOW_FIRE;
  weapons[3].defined = 1;
  actors_defs[TYPE].weapons = weapons.data();
  test_actor actor(TYPE, mesh);
  actor.a.cal_model->attachMesh(sword);
  actor.a.is_enhanced = 1;
  actor.a.cur_weapon = 3;
  cal_actor_set_anim(&actor.a, nullptr, idle);
  // The blade points forwards from the right hand: seen from the side (heading 90, the
  // model's front to the left of the view) it reaches out before the body.
  actor.a.rot_z = 90.0f;
  glEnable(GL_LIGHTING);
  draw(actor.a, false);
  const rgb plain = reddest(-0.45f, 0.7f, 0.95f);
  EXPECT_FALSE(background(plain));
  EXPECT_LT(plain[0], 100) << "unlit without lights";
  GLfloat diffuse_before[4], diffuse_after[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse_before);
  draw(actor.a, false, true);
  const rgb glowing = reddest(-0.45f, 0.7f, 0.95f);
  EXPECT_GT(glowing[0], glowing[2] + 60) << "fire glow is red";
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "lighting is back on after the glow";
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse_after);
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(diffuse_after[c], diffuse_before[c]) << "the models after it are not red";
  glDisable(GL_LIGHTING);
  actors_defs[TYPE].weapons = nullptr;
}
