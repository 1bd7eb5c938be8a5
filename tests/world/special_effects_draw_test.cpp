// The drawn special effects on a real GL context under the test X server, seen from the side
// and read back by pixel regions: the rising ring at its height around the actor, the spiral
// of 100 sparkles at three quarters of its life between its start height and the ground, and
// nothing while the slots only count down.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <random>

#include "actors/actors.h"
#include "actors/actors_list.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "world/special_effects.h"
#include "world_test_support.h"

namespace {

constexpr int VIEW = 96;
constexpr int PIXELS_PER_UNIT = 24;  // 4 units across: x -2..2 around the actor, z -1..3
constexpr int ACTOR_ID = 41;

uint32_t test_now = 5000;
uint32_t test_clock() { return test_now; }
std::mt19937 random_source;
int test_random() { return static_cast<int>(random_source() >> 1); }

class SpecialEffectDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl.open("special effects", VIEW, VIEW); }
  static void TearDownTestSuite() { gl.close(); }
  void SetUp() override {
    if (!gl.context) GTEST_SKIP() << "needs an X display with GL";
    special_effects_clock = test_clock;
    special_effects_random = test_random;
    random_source.seed(7);
    test_now = 5000;
    use_eye_candy = 0;
    for (special_effect& s : special_effect_slots) s = special_effect{};
    destroy_all_actors();
    actor_record* a = create_actor_record(ACTOR_ID, 0, 10.0, 20.0, 0.0, 0.0f, 1.0f);
    ASSERT_NE(a, nullptr);
    add_actor_to_registry(a, nullptr);
    glViewport(0, 0, VIEW, VIEW);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Seen from the south: world z is up on the screen, x to the right.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(-10.25f, -20.25f, 0.0f);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    if (!gl.context) return;
    destroy_all_actors();
    for (special_effect& s : special_effect_slots) s = special_effect{};
    special_effects_clock = [] { return static_cast<uint32_t>(SDL_GetTicks()); };
    special_effects_random = rand;
    use_eye_candy = 1;
  }
  // The slot of the code on the actor, three quarters of its 1500 ms left, drawn and read.
  static world_test::bytes draw_at_three_quarters(int code) {
    add_special_effect(code, ACTOR_ID, 1);
    test_now += 375;
    update_and_draw_special_effects(1);
    glFinish();
    return world_test::read_square_view(VIEW);
  }
  // Lit pixels in the rows of world heights z0..z1 and columns of x -1..1 around the actor.
  static int lit_between(const world_test::bytes& p, float z0, float z1) {
    int lit = 0;
    for (int y = static_cast<int>((z0 + 1.0f) * PIXELS_PER_UNIT); y < static_cast<int>((z1 + 1.0f) * PIXELS_PER_UNIT); ++y)
      for (int x = PIXELS_PER_UNIT; x < 3 * PIXELS_PER_UNIT; ++x) {
        const uint8_t* c = &p[(static_cast<size_t>(y) * VIEW + x) * 3];
        lit += c[0] + c[1] + c[2] > 60;
      }
    return lit;
  }
  static gfx_test::hidden_gl_window gl;
};
gfx_test::hidden_gl_window SpecialEffectDrawing::gl;

TEST_F(SpecialEffectDrawing, TheRingRisesToItsHeight) {
  // f = 0.75: the ring stands at 4 * 0.25 = 1 unit, its fillers below it.
  const world_test::bytes p = draw_at_three_quarters(4);
  EXPECT_EQ(special_effect_sparkles_drawn(), 250);
  EXPECT_GT(lit_between(p, 0.9f, 1.1f), 40);
  EXPECT_GT(lit_between(p, 0.0f, 0.9f), 10);
  EXPECT_EQ(lit_between(p, 1.3f, 2.9f), 0);
  GLboolean lighting = GL_FALSE;
  glGetBooleanv(GL_LIGHTING, &lighting);
  EXPECT_EQ(lighting, GL_TRUE);
  glDisable(GL_LIGHTING);
}

TEST_F(SpecialEffectDrawing, TheSpiralAtThreeQuartersDrawsAHundredSparkles) {
  const world_test::bytes p = draw_at_three_quarters(12);
  EXPECT_EQ(special_effect_sparkles_drawn(), 100);
  EXPECT_GT(lit_between(p, 0.0f, 1.1f), 30);
  EXPECT_EQ(lit_between(p, 1.3f, 2.9f), 0);
  glDisable(GL_LIGHTING);
}

TEST_F(SpecialEffectDrawing, OtherKindsAndTheUpkeepDrawNothing) {
  add_special_effect(4, ACTOR_ID, 1);
  update_and_draw_special_effects(0);
  glFinish();
  EXPECT_EQ(lit_between(world_test::read_square_view(VIEW), -1.0f, 2.9f), 0);
  const world_test::bytes p = draw_at_three_quarters(3);
  EXPECT_EQ(special_effect_sparkles_drawn(), 250);  // the ring's; code 3 draws none
  glDisable(GL_LIGHTING);
}

}  // namespace
