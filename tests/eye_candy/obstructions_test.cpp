// Obstructions: the push on a particle and the half step back for one inside, kind by kind
// (capped and plain vertical cylinders, spheres, segment capsules, turned boxes), a run
// asked at once getting what each particle asked alone gets, and the box of each kind's
// reach holding every particle it pushes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eye_candy/obstructions.h"
#include "motion_support.h"

using ec_test::expect_near;
using ec_test::expect_same;
using ec_test::Mote;

namespace {

// Sine and cosine pairs of a placed object's turn, in the box's pointer order: rot1 = rx,
// rot2 = rz, rot3 = -ry, unrot1 = -rx, unrot2 = -rz, unrot3 = ry (degrees).
struct turn_values {
  explicit turn_values(float rx = 0.0f, float ry = 0.0f, float rz = 0.0f) {
    const float angles[6] = {rx, rz, -ry, -rx, -rz, ry};
    for (int i = 0; i < 6; ++i) {
      v[2 * i] = std::sin(angles[i] * 0.0174533f);
      v[2 * i + 1] = std::cos(angles[i] * 0.0174533f);
    }
  }
  float v[12];
};

class Obstructions : public ec_test::Motion {
 protected:
  ec::BoxObstruction* box(const ec::Vec3& start, const ec::Vec3& end, ec::Vec3* at, turn_values& t) {
    float* v = t.v;
    return obstruction<ec::BoxObstruction>(start, end, at, 2.0f, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                           &v[7], &v[8], &v[9], &v[10], &v[11]);
  }
  ec::Vec3 origin;
  ec::Vec3 pole_at{1.0f, 0.0f, 1.0f};
  ec::Vec3 ball_at{0.0f, 1.0f, 0.0f};
  ec::Vec3 segment_end{0.0f, 0.0f, 2.0f};
  ec::Vec3 crate_at{3.0f, 0.0f, 0.0f};
  turn_values straight;
  turn_values quarter{0.0f, 0.0f, 90.0f};  // turned about the vertical
};

TEST_F(Obstructions, PushesAndStepsBack) {
  ec::Obstruction* camera = obstruction<ec::CappedSimpleCylinderObstruction>(&origin, 0.45f, 3.0f, 0.0f, 0.9f);
  ec::Obstruction* pole = obstruction<ec::SimpleCylinderObstruction>(&pole_at, 0.5f, 3.0f);
  ec::Obstruction* ball = obstruction<ec::SphereObstruction>(&ball_at, 0.6f, 1.0f);
  ec::Obstruction* segment = obstruction<ec::CylinderObstruction>(&origin, &segment_end, 0.5f, 1.0f);
  ec::Obstruction* crate = box(ec::Vec3(-1, 0, -1), ec::Vec3(1, 2, 1), &crate_at, straight);
  ec::Obstruction* chimney = box(ec::Vec3(-0.5f, 0, -0.5f), ec::Vec3(0.5f, 3, 0.5f), &origin, straight);
  ec::Obstruction* turned = box(ec::Vec3(-1, 0, -0.25f), ec::Vec3(1, 1, 0.25f), &origin, quarter);
  ec::Obstruction* unturned = box(ec::Vec3(-1, 0, -0.25f), ec::Vec3(1, 1, 0.25f), &origin, straight);
  const float camera_k = 3.0f / 0.0901f;
  struct push_case {
    const char* what;
    ec::Obstruction* o;
    ec::Vec3 at;
    ec::Vec3 push;
    bool inside;
  };
  const push_case cases[] = {
      {"camera, 0.5 beside: untouched", camera, {0.5f, 0.5f, 0}, {}, false},
      {"camera, 0.3 beside: back and away", camera, {0.3f, 0.5f, 0}, ec::Vec3(0.3f, 0.5f, 0) * camera_k, true},
      {"camera, on the top cap", camera, {0.3f, 0.9f, 0}, ec::Vec3(0.3f, 0.9f, 0) * camera_k, true},
      {"camera, above the top on the axis: untouched", camera, {0, 1.0f, 0}, {}, false},
      {"camera, below the bottom: untouched", camera, {0, -0.1f, 0}, {}, false},
      {"pole, on the axis: the height offset alone", pole, {1, 2, 1}, {0, 2.0f * 3.0f / 0.0001f, 0}, true},
      {"pole, unlimited in height", pole, {1.2f, 100, 1}, ec::Vec3(0.2f, 100, 0) * (3.0f / 0.0401f), true},
      {"ball, at its centre: no push", ball, {0, 1, 0}, {}, true},
      {"ball, inside", ball, {0.3f, 1.4f, 0}, ec::Vec3(0.3f, 0.4f, 0) * (1.0f / 0.2501f), true},
      {"ball, on its surface: outside", ball, {0.6f, 1, 0}, {}, false},
      {"segment, beyond its end: like a sphere", segment, {0.1f, 0.1f, 2.3f}, ec::Vec3(0.1f, 0.1f, 0.3f) * (1.0f / 0.1101f), true},
      {"segment, before its start", segment, {0, 0.2f, -0.3f}, ec::Vec3(0, 0.2f, -0.3f) * (1.0f / 0.1301f), true},
      {"segment, beside its middle", segment, {0.3f, 0, 1.2f}, {0.3f / 0.0901f, 0, 0}, true},
      {"segment, out of reach", segment, {0.6f, 0, 1}, {}, false},
      // Pushes of a box with force 2 (G = 6): across from its middle plane, up from its bottom.
      {"crate, on a face: inside", crate, {4, 1, 0}, {3.0f, 6.0f / (2.7f * 2.7f), 0}, true},
      {"crate, just beyond the face", crate, {4.001f, 1, 0}, {}, false},
      {"crate, on its bottom face", crate, {3, 0, 0.5f}, {0, 0, 1.5f}, true},
      {"chimney, near its top", chimney, {0, 2.8f, 0}, {0, 2.8f * 6.0f / (3.7f * 3.7f), 0}, true},
      {"turned a quarter: along the turned axes", turned, {0, 0.5f, 0.9f}, {0, 3.0f / (1.7f * 1.7f), 2.7f}, true},
      {"turned a quarter: no longer along x", turned, {0.9f, 0.5f, 0}, {}, false},
      {"unturned: along x", unturned, {0.9f, 0.5f, 0}, {2.7f, 3.0f / (1.7f * 1.7f), 0}, true},
  };
  const ec::Vec3 velocity(1.0f, -2.0f, 0.5f);
  for (const push_case& c : cases) {
    SCOPED_TRACE(c.what);
    Mote* p = mote(nullptr, c.at, velocity);
    expect_near(c.o->force_on(p), c.push, 2e-5f * (1.0f + c.push.magnitude()));
    // Half of the last step (0.1 s) back.
    expect_near(p->pos, c.inside ? c.at - velocity * 0.05f : c.at, 1e-6f);
  }
}

TEST_F(Obstructions, ARunAskedAtOnceGetsWhatEachParticleGetsAlone) {
  turn_values skewed(20.0f, 35.0f, -60.0f);
  ec::Vec3 far_away(50.0f, 0.0f, 0.0f);
  struct run_case {
    const char* what;
    ec::Obstruction* o;
    ec::Vec3 around;
    bool reaches;  // some particles of the cloud are inside
  };
  const run_case cases[] = {
      {"capped cylinder", obstruction<ec::CappedSimpleCylinderObstruction>(&origin, 0.45f, 3.0f, 0.0f, 0.9f), origin,
       true},
      {"cylinder", obstruction<ec::SimpleCylinderObstruction>(&pole_at, 0.5f, 3.0f), pole_at, true},
      {"sphere", obstruction<ec::SphereObstruction>(&ball_at, 0.6f, 1.0f), ball_at, true},
      {"segment", obstruction<ec::CylinderObstruction>(&origin, &segment_end, 0.5f, 1.0f), segment_end, true},
      {"turned box", box(ec::Vec3(-0.5f, 0, -0.3f), ec::Vec3(0.5f, 1.5f, 0.3f), &crate_at, skewed), crate_at, true},
      {"box beside its origin", box(ec::Vec3(0.5f, 0, 0.5f), ec::Vec3(1.5f, 1, 1.5f), &crate_at, quarter), crate_at,
       true},
      {"box far from the run", box(ec::Vec3(-1, 0, -1), ec::Vec3(1, 1, 1), &far_away, straight), crate_at, false},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ec::Particle*> run, alone;
    int pushed = 0;
    for (int i = 0; i < 300; ++i) {
      // Runs of one effect's particles lie together: a cloud a little larger than the reach.
      const ec::Vec3 at = c.around + ec::random_direction(1.5f * ec::random_unit()) + ec::Vec3(0, 0.5f, 0);
      const ec::Vec3 v = ec::random_direction(3.0f);
      run.push_back(mote(nullptr, at, v));
      alone.push_back(mote(nullptr, at, v));
    }
    for (size_t first = 0; first < run.size(); first += 60) {
      ec::Particle* const* chunk = run.data() + first;
      ec::RunPositions at;
      at.gather(chunk, 60);
      std::vector<ec::Vec3> pushes(60, ec::Vec3(0.5f, 0, 0));
      c.o->add_pushes(chunk, at, pushes.data());
      for (size_t i = 0; i < 60; ++i) {
        ec::Vec3 want(0.5f, 0, 0);
        want += c.o->force_on(alone[first + i]);
        expect_same(pushes[i], want);
        expect_same(chunk[i]->pos, alone[first + i]->pos);
        // The run's positions follow the moved ones, and their box holds them all.
        expect_same(ec::Vec3(at.x[i], at.y[i], at.z[i]), chunk[i]->pos);
        EXPECT_TRUE(at.box.lo.x <= at.x[i] && at.x[i] <= at.box.hi.x);
        EXPECT_TRUE(at.box.lo.y <= at.y[i] && at.y[i] <= at.box.hi.y);
        EXPECT_TRUE(at.box.lo.z <= at.z[i] && at.z[i] <= at.box.hi.z);
        pushed += want.x != 0.5f || want.y != 0.0f || want.z != 0.0f;
      }
    }
    if (c.reaches)
      EXPECT_GT(pushed, 3);
    else
      EXPECT_EQ(pushed, 0);
  }
}

TEST_F(Obstructions, TheReachBoxHoldsEveryParticleTheKindPushes) {
  // Far from the origin the box's bounds round coarsely: it must still hold the particles
  // just inside the reach, which the movers would otherwise pass over.
  turn_values skewed(20.0f, 35.0f, -60.0f);
  ec::Vec3 far(3000.5f, 40.0f, -2500.25f);
  struct reach_case {
    const char* what;
    ec::Obstruction* o;
    ec::Vec3* around;
    float reach;  // of the particles sampled about `around`
  };
  const reach_case cases[] = {
      {"capped cylinder", obstruction<ec::CappedSimpleCylinderObstruction>(&origin, 0.45f, 3.0f, 0.0f, 0.9f), &origin,
       0.45f},
      {"capped cylinder, far", obstruction<ec::CappedSimpleCylinderObstruction>(&far, 0.55f, 3.0f, 39.5f, 40.4f), &far,
       0.55f},
      {"cylinder", obstruction<ec::SimpleCylinderObstruction>(&pole_at, 0.5f, 3.0f), &pole_at, 0.5f},
      {"cylinder, far", obstruction<ec::SimpleCylinderObstruction>(&far, 0.5f, 3.0f), &far, 0.5f},
      {"sphere", obstruction<ec::SphereObstruction>(&ball_at, 0.6f, 1.0f), &ball_at, 0.6f},
      {"sphere, far", obstruction<ec::SphereObstruction>(&far, 0.6f, 1.0f), &far, 0.6f},
      {"turned box", box(ec::Vec3(-0.5f, 0, -0.3f), ec::Vec3(0.5f, 1.5f, 0.3f), &crate_at, skewed), &crate_at, 1.6f},
      {"turned box, far", box(ec::Vec3(-0.5f, 0, -0.3f), ec::Vec3(0.5f, 1.5f, 0.3f), &far, skewed), &far, 1.6f},
  };
  for (const reach_case& c : cases) {
    SCOPED_TRACE(c.what);
    ec::PositionBox reach;
    ASSERT_TRUE(c.o->reach_box(reach));
    int inside = 0;
    for (int i = 0; i < 4000; ++i) {
      // Half on the reach's edge (a hair either side), half anywhere within it.
      const float r = i % 2 ? c.reach * (1.0f + (ec::random_unit() - 0.5f) * 1e-5f) : c.reach * ec::random_unit();
      const ec::Vec3 at = *c.around + ec::random_direction(r) + ec::Vec3(0, 0.45f, 0);
      Mote* p = mote(nullptr, at, ec::Vec3(1.0f, 0.0f, 0.0f));
      (void)c.o->force_on(p);
      if (p->pos.x == at.x) continue;  // outside: not moved back
      ++inside;
      EXPECT_FALSE(reach.apart(ec::PositionBox{at, at})) << at.x << ", " << at.y << ", " << at.z;
    }
    EXPECT_GT(inside, 100);
  }
  // A capsule gives no box, and neither does a point gone to infinity: every run is asked.
  ec::Vec3 lost(INFINITY, 0.0f, 0.0f);
  ec::PositionBox unused;
  EXPECT_FALSE(obstruction<ec::CylinderObstruction>(&origin, &segment_end, 0.5f, 1.0f)->reach_box(unused));
  EXPECT_FALSE(obstruction<ec::SphereObstruction>(&lost, 1.0f, 2.0f)->reach_box(unused));
}

TEST_F(Obstructions, NonFiniteOffsetsCountAsZero) {
  // A followed point gone to infinity puts every particle on it: pushed by the offset zero.
  ec::Vec3 lost(INFINITY, 0.0f, 0.0f);
  ec::Obstruction* ball = obstruction<ec::SphereObstruction>(&lost, 1.0f, 2.0f);
  Mote* p = mote(nullptr, ec::Vec3(1, 2, 3), ec::Vec3(1, 0, 0));
  expect_same(ball->force_on(p), ec::Vec3());
  expect_near(p->pos, ec::Vec3(0.95f, 2, 3), 1e-6f);
  // And the run test passes nothing over.
  Mote* q = mote(nullptr, ec::Vec3(1, 2, 3), ec::Vec3(1, 0, 0));
  ec::Particle* run[1] = {q};
  ec::RunPositions at;
  at.gather(run, 1);
  ec::Vec3 push;
  ball->add_pushes(run, at, &push);
  expect_near(q->pos, ec::Vec3(0.95f, 2, 3), 1e-6f);
}

}  // namespace
