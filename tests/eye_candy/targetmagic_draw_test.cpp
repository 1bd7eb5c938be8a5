// Target magic between two demo humanoids, made by its creation call, ticked and drawn
// through the effect interface on Mesa's real context under the test X server, seen from
// above: 0.7 s after a green bolt (kind 0) is cast, its shots light the line from the caster
// to the target (burst at its end and climbing at its start), and nothing shines off it. The
// kinds that no message starts (4, 5 and 6) each show between their ends.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "actors/actors_list.h"
#include "actors/skeletons.h"
#include "eye_candy/effect_targetmagic.h"
#include "frame_rate_sample.h"
#include "top_down_draw.h"

namespace {

constexpr int HUMAN_TYPE = 40;
constexpr int CASTER_ID = 910, TARGET_ID = 911;
constexpr double VIEW_X = 40.0, VIEW_Y = 30.0;
constexpr float HALF_SPAN = 4.0f;
// The caster and the target stand this far left and right of the view's centre.
constexpr double HALF_GAP = 1.0;
// Bright pixels this near the line (world units) light it; none may lie farther than FAR.
constexpr double NEAR = 0.8, FAR = 2.5;

class TargetMagicDraw : public ec_test::TopDownDraw {
 protected:
  TargetMagicDraw() : TopDownDraw(VIEW_X, VIEW_Y, HALF_SPAN) {}
  void SetUp() override {
    TopDownDraw::SetUp();
    if (IsSkipped()) return;
    centre_camera();
    ec_test::sample_frame_rate(40);
    srand(98);
  }
  void TearDown() override {
    if (width) {
      remove_actor_by_id(CASTER_ID);
      remove_actor_by_id(TARGET_ID);
      ec_test::sample_frame_rate(0);
    }
    TopDownDraw::TearDown();
  }
  actor_record* humanoid(int id, double x, double y) {
    actor_record* a = create_actor_record(id, HUMAN_TYPE, x, y, 0.0, 0.0f, 1.0f);
    if (!a) return nullptr;
    a->cal_model = cal_model_new(actors_defs[HUMAN_TYPE].core_model);
    if (!a->cal_model) return a;
    a->cal_model->attachMesh(mesh_);
    a->cal_model->update(0.0f);
    add_actor_to_registry(a, nullptr);
    return a;
  }
  void define_humanoid() {
    mesh_ = define(HUMAN_TYPE, actor_test::HUMAN);
    actors_defs[HUMAN_TYPE].skeleton_type = get_skeleton(actors_defs[HUMAN_TYPE].core_model,
                                                         actor_test::path(actor_test::HUMAN, "medium.csf").c_str());
  }
  // Bright pixels in the window's middle half by their distance (world units) from the segment
  // from (x0, y0) to (x1, y1): those within `near` of the line whose place along it (0 at the
  // start, 1 at the end) lies between lo and hi, and those farther than `far` from the whole
  // segment.
  void count_bright(double x0, double y0, double x1, double y1, double near, double far, int& on_line,
                    int& off_line, double lo = 0.25, double hi = 0.75) const {
    on_line = off_line = 0;
    const double units_per_pixel = 2.0 * HALF_SPAN / height;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const double aspect = static_cast<double>(width) / height;
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    for (int y = height / 4; y < 3 * height / 4; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        if (p[0] + p[1] + p[2] < 150) continue;
        const double wx = VIEW_X - HALF_SPAN * aspect + x * units_per_pixel;
        const double wy = VIEW_Y - HALF_SPAN + y * units_per_pixel;
        const double along = ((wx - x0) * dx + (wy - y0) * dy) / length2;
        const double clamped = std::clamp(along, 0.0, 1.0);
        const double distance = std::hypot(wx - (x0 + clamped * dx), wy - (y0 + clamped * dy));
        if (along > lo && along < hi && distance < near) ++on_line;
        if (distance > far) ++off_line;
      }
  }
  int mesh_ = -1;
};

// At 0.7 s the first shot has flown over and burst at the target, and the three later shots
// still climb over the caster (each leaves upward, faster than the one before): seen from
// above, both ends of the line shine and nothing off it does.
TEST_F(TargetMagicDraw, KindZeroBetweenTwoActorsLightsTheLineAtSevenTenths) {
  define_humanoid();
  actor_record* caster = humanoid(CASTER_ID, VIEW_X - HALF_GAP, VIEW_Y);
  actor_record* target = humanoid(TARGET_ID, VIEW_X + HALF_GAP, VIEW_Y);
  ASSERT_TRUE(caster && caster->cal_model && target && target->cal_model);
  ec_effect_handle* h = ec_add_actor_targetmagic_effect_kind0(caster, target, 10);
  ASSERT_NE(h, nullptr);
  frames(7);
  const double x0 = h->position.x, y0 = -h->position.z, x1 = h->second_position.x, y1 = -h->second_position.z;
  int at_caster = 0, at_target = 0, off_line = 0;
  count_bright(x0, y0, x1, y1, NEAR, FAR, at_caster, off_line, -0.5, 0.25);
  count_bright(x0, y0, x1, y1, NEAR, FAR, at_target, off_line, 0.75, 1.5);
  EXPECT_GT(at_caster, 100) << "the later shots over the caster";
  EXPECT_GT(at_target, 50) << "the first shot's burst at the target";
  EXPECT_EQ(off_line, 0) << "nothing off the line";
  EXPECT_EQ(static_cast<ec::TargetMagicEffect*>(h->effect)->live_bursts, 1);
}

// Kinds without a caller in the client, between two points: the spread and the shards (one
// target each) and the red drain show between their ends as they fly.
TEST_F(TargetMagicDraw, KindsFourFiveAndSixShowBetweenTheirEnds) {
  const float caster_x = static_cast<float>(VIEW_X - HALF_GAP), target_x = static_cast<float>(VIEW_X + HALF_GAP);
  const float y = static_cast<float>(VIEW_Y);
  for (int kind : {4, 5, 6}) {
    ec_effect_handle* h = nullptr;
    if (kind == 4) {
      h = ec_add_targetmagic_effect_kind4(10, caster_x, y, 0.5f, target_x, y, 0.5f);
    } else {
      h = ec_new_effect_handle();
      h->target_positions = {ec_point_e(target_x, y, 0.5f)};
      if (kind == 5)
        ec_add_targetmagic_multi_effect_kind5(h, 10, caster_x, y, 0.5f);
      else
        ec_add_targetmagic_multi_effect_kind6(h, 10, caster_x, y, 0.5f);
    }
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->effect, nullptr) << kind;
    bool seen = false;
    for (int frame = 0; frame < 14 && !seen; ++frame) {
      frames(1);
      int on_line = 0, off_line = 0;
      count_bright(caster_x, y, target_x, y, 1.5, 100.0, on_line, off_line);
      seen = on_line > 20;
    }
    EXPECT_TRUE(seen) << "kind " << kind << " between its ends";
    ec_recall_all_effects();
    frames(20);  // the spell and its bursts wind down
  }
}

}  // namespace
