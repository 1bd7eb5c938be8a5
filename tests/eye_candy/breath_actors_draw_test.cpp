// Breath between two humanoids of the demo data, made by the actor calls and ticked and drawn
// through the effect interface on Mesa's real context under the test X server: the breath
// leaves the caster's head (the sparkling kind: its right hand) for the target's lower body
// (the sparkling kind: its head): it lights the way toward the target, and nothing behind or
// beside.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "actors/actors_list.h"
#include "actors/skeletons.h"
#include "top_down_draw.h"

namespace {

constexpr int HUMAN_TYPE = 40;
constexpr int CASTER_ID = 910, TARGET_ID = 911;
constexpr double CASTER_X = 20.0, TARGET_X = 23.0, ROW_Y = 30.0;
constexpr float HALF_SPAN = 2.5f;

class BreathActorsDraw : public ec_test::TopDownDraw {
 protected:
  BreathActorsDraw() : TopDownDraw((CASTER_X + TARGET_X) / 2, ROW_Y, HALF_SPAN) {}
  void TearDown() override {
    if (width) {
      remove_actor_by_id(CASTER_ID);
      remove_actor_by_id(TARGET_ID);
    }
    TopDownDraw::TearDown();
  }
  actor_record* add_human(int id, double x) {
    actor_record* a = create_actor_record(id, HUMAN_TYPE, x, ROW_Y, 0.0, 0.0f, 1.0f);
    if (!a) return nullptr;
    a->cal_model = cal_model_new(actors_defs[HUMAN_TYPE].core_model);
    if (!a->cal_model) return nullptr;
    a->cal_model->attachMesh(mesh_);
    a->cal_model->update(0.0f);
    add_actor_to_registry(a, nullptr);
    return a;
  }
  void define_human() {
    mesh_ = define(HUMAN_TYPE, actor_test::HUMAN);
    actors_defs[HUMAN_TYPE].skeleton_type =
        get_skeleton(actors_defs[HUMAN_TYPE].core_model, actor_test::path(actor_test::HUMAN, "medium.csf").c_str());
  }
  float brightest_around(const float world[3], int half) const {
    const std::array<int, 2> s = screen_of(world);
    float best = 0.0f;
    for (int y = s[1] - half; y <= s[1] + half; ++y)
      for (int x = s[0] - half; x <= s[0] + half; ++x) {
        uint8_t p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        best = std::max(best, (p[0] + p[1] + p[2]) / 255.0f);
      }
    return best;
  }
  int mesh_ = -1;
};

TEST_F(BreathActorsDraw, TheBreathRunsFromTheCastersBoneToTheTargetsAndLightsTheWay) {
  define_human();
  actor_record* caster = add_human(CASTER_ID, CASTER_X);
  actor_record* target = add_human(TARGET_ID, TARGET_X);
  ASSERT_NE(caster, nullptr);
  ASSERT_NE(target, nullptr);
  use_eye_candy = 1;
  centre_camera();

  ec_effect_handle* sparkling = ec_add_actor_breath_effect_kind4(caster, target, 10, 1.0f);
  ASSERT_NE(sparkling, nullptr);
  EXPECT_EQ(sparkling->anchor_bone, bone_id_for_actor_role(caster, BONE_ROLE_HAND_RIGHT));
  EXPECT_EQ(sparkling->target_bone, bone_id_for_actor_role(target, BONE_ROLE_HEAD));
  ec_recall_effect(sparkling);

  ec_effect_handle* h = ec_add_actor_breath_effect_kind0(caster, target, 10, 1.0f);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->anchor_actor, CASTER_ID);
  EXPECT_EQ(h->target_actor, TARGET_ID);
  const int head = bone_id_for_actor_role(caster, BONE_ROLE_HEAD);
  ASSERT_GE(head, 0);
  EXPECT_EQ(h->anchor_bone, head);
  EXPECT_EQ(h->target_bone, bone_id_for_actor_role(target, BONE_ROLE_LOWER_BODY));
  float mouth[3];
  actor_bone_world_point(caster, head, nullptr, mouth);
  EXPECT_NEAR(h->position.x, mouth[0], 1e-3f);
  EXPECT_NEAR(h->position.z, -mouth[1], 1e-3f);

  frames(3);
  // Lit from the mouth toward the target, dark behind the caster and beside the line.
  const float on_the_way[3] = {static_cast<float>(CASTER_X + 0.6), static_cast<float>(ROW_Y), 0.0f};
  EXPECT_GT(brightest_around(on_the_way, 15), 0.3f) << "the breath leaves toward the target";
  const float behind[3] = {static_cast<float>(CASTER_X - 1.5), static_cast<float>(ROW_Y), 0.0f};
  EXPECT_LT(brightest_around(behind, 10), 0.05f) << "nothing behind the caster";
  const float beside[3] = {static_cast<float>(CASTER_X + 0.6), static_cast<float>(ROW_Y - 1.5), 0.0f};
  EXPECT_LT(brightest_around(beside, 10), 0.05f) << "nothing beside the line";
}

}  // namespace
