// Spawners, IFS elements and bounding ranges, with a seeded rand(): the shapes' points, the
// ranges' radii, the IFS walk staying on its attractor, and the bounding spawner accepting
// exactly the points inside its range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "eye_candy/bounding_ranges.h"
#include "eye_candy/spawners.h"

namespace {

constexpr float PI = 3.14159265f;
// Draws per spawner in the sampling loops. The acceptance test derives its bounds from this count
// and the wind test multiplies it by 20, so changing it shifts those expectations too.
constexpr int DRAWS = 2000;

// A polar range of the same radius r at every angle: |1 * 1^1 + 1| = 2, times r / 2.
ec::PolarCoordsBoundingRange round_range(float r) {
  ec::PolarCoordsBoundingRange range;
  range.elements.emplace_back(0.0f, 0.0f, r / 2.0f, 1.0f);
  return range;
}

// A polygon that is not round, for the bounding spawners.
ec::SmoothPolygonBoundingRange lobed_range() {
  ec::SmoothPolygonBoundingRange range;
  // Pairs of angle and radius, in ascending angle. The radii run from 1 to 6, and past 4.5 the
  // outline runs back to the first vertex across 2 pi. The acceptance tests rely on 6 being well
  // below the farthest proposal.
  range.elements = {{0.0f, 1.0f}, {1.5f, 4.0f}, {3.0f, 2.0f}, {4.5f, 6.0f}};
  return range;
}

float horizontal(const ec::Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

class Spawners : public testing::Test {
 protected:
  // Reseeds before each test, so a test's draws do not depend on which tests ran earlier. Tests
  // that replay a sequence seed again themselves.
  void SetUp() override { srand(92); }
};

TEST_F(Spawners, ShapesKeepTheirPointsWhereTheyBelong) {
  struct shape_case {
    const char* what;
    std::function<ec::ParticleSpawner*()> make;
    std::function<void(const ec::Vec3&)> check;
  };
  // Each row builds its own spawner and judges a single point. The ellipsoid rows use half axes 2,
  // 1 and 0.5, whose squares 4, 1 and 0.25 are the divisors in the checks: the sum is 1 on the
  // surface and less inside.
  const shape_case cases[] = {
      {"hollow sphere: length 2", [] { return new ec::HollowSphereSpawner(2.0f); },
       [](const ec::Vec3& v) { EXPECT_NEAR(v.magnitude(), 2.0f, 1e-5f); }},
      {"filled sphere: from 0.0001 r to r", [] { return new ec::FilledSphereSpawner(3.0f); },
       [](const ec::Vec3& v) {
         // The lower bound is 0.0001 x 3 = 0.0003. Both bounds get a relative tolerance, since
         // rounding in the length grows with the length.
         EXPECT_GE(v.magnitude(), 0.0003f * (1.0f - 1e-5f));
         EXPECT_LE(v.magnitude(), 3.0f * (1.0f + 1e-5f));
       }},
      {"hollow ellipsoid: on its surface", [] { return new ec::HollowEllipsoidSpawner(ec::Vec3(2.0f, 1.0f, 0.5f)); },
       [](const ec::Vec3& v) { EXPECT_NEAR(v.x * v.x / 4.0f + v.y * v.y + v.z * v.z / 0.25f, 1.0f, 1e-4f); }},
      {"filled ellipsoid: inside", [] { return new ec::FilledEllipsoidSpawner(ec::Vec3(2.0f, 1.0f, 0.5f)); },
       [](const ec::Vec3& v) { EXPECT_LE(v.x * v.x / 4.0f + v.y * v.y + v.z * v.z / 0.25f, 1.0f + 1e-4f); }},
      {"hollow disc: y 0 at the radius", [] { return new ec::HollowDiscSpawner(0.65f); },
       [](const ec::Vec3& v) {
         EXPECT_EQ(v.y, 0.0f);
         EXPECT_NEAR(horizontal(v), 0.65f, 1e-6f);
       }},
      {"filled disc: y 0 within the radius", [] { return new ec::FilledDiscSpawner(0.45f); },
       [](const ec::Vec3& v) {
         EXPECT_EQ(v.y, 0.0f);
         EXPECT_LE(horizontal(v), 0.45f * (1.0f + 1e-6f));
       }},
  };
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ec::ParticleSpawner> spawner(c.make());
    float least = INFINITY, most = 0.0f;
    for (int i = 0; i < DRAWS; ++i) {
      const ec::Vec3 v = spawner->next_position();
      c.check(v);
      least = std::min(least, v.magnitude());
      most = std::max(most, v.magnitude());
      // EXPECT in a check does not stop the loop, so without this one broken shape could report a
      // failure for each of its draws. It leaves the whole test, and later rows are not run.
      if (HasFailure()) return;
    }
    EXPECT_LT(least, most);  // points spread, not one point
  }
}

TEST_F(Spawners, FilledDiscTakesItsTwoDrawsInOrder) {
  // theta from the first draw, rho = r (1 - U^2) from the second.
  srand(5);
  // The draws stand in two statements to fix their order. As arguments of one call they could be
  // evaluated either way round, and angle and distance would swap.
  const float u1 = ec::random_unit();
  const float u2 = ec::random_unit();
  // The same seed replays the same two numbers inside the spawner, so the expected point can be
  // computed from u1 and u2.
  srand(5);
  const ec::Vec3 v = ec::FilledDiscSpawner(2.0f).next_position();
  // A second draw of 0.5 gives 2 x (1 - 0.25) = 1.5. Below, x takes the sine and z the cosine, so
  // angle 0 points along +z; that is why other tests recover the angle with atan2(x, z).
  const float rho = 2.0f * (1.0f - u2 * u2);
  EXPECT_NEAR(v.x, std::sin(u1 * 6.2831855f) * rho, 1e-6f);
  EXPECT_NEAR(v.z, std::cos(u1 * 6.2831855f) * rho, 1e-6f);
}

TEST_F(Spawners, NonFiniteShapesAnswerTheOrigin) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(ec::HollowDiscSpawner(nan).next_position().is_valid());
  EXPECT_TRUE(ec::FilledSphereSpawner(INFINITY).next_position().is_valid());
  // These half axes are finite, but the square of 1e38 is 1e76, far beyond the float limit of
  // about 3.4e38. The case covers overflow during the calculation rather than bad input.
  EXPECT_TRUE(ec::HollowEllipsoidSpawner(ec::Vec3(1e38f, 1e38f, 1e38f)).next_position().is_valid());
}

TEST_F(Spawners, RangeRadii) {
  ec::SmoothPolygonBoundingRange polygon;
  // Two vertices half a turn apart make the midpoints easy: at pi / 2 the radius is (1 + 3) / 2 =
  // 2. At 3 pi / 2 it is again 2, halfway from 3 back to 1 across 2 pi, and -pi / 2 is that same
  // direction.
  polygon.elements = {{0.0f, 1.0f}, {PI, 3.0f}};
  ec::PolarCoordsBoundingRange polar = round_range(2.0f);
  ec::PolarCoordsBoundingRange cosine;
  // At angle 0 this gives 1 + 1 = 2 and at pi it gives -2, so a radius may be negative. At 1.5 the
  // cosine is about 0.0707, its square about 0.0050038, hence 1.0050038.
  cosine.elements.emplace_back(1.0f, 0.0f, 1.0f, 2.0f);  // |cos^2 + 1| with the sign of cos
  ec::PolarCoordsBoundingRange empty_polar;
  ec::SmoothPolygonBoundingRange single;
  single.elements = {{3.0f, 1.5f}};
  ec::SmoothPolygonBoundingRange empty_polygon;
  struct radius_case {
    const char* what;
    // Points at the locals above without owning them, so the ranges have to be declared before the
    // table and outlive it.
    const ec::BoundingRange* range;
    float angle;
    float radius;
  };
  const radius_case cases[] = {
      {"polygon between its vertices", &polygon, PI / 2.0f, 2.0f},
      {"polygon across 2 pi", &polygon, 3.0f * PI / 2.0f, 2.0f},
      {"polygon at a negative angle", &polygon, -PI / 2.0f, 2.0f},
      {"polygon on its first vertex", &polygon, 0.0f, 1.0f},
      {"polygon on its last vertex", &polygon, PI, 3.0f},
      {"single vertex before it", &single, 0.5f, 1.5f},
      {"single vertex after it", &single, 5.0f, 1.5f},
      {"empty polygon", &empty_polygon, 1.0f, 0.0f},
      {"polar constant", &polar, 0.0f, 2.0f},
      {"polar constant elsewhere", &polar, -2.5f, 2.0f},
      {"polar cosine, positive", &cosine, 0.0f, 2.0f},
      {"polar cosine, negative", &cosine, PI, -2.0f},
      {"polar cosine, near zero", &cosine, 1.5f, 1.0050038f},
      {"empty polar", &empty_polar, 1.0f, 0.0f},
  };
  for (const radius_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.range->radius_at(c.angle), c.radius, 1e-5f);
  }
  EXPECT_EQ(empty_polygon.radius_at(2.0f), 0.0f);  // asked again: still 0, logged only once
}

TEST_F(Spawners, BoundingSpawnersStayInTheirRange) {
  ec::SmoothPolygonBoundingRange range = lobed_range();
  ec::NoncheckingFilledBoundingSpawner filled(&range);
  ec::HollowBoundingSpawner hollow(&range);
  for (int i = 0; i < DRAWS; ++i) {
    const ec::Vec3 f = filled.next_position();
    const ec::Vec3 h = hollow.next_position();
    ASSERT_EQ(f.y, 0.0f);
    ASSERT_EQ(h.y, 0.0f);
    // Each point lies at the angle its radius was read at (atan2 answers in (-pi, pi]).
    ASSERT_LE(horizontal(f), range.radius_at(std::atan2(f.x, f.z)) * (1.0f + 1e-4f));
    // The hollow spawner must land on the outline itself, so this is a two-sided check where the
    // filled one has just an upper limit. The outline slopes with the angle, so a rounding error
    // in atan2 also moves the radius slightly; the tolerance covers that.
    ASSERT_NEAR(horizontal(h), range.radius_at(std::atan2(h.x, h.z)), 1e-4f);
  }
}

TEST_F(Spawners, AreaIsPiTimesTheMeanRadiusSquared) {
  ec::PolarCoordsBoundingRange round = round_range(2.0f);
  EXPECT_NEAR(ec::NoncheckingFilledBoundingSpawner(&round).area(), 3.1415927f * 4.0f, 1e-4f);
  EXPECT_NEAR(ec::HollowBoundingSpawner(&round).area(), 3.1415927f * 4.0f, 1e-4f);
  // The mean of the lobed polygon over 256 even angles, the last at 255 steps.
  ec::SmoothPolygonBoundingRange lobed = lobed_range();
  // The radii are averaged first and the mean is squared afterwards. For an uneven outline that is
  // smaller than pi times the mean of the squares, so the two must not be exchanged. The step is 2
  // pi / 256, and stopping at 255 steps keeps angle 0 from counting twice.
  double sum = 0.0;
  for (int i = 0; i < 256; ++i) sum += lobed.radius_at(static_cast<float>(i) * 0.024543693f);
  const double mean = sum / 256.0;
  ec::Vec3 here;
  EXPECT_NEAR(ec::FilledBoundingSpawner(&lobed, &here, &here, 1.0f).area(), 3.1415927 * mean * mean, 1e-3);
}

TEST_F(Spawners, FilledBoundingSpawnerAcceptsInsideAndAnswersTheSentinelOutside) {
  // The centre on the base centre: the proposals are U * 24 from it at angle U * 2 pi, and
  // kept exactly when within the range's radius at their angle.
  ec::SmoothPolygonBoundingRange range = lobed_range();
  // Deliberately away from the origin: the expected points below do not contain 7 or -2, which
  // shows that the spawner answers offsets from the base centre and not world positions.
  ec::Vec3 center(7.0f, 1.0f, -2.0f);
  ec::FilledBoundingSpawner spawner(&range, &center, &center, 0.5f);
  srand(31);
  std::vector<std::pair<float, float>> draws;
  for (int i = 0; i < DRAWS; ++i) {
    // Drawn in its own statement so that the angle's number surely comes before the distance's.
    const float u1 = ec::random_unit();
    draws.emplace_back(u1, ec::random_unit());
  }
  // Replays the recorded draws through the spawner. It must use exactly two per call, for refused
  // points as well, or every later comparison would be out of step.
  srand(31);
  int inside = 0;
  for (const auto& [u1, u2] : draws) {
    const float theta = u1 * 6.2831855f;
    // The spawner's last argument, 0.5, shrinks the reach from 24 to 12. The comparisons below are
    // exact, so this arithmetic has to round as the spawner's does; reordering the factors could
    // break them.
    const float rho = u2 * 24.0f * 0.5f;
    const float x = std::sin(theta) * rho, z = std::cos(theta) * rho;
    // The angle is taken back from the point instead of reusing theta, because a slightly
    // different angle reads a slightly different radius and could flip a point near the edge.
    const float limit = range.radius_at(std::atan2(x, z));
    const ec::Vec3 got = spawner.next_position();
    // Comparing squares is valid because the radii here are positive. A point exactly on the edge
    // counts as inside.
    if (x * x + z * z > limit * limit) {
      ASSERT_EQ(got.x, ec::OUT_OF_BOUNDS);
      ASSERT_EQ(got.y, 0.0f);
      ASSERT_EQ(got.z, 0.0f);
    } else {
      ++inside;
      ASSERT_EQ(got.x, x);
      ASSERT_EQ(got.y, 0.0f);
      ASSERT_EQ(got.z, z);
    }
  }
  // The angle and the distance are both uniform, so the kept share is the mean radius over the
  // reach: about 3.26 / 12, or some 540 of 2000. The bounds of 100 and 1000 leave wide room around
  // that.
  EXPECT_GT(inside, DRAWS / 20);
  EXPECT_LT(inside, DRAWS / 2);
}

TEST_F(Spawners, FilledBoundingSpawnerJudgesPointsFromTheRangesOwnCentre) {
  // The wind's case: points proposed around the camera (the base centre), kept when inside
  // the area around the effect, by their offset from the effect at that offset's angle. A
  // different height of the two centres changes nothing.
  ec::SmoothPolygonBoundingRange range = lobed_range();
  // The camera is sqrt(36 + 4), about 6.3, from the effect on the ground plane, beyond the largest
  // radius of 6. The camera's own spot is therefore outside the area, and testing offsets from the
  // wrong centre would keep wrong points.
  ec::Vec3 effect_position(6.0f, 3.0f, 2.0f);
  ec::Vec3 camera(0.0f, 0.0f, 0.0f);
  ec::FilledBoundingSpawner spawner(&range, &effect_position, &camera, 1.0f);
  int kept = 0, outside = 0;
  for (int i = 0; i < 20 * DRAWS; ++i) {
    const ec::Vec3 got = spawner.next_position();
    if (got.x == ec::OUT_OF_BOUNDS) {
      ++outside;
      continue;
    }
    ++kept;
    // The camera is at the origin, so the answered offset is also a position and the effect's can
    // be subtracted directly.
    const float dx = got.x - effect_position.x, dz = got.z - effect_position.z;
    ASSERT_LE(std::sqrt(dx * dx + dz * dz), range.radius_at(std::atan2(dx, dz)) * (1.0f + 1e-5f));
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(outside, kept);
}

TEST_F(Spawners, IfsElementsMapAsTheirKindSays) {
  const ec::Vec3 p(0.5f, -1.0f, 2.0f);
  const ec::Vec3 na(0.5f, 1.0f, -1.0f), da(1.0f, 2.0f, 0.5f);
  struct element_case {
    const char* what;
    std::function<ec::IFSParticleElement*()> make;
    ec::Vec3 want;  // 0.75 p + 0.25 f(p), worked out by hand
  };
  // For the linear row, 0.75 p is (0.375, -0.75, 1.5) and a quarter of the centre is (0.25, 0.5,
  // 0.75), which add up to (0.625, -0.25, 2.25). Rows that want y = -0.75 have a map that adds
  // nothing to the height.
  const element_case cases[] = {
      {"linear", [] { return new ec::IFSLinearElement(0.25f, ec::Vec3(1, 2, 3)); }, {0.625f, -0.25f, 2.25f}},
      {"sinusoidal",
       [] { return new ec::IFSSinusoidalElement(0.25f, ec::Vec3(0.1f, 0.2f, 0.3f), ec::Vec3(2, 3, 4), ec::Vec3(1.5f, -1, 0.5f)); },
       {0.70920276f, -0.66625296f, 1.61277148f}},
      {"spherical", [&] { return new ec::IFSSphericalElement(0.25f, na, da); }, {0.45095811f, -0.75f, 1.58956439f}},
      {"ring", [&] { return new ec::IFSRingElement(0.25f, na, da); }, {0.45665791f, -0.75f, 1.59759705f}},
      {"swirl", [] { return new ec::IFSSwirlElement(0.25f); }, {0.15899198f, -1.22104098f, 1.71600802f}},
      {"2D swirl", [] { return new ec::IFS2DSwirlElement(0.25f); }, {-0.14019884f, -0.75f, 1.07945900f}},
      {"horseshoe", [] { return new ec::IFSHorseshoeElement(0.25f); }, {0.03130679f, -0.24456885f, 1.15630690f}},
      {"2D horseshoe", [] { return new ec::IFS2DHorseshoeElement(0.25f); }, {0.03130682f, -0.75f, 1.5f}},
  };
  for (const element_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ec::IFSParticleElement> e(c.make());
    EXPECT_FLOAT_EQ(e->inv_scale, 0.75f);
    const ec::Vec3 got = e->transform(p);
    EXPECT_NEAR(got.x, c.want.x, 2e-6f);
    EXPECT_NEAR(got.y, c.want.y, 2e-6f);
    EXPECT_NEAR(got.z, c.want.z, 2e-6f);
  }
}

// Barycentric coordinates of p in the tetrahedron a, b, c, d.
void barycentric(const ec::Vec3& p, const ec::Vec3 t[4], double out[4]) {
  double m[3][3], r[3];
  const ec::Vec3 e[3] = {t[1] - t[0], t[2] - t[0], t[3] - t[0]};
  for (int i = 0; i < 3; ++i) {
    m[0][i] = e[i].x, m[1][i] = e[i].y, m[2][i] = e[i].z;
  }
  r[0] = p.x - t[0].x, r[1] = p.y - t[0].y, r[2] = p.z - t[0].z;
  const auto det3 = [](double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det3(m);
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {  // Cramer's rule
    double mk[3][3];
    // Copies the edge matrix with column k replaced by the offset from t[0]; its determinant over
    // d is the weight of corner k + 1.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? r[i] : m[i][j];
    out[k + 1] = det3(mk) / d;
    sum += out[k + 1];
  }
  out[0] = 1.0 - sum;
}

TEST_F(Spawners, SierpinskiWalkNeverLeavesItsTetrahedron) {
  for (const float s : {1.0f, 1.5f}) {
    SCOPED_TRACE(s);
    // Scale 1 goes through the default constructor, so both constructors are held to the same
    // expectations.
    std::unique_ptr<ec::SierpinskiIFSParticleSpawner> spawner =
        s == 1.0f ? std::make_unique<ec::SierpinskiIFSParticleSpawner>() : std::make_unique<ec::SierpinskiIFSParticleSpawner>(s);
    ASSERT_EQ(spawner->ifs_elements.size(), 4u);
    ec::Vec3 corners[4];
    for (int i = 0; i < 4; ++i) {
      auto* linear = dynamic_cast<ec::IFSLinearElement*>(spawner->ifs_elements[i].get());
      ASSERT_NE(linear, nullptr);
      // A step moves to (1 - 0.5 s) p + 0.5 s x corner: the midpoint at s = 1, and a quarter p
      // with three quarters corner at 1.5. Both weights are positive and add up to 1, so a point
      // inside the tetrahedron stays inside.
      EXPECT_FLOAT_EQ(linear->scale, 0.5f * s);
      EXPECT_FLOAT_EQ(linear->inv_scale, 1.0f - 0.5f * s);
      corners[i] = linear->center;
    }
    EXPECT_FLOAT_EQ(corners[2].x, -1.155f * s);
    int near_each_corner[4] = {};
    for (int i = 0; i < 100000; ++i) {
      double w[4];
      barycentric(spawner->next_position(), corners, w);
      for (int k = 0; k < 4; ++k) {
        // A point on a face has a weight of 0, which rounding can push slightly below.
        ASSERT_GE(w[k], -1e-5) << "point " << i;
        // Adds 1 when the point is close to corner k. At s = 1, four picks of one corner in a row
        // suffice, as they bring its weight to at least 0.9375.
        near_each_corner[k] += w[k] > 0.9;
      }
    }
    for (int k = 0; k < 4; ++k) EXPECT_GT(near_each_corner[k], 100);  // the whole attractor is traced
  }
}

TEST_F(Spawners, RandomElementsAndTheWalksEnds) {
  ec::IFSParticleSpawner spawner(3, ec::Vec3(2.0f, 1.0f, 0.5f));
  ec::IFSParticleSpawner uniform(2, 3.0f);
  ASSERT_EQ(spawner.ifs_elements.size(), 3u);
  ASSERT_EQ(uniform.ifs_elements.size(), 2u);
  for (const auto& e : spawner.ifs_elements) {
    auto* linear = dynamic_cast<ec::IFSLinearElement*>(e.get());
    ASSERT_NE(linear, nullptr);
    EXPECT_GE(linear->scale, 0.0f);
    EXPECT_LT(linear->scale, 1.0f);
    EXPECT_FLOAT_EQ(linear->scale + linear->inv_scale, 1.0f);
    // A unit direction stretched by the scale's components.
    const ec::Vec3 c = linear->center;
    EXPECT_NEAR(c.x * c.x / 4.0f + c.y * c.y + c.z * c.z / 0.25f, 1.0f, 1e-4f);
  }
  // A count of zero or below must leave the list as it was.
  spawner.add_random_elements(0, ec::Vec3(1, 1, 1));
  spawner.add_random_elements(-4, ec::Vec3(1, 1, 1));
  EXPECT_EQ(spawner.ifs_elements.size(), 3u);

  // Without elements: the origin, asked twice.
  ec::IFSParticleSpawner empty;
  EXPECT_EQ(empty.next_position().magnitude_squared(), 0.0f);
  EXPECT_EQ(empty.next_position().magnitude_squared(), 0.0f);

  // A walk pushed toward the float limit every step stays among the finite floats.
  ec::IFSParticleSpawner runaway;
  // The other factor, 1 - scale, is about 1e30. From the origin one step gives -1e30 and the next
  // would give -1e60, past the float limit, so overflow is reached well within the ten steps.
  runaway.ifs_elements.push_back(std::make_unique<ec::IFSLinearElement>(-1e30f, ec::Vec3(1, 1, 1)));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(runaway.next_position().is_valid());
}

}  // namespace
