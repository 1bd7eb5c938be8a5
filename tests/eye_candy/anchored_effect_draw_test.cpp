// An effect anchored to the demo humanoid's right hand, ticked and drawn through the effect
// interface on Mesa's real context under the test X server: the spark shows where the hand is
// on screen while the actor turns.
#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "actors/actors_list.h"
#include "actors/skeletons.h"
#include "top_down_draw.h"
#include "world/tile_map.h"

using ec_test::SettableEffect;
using ec_test::SettableParticle;

namespace {

constexpr int HUMAN_TYPE = 40;
constexpr int ACTOR_ID = 900;
// The actor stands here (world units); the view spans HALF_SPAN units each way from it.
constexpr double ACTOR_X = 20.0, ACTOR_Y = 30.0;
constexpr float HALF_SPAN = 1.2f;

// A spark that stays on the effect's point: each engine step puts its one particle there.
class HandSpark : public SettableEffect {
 public:
  using SettableEffect::SettableEffect;
  bool step(ec::Usec usec) override {
    for (auto& [particle, alive] : particles) particle->pos = *pos;
    return SettableEffect::step(usec);
  }
};

class AnchoredDraw : public ec_test::TopDownDraw {
 protected:
  AnchoredDraw() : TopDownDraw(ACTOR_X, ACTOR_Y, HALF_SPAN) {}
  void TearDown() override {
    if (width) remove_actor_by_id(ACTOR_ID);
    TopDownDraw::TearDown();
  }
  // One frame as the game window makes it: the tick, then the draw (a draw before sets the
  // engine's view up, since a step writes quads facing the view of the draw before it).
  void frame() {
    set_view();
    ec_render_effects();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    now += 1000000;  // a new second: the engine steps
    ec_update_effects();
    ec_render_effects();
    glFinish();
  }
  float brightness(int x, int y) const {
    uint8_t p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (p[0] + p[1] + p[2]) / (3.0f * 255.0f);
  }
};

TEST_F(AnchoredDraw, ASparkOnTheRightHandFollowsItAsTheActorTurns) {
  actor_record* a = add_demo_human(HUMAN_TYPE, ACTOR_ID, ACTOR_X, ACTOR_Y);
  ASSERT_NE(a, nullptr);
  const int hand = bone_id_for_actor_role(a, BONE_ROLE_HAND_RIGHT);
  ASSERT_GE(hand, 0);
  // A bone the skeleton lacks (role without bone, or past its last) is the model's origin.
  const float model_origin[3] = {0, 0, 0};
  float origin[3];
  actor_model_point_to_world(a, model_origin, nullptr, origin);
  for (int bone : {-1, actor_test::HUMAN.bone_count, 1000}) {
    ec::Vec3 out;
    ec_bone_position(out, a, bone, ec::Vec3());
    EXPECT_FLOAT_EQ(out.x, origin[0]) << bone;
    EXPECT_FLOAT_EQ(out.y, origin[2]) << bone;
    EXPECT_FLOAT_EQ(out.z, -origin[1]) << bone;
  }
  // The engine culls round the point the camera looks at: the actor.
  camera_x = static_cast<float>(-ACTOR_X), camera_y = static_cast<float>(-ACTOR_Y), camera_z = 0.0f;

  // A glow follows the right hand when its handle names no bone.
  ec_effect_handle* h = ec_new_effect_handle();
  h->anchor_actor = ACTOR_ID;
  auto* spark = new HandSpark(&ec_manager, &h->position, &h->dead, ec::EC_GLOW);
  h->effect = spark;
  ec_manager.push_back_effect(spark);
  auto* p = new SettableParticle(spark, ec::Vec3(), ec::Vec3(), 2.5f);
  p->can_remove = false;
  ASSERT_TRUE(ec_manager.push_back_particle(p));

  std::array<int, 2> last{-1000, -1000};
  for (float turn : {0.0f, 90.0f, 180.0f, 270.0f}) {
    a->rot_z = turn;
    frame();
    float world[3];
    actor_bone_world_point(a, hand, nullptr, world);
    const std::array<int, 2> at = screen_of(world);
    EXPECT_GT(brightness(at[0], at[1]), 0.5f) << "the spark at the hand, turned " << turn;
    // Where the hand was before the turn is dark now (the hand moved more than the spark's size).
    if (std::hypot(at[0] - last[0], at[1] - last[1]) > 30.0 && last[0] >= 0)
      EXPECT_LT(brightness(last[0], last[1]), 0.1f) << "the old place, turned " << turn;
    last = at;
  }
}

TEST_F(AnchoredDraw, FirefliesNearYouShowOnlyAtNightOutsideDungeons) {
  ec_effect_handle* h = ec_new_effect_handle();
  auto* swarm = new SettableEffect(&ec_manager, &h->position, &h->dead, ec::EC_FIREFLY);
  h->effect = swarm;
  ec_manager.push_back_effect(swarm);
  const uint8_t saved_dungeon = map_is_dungeon;
  struct sky_case {
    int sun;
    uint8_t dungeon;
    bool shown;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {0, 0, true}};
  for (const sky_case& c : cases) {
    sun_is_up = c.sun;
    map_is_dungeon = c.dungeon;
    set_view();
    ec_render_effects();
    EXPECT_EQ(swarm->active, c.shown) << c.sun << " " << int{c.dungeon};
  }
  map_is_dungeon = saved_dungeon;
}

}  // namespace
