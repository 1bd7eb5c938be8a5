// The 23 glow looks on the demo humanoid, made by their creation calls, ticked and drawn
// through the effect interface on Mesa's real context under the test X server, seen from
// above: each starts at its bone (the ground under the actor for look 7) and its light
// gathers there on screen.
#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "actors/actors_list.h"
#include "actors/cal.h"
#include "actors/skeletons.h"
#include "eye_candy/effect_glow.h"
#include "frame_rate_sample.h"
#include "top_down_draw.h"

namespace {

constexpr int HUMAN_TYPE = 41;
constexpr int ACTOR_ID = 901;
constexpr double ACTOR_X = 24.0, ACTOR_Y = 36.0;
constexpr float HALF_SPAN = 3.0f;

using glow_call = ec_effect_handle* (*)(actor_record*, int);

struct LookCase {
  glow_call call;
  int role;  // -1: the ground under the actor
  float spread;  // world units the light's middle may lie from the bone, seen from above
};

// Looks whose particles fly far or stand in a ring lie wider round their bone.
const LookCase LOOKS[23] = {
    {ec_add_glow_effect_kind0, BONE_ROLE_HAND_RIGHT, 0.4f},  {ec_add_glow_effect_kind1, BONE_ROLE_HAND_RIGHT, 0.4f},
    {ec_add_glow_effect_kind2, BONE_ROLE_HAND_RIGHT, 0.4f},  {ec_add_glow_effect_kind3, BONE_ROLE_LOWER_BODY, 0.5f},
    {ec_add_glow_effect_kind4, BONE_ROLE_LOWER_BODY, 0.5f},  {ec_add_glow_effect_kind5, BONE_ROLE_LOWER_BODY, 0.6f},
    {ec_add_glow_effect_kind6, BONE_ROLE_LOWER_BODY, 0.6f},  {ec_add_glow_effect_kind7, -1, 0.5f},
    {ec_add_glow_effect_kind8, BONE_ROLE_HAND_LEFT, 0.4f},   {ec_add_glow_effect_kind9, BONE_ROLE_HAND_RIGHT, 0.4f},
    {ec_add_glow_effect_kind10, BONE_ROLE_LOWER_BODY, 0.8f}, {ec_add_glow_effect_kind11, BONE_ROLE_HAND_LEFT, 0.4f},
    {ec_add_glow_effect_kind12, BONE_ROLE_HAND_RIGHT, 0.4f}, {ec_add_glow_effect_kind13, BONE_ROLE_HEAD, 0.5f},
    {ec_add_glow_effect_kind14, BONE_ROLE_HAND_LEFT, 0.4f},  {ec_add_glow_effect_kind15, BONE_ROLE_HAND_RIGHT, 0.4f},
    {ec_add_glow_effect_kind16, BONE_ROLE_HAND_LEFT, 0.4f},  {ec_add_glow_effect_kind17, BONE_ROLE_HAND_RIGHT, 0.4f},
    {ec_add_glow_effect_kind18, BONE_ROLE_HAND_LEFT, 0.4f},  {ec_add_glow_effect_kind19, BONE_ROLE_HAND_RIGHT, 0.4f},
    {ec_add_glow_effect_kind20, BONE_ROLE_HAND_LEFT, 0.4f},  {ec_add_glow_effect_kind21, BONE_ROLE_HAND_RIGHT, 0.4f},
    {ec_add_glow_effect_kind22, BONE_ROLE_HEAD, 0.6f},
};

class GlowDraw : public ec_test::TopDownDraw {
 protected:
  GlowDraw() : TopDownDraw(ACTOR_X, ACTOR_Y, HALF_SPAN) {}
  void TearDown() override {
    if (width) remove_actor_by_id(ACTOR_ID);
    ec_test::sample_frame_rate(0);
    TopDownDraw::TearDown();
  }
  // One frame as the game window makes it: a new second, so that the engine steps.
  void frame() {
    set_view();
    ec_render_effects();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    now += 1000000;
    ec_update_effects();
    ec_render_effects();
    glFinish();
  }
  // The middle of the lit pixels (weighted by brightness) in screen pixels, and their count.
  void light_middle(double& x, double& y, int& lit) const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    double sx = 0, sy = 0, sw = 0;
    lit = 0;
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width; ++px) {
        const uint8_t* p = &pixels[(static_cast<size_t>(py) * width + px) * 4];
        const int b = p[0] + p[1] + p[2];
        if (b < 60) continue;
        ++lit;
        sx += px * b, sy += py * b, sw += b;
      }
    x = sw > 0 ? sx / sw : -1;
    y = sw > 0 ? sy / sw : -1;
  }
};

TEST_F(GlowDraw, EveryLookStartsAtItsBoneAndShinesThere) {
  actor_record* a = add_demo_human(HUMAN_TYPE, ACTOR_ID, ACTOR_X, ACTOR_Y);
  ASSERT_NE(a, nullptr);
  centre_camera();
  // A smooth frame rate: full detail, and no particle passed over by the thinning.
  ec_test::sample_frame_rate(60);
  const double pixels_per_unit = height / (2.0 * HALF_SPAN);

  for (int look = 0; look <= ec::GLOW_LAST_TYPE; ++look) {
    SCOPED_TRACE(look);
    const LookCase& c = LOOKS[look];
    ec_effect_handle* h = c.call(a, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->anchor_actor, ACTOR_ID);
    float world[3];
    if (c.role >= 0) {
      const int bone = bone_id_for_actor_role(a, c.role);
      ASSERT_GE(bone, 0);
      EXPECT_EQ(h->anchor_bone, bone);
      actor_bone_world_point(a, bone, nullptr, world);
      EXPECT_NEAR(h->position.x, world[0], 1e-4f);
      EXPECT_NEAR(h->position.y, world[2], 1e-4f);
      EXPECT_NEAR(h->position.z, -world[1], 1e-4f);
    } else {
      EXPECT_EQ(h->anchor_bone, bone_id_for_actor_role(a, BONE_ROLE_LOWER_BODY));
      world[0] = static_cast<float>(ACTOR_X + 0.25);
      world[1] = static_cast<float>(ACTOR_Y + 0.25);
      world[2] = h->position.y;
      EXPECT_FLOAT_EQ(h->position.x, world[0]);
      EXPECT_FLOAT_EQ(h->position.z, -world[1]);
    }
    frame();
    double mx, my;
    int lit;
    light_middle(mx, my, lit);
    EXPECT_GT(lit, 30) << "the glow shows";
    const std::array<int, 2> at = screen_of(world);
    EXPECT_LT(std::hypot(mx - at[0], my - at[1]), c.spread * pixels_per_unit) << "its light gathers at its bone";

    ec_recall_all_effects();
    for (int i = 0; i < 10 && !references.empty(); ++i) frame();
    ASSERT_TRUE(references.empty());
  }
}

}  // namespace
