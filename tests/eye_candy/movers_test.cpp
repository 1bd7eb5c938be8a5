// Particle movers: the gradient step (speed cap, fields, pushes that turn without speeding
// up), the gravity mover's pull, energy budget and moving centre, the orbital mover, the
// vector shaping helpers, and the manager's runs moving particles exactly as one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "eye_candy/bounding_ranges.h"
#include "eye_candy/movers.h"
#include "eye_candy/obstructions.h"
#include "motion_support.h"

using ec_test::expect_near;
using ec_test::expect_same;
using ec_test::Mote;

namespace {

constexpr float GM = 2e10f * 6.673e-11f;  // the default mass's pull

class Movers : public ec_test::Motion {
 protected:
  // A polar range of radius 2 all round.
  ec::PolarCoordsBoundingRange* round_range() {
    range.elements.assign(1, ec::PolarCoordElement(0.0f, 0.0f, 1.0f, 1.0f));
    return &range;
  }
  ec::PolarCoordsBoundingRange range;
  ec::Vec3 spiral_center{1.0f, 0.0f, 1.0f};
};

TEST_F(Movers, EveryGradientMoverCapsTheSpeedAt100) {
  const std::function<ec::GradientMover*()> makers[] = {
      [&] { return mover<ec::GradientMover>(); },
      [&] { return mover<ec::SmokeMover>(1.0f); },
      [&] { return mover<ec::SpiralMover>(&spiral_center, 3.0f, 0.5f); },
      [&] { return mover<ec::BoundingMover>(ec::Vec3(), round_range(), 1.0f); },
      [&] { return mover<ec::SimpleGravityMover>(); },
  };
  for (const auto& make : makers) {
    ec::GradientMover* m = make();
    SCOPED_TRACE(typeid(*m).name());
    Mote* p = mote(m, ec::Vec3(0.5f, 0.2f, 0.3f), ec::Vec3(150.0f, 200.0f, 0.0f));  // 250 units a second
    m->advance_particle(p, TENTH);
    EXPECT_NEAR(p->velocity.magnitude(), 100.0f, 1e-3f);
    EXPECT_NEAR(p->velocity.y / p->velocity.x, 200.0f / 150.0f, 0.01f);  // still on its way
  }
}

TEST_F(Movers, WithoutFieldOrPushTheDirectionStays) {
  ec::GradientMover* m = mover<ec::GradientMover>();
  // The turn's guard against dividing by zero lets a slow particle gain a little each step.
  Mote* slow = mote(m, ec::Vec3(1, 2, 3), ec::Vec3(0.001f, 0.0f, 0.0f));
  Mote* still = mote(m, ec::Vec3(1, 2, 3));
  m->advance_particle(slow, TENTH);
  m->advance_particle(still, TENTH);
  EXPECT_NEAR(slow->velocity.x, 0.001f * std::sqrt(2.0f), 1e-8f);
  EXPECT_EQ(slow->velocity.y, 0.0f);
  EXPECT_NEAR(slow->pos.x, 1.0f + 0.1f * slow->velocity.x, 1e-7f);
  expect_same(still->pos, ec::Vec3(1, 2, 3));
  expect_same(still->velocity, ec::Vec3());
}

TEST_F(Movers, FieldsPull) {
  struct field_case {
    const char* what;
    std::function<ec::GradientMover*()> make;
    ec::Vec3 at;
    ec::Vec3 gradient;
  };
  ec::SmoothPolygonBoundingRange below_zero;  // a range of radius -1: only the centre's vertical is safe
  below_zero.elements = {{0.0f, -1.0f}};
  const field_case cases[] = {
      {"smoke rises 0.2", [&] { return mover<ec::SmokeMover>(1.0f); }, {3, 1, 2}, {0, 0.2f, 0}},
      {"smoke by its strength", [&] { return mover<ec::SmokeMover>(2.5f); }, {3, 1, 2}, {0, 0.5f, 0}},
      {"gravity falls 1.6", [&] { return mover<ec::SimpleGravityMover>(); }, {3, 1, 2}, {0, -1.6f, 0}},
      // Offset (1, 5, 2) from (1, 0, 1): (2 * 3 - 1 * 0.5, 0, 1 * 3 - 2 * 0.5).
      {"spiral turns and pinches", [&] { return mover<ec::SpiralMover>(&spiral_center, 3.0f, 0.5f); },
       {2, 5, 3}, {5.5f, 0, 2.0f}},
      // Offset (3, 2, 4) from (1, 0, 0): d = 5 against radius 2, pulled back by 3/5 of it.
      {"bounding pulls back from beyond", [&] { return mover<ec::BoundingMover>(ec::Vec3(1, 0, 0), round_range(), 1.0f); },
       {4, 2, 4}, {-1.8f, -1.2f, -2.4f}},
      {"bounding leaves the inside alone", [&] { return mover<ec::BoundingMover>(ec::Vec3(1, 0, 0), round_range(), 1.0f); },
       {2, 7, 0}, {0, 0, 0}},
      {"bounding at d = 0", [&] { return mover<ec::BoundingMover>(ec::Vec3(1, 0, 0), &below_zero, 1.0f); },
       {1, 9, 0}, {0, 0, 0}},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.what);
    ec::GradientMover* m = c.make();
    Mote* p = mote(m, c.at, ec::Vec3(1.0f, 0.0f, 0.0f));
    expect_near(m->field_gradient(p), c.gradient, 1e-5f);
    // Over a tenth of a second the velocity takes a tenth of the field (the speed guard
    // changes it by a millionth).
    m->advance_particle(p, TENTH);
    expect_near(p->velocity, ec::Vec3(1.0f + 0.1f * c.gradient.x, 0.1f * c.gradient.y, 0.1f * c.gradient.z), 1e-5f);
  }
}

TEST_F(Movers, APushTurnsWithoutChangingTheSpeed) {
  ec::GradientMover* m = mover<ec::GradientMover>();
  ec::Vec3 ball;
  obstruction<ec::SphereObstruction>(&ball, 1.0f, 3.0f);
  Mote* p = mote(m, ec::Vec3(0.5f, 0.0f, 0.0f), ec::Vec3(0.0f, 0.0f, 2.0f));
  m->advance_particle(p, TENTH);
  EXPECT_NEAR(p->velocity.magnitude(), 2.0f, 1e-5f);
  EXPECT_GT(p->velocity.x, 0.5f);  // turned away from the centre
  EXPECT_EQ(p->velocity.y, 0.0f);
  // Moved back by half its step inside, then on by the turned velocity.
  expect_near(p->pos, ec::Vec3(0.5f + 0.1f * p->velocity.x, 0.0f, -0.1f + 0.1f * p->velocity.z), 1e-6f);
}

TEST_F(Movers, GravityIsCappedAndFollowsTheMass) {
  struct pull_case {
    const char* what;
    float mass;  // 0: the default mover
    float r;
    float pull;  // the acceleration the mover applies
  };
  const pull_case cases[] = {
      {"default, near: capped at 20", 0.0f, 0.01f, 20.0f},
      {"mass 1e10, near: capped at 10", 1e10f, 0.01f, 10.0f},
      {"default, far: GM / r^2", 0.0f, 1.0f, GM + 0.00001f},
  };
  ec::Vec3 center;
  for (const pull_case& c : cases) {
    SCOPED_TRACE(c.what);
    ec::GravityMover* m = c.mass > 0.0f ? mover<ec::GravityMover>(&center, c.mass) : mover<ec::GravityMover>(&center);
    Mote* p = mote(m, ec::Vec3(c.r, 0.0f, 0.0f), ec::Vec3(0.0f, 0.0f, 1.0f));
    p->energy = 100.0f;  // room to spare: the budget only sets the speed
    m->advance_particle(p, TENTH);
    expect_near(p->pos, ec::Vec3(c.r, 0.0f, 0.1f), 1e-7f);  // on by the old velocity
    // The pull of a tenth of a second turns the velocity toward the centre.
    EXPECT_NEAR(p->velocity.x / p->velocity.z, -0.1f * c.pull, 1e-4f * c.pull);
    // The speed the budget leaves (up to the guard in the square root).
    const float speed = std::sqrt(2.0f * (100.0f - m->mass * 6.673e-11f * c.r));
    EXPECT_NEAR(p->velocity.magnitude(), speed, 2e-4f * speed);
  }
}

TEST_F(Movers, GravityEnergyStartsFromSpeedAndHeightAndStepsAreCapped) {
  ec::Vec3 center(0.0f, 0.0f, 0.0f);
  ec::GravityMover* m = mover<ec::GravityMover>(&center);
  EXPECT_EQ(m->max_gravity, 20.0f);
  Mote* p = mote(m, ec::Vec3(3.0f, 4.0f, 0.0f), ec::Vec3(1.0f, 1.0f, 0.0f));
  EXPECT_NEAR(p->energy, 1.0f + GM * 5.0f, 1e-5f);
  // A step of a whole second moves by max_step_usec (a tenth) at most.
  Mote* far = mote(m, ec::Vec3(100.0f, 0.0f, 0.0f), ec::Vec3(0.0f, 1.0f, 0.0f));
  m->advance_particle(far, 1000000);
  EXPECT_NEAR(far->pos.y, 0.1f, 1e-6f);
}

TEST_F(Movers, EveryParticleOfAGravityMoverFollowsAJumpOfItsCentre) {
  ec::Vec3 center;
  ec::GravityMover* m = mover<ec::GravityMover>(&center);
  Mote* a = mote(m, ec::Vec3(2.0f, 0.0f, 0.0f), ec::Vec3(0.0f, 0.0f, 1.0f));
  Mote* b = mote(m, ec::Vec3(0.0f, 0.0f, 3.0f), ec::Vec3(1.0f, 0.0f, 0.0f));
  const float energy_a = a->energy, energy_b = b->energy;
  // The next engine step finds the centre one unit along -x: each particle's energy changes
  // by GM times the change of its distance, the second particle's as much as the first's
  // (the rest of the step keeps it, up to the speed guard).
  center = ec::Vec3(-1.0f, 0.0f, 0.0f);
  ++manager.step_count;
  m->advance_particle(a, TENTH);
  m->advance_particle(b, TENTH);
  EXPECT_NEAR(a->energy - energy_a, GM * (3.0f - 2.0f), 1e-4f);
  EXPECT_NEAR(b->energy - energy_b, GM * (std::sqrt(10.0f) - 3.0f), 1e-4f);
  EXPECT_EQ(m->old_center.x, 0.0f);
  EXPECT_EQ(m->center.x, -1.0f);
  // The step after, the centre standing still, brings no jump.
  const float after = a->energy;
  ++manager.step_count;
  m->advance_particle(a, TENTH);
  EXPECT_NEAR(a->energy, after, 1e-4f);

  // A new centre pointer is taken up at the next step.
  ec::Vec3 elsewhere(5.0f, 0.0f, 0.0f);
  m->set_gravity_center(&elsewhere);
  ++manager.step_count;
  m->advance_particle(a, TENTH);
  EXPECT_EQ(m->center.x, 5.0f);
  EXPECT_EQ(m->old_center.x, -1.0f);
}

TEST_F(Movers, GravityAtItsOwnCentreStaysFinite) {
  ec::Vec3 center(1.0f, 1.0f, 1.0f);
  ec::GravityMover* heavy = mover<ec::GravityMover>(&center);
  ec::GravityMover* massless = mover<ec::GravityMover>(&center, 0.0f);
  for (ec::GravityMover* m : {heavy, massless}) {
    Mote* p = mote(m, center);
    for (int i = 0; i < 20; ++i) {
      ++manager.step_count;
      m->advance_particle(p, TENTH);
      ASSERT_TRUE(p->pos.is_valid());
      ASSERT_TRUE(p->velocity.is_valid());
      ASSERT_TRUE(std::isfinite(p->energy));
    }
  }
}

TEST_F(Movers, OrbitsComeRound) {
  const ec::Vec3 center(5.0f, 2.0f, -3.0f);
  ec::OrbitalMover* m = mover<ec::OrbitalMover>(center);
  const ec::Usec born = ec_test::motion_now;
  Mote* circular = mote(m, ec::Vec3(0.0f, 7.0f, 0.0f), ec::Vec3(1, 2, 3));
  Mote* eccentric = mote(m, ec::Vec3(0.0f, 7.0f, 0.0f));
  Mote* free = mote(m, ec::Vec3(4.0f, 4.0f, 4.0f));
  m->set_orbit(circular, {0.0f, 10.0f, 0.0f, 30.0f});  // a second a turn, one unit out
  m->set_orbit(eccentric, {0.0f, 10.0f, 0.5f, 30.0f});
  struct orbit_case {
    ec::Usec age;
    ec::Vec3 circular;
    float eccentric_x;  // from its perihelion (half a unit) to its aphelion (one and a half)
  };
  const orbit_case cases[] = {
      {0, {6.0f, 7.0f, -3.0f}, 5.5f},
      {250000, {5.0f, 7.0f, -2.0f}, NAN},
      {500000, {4.0f, 7.0f, -3.0f}, 3.5f},
      {1000000, {6.0f, 7.0f, -3.0f}, 5.5f},
  };
  for (const orbit_case& c : cases) {
    SCOPED_TRACE(c.age);
    ec_test::motion_now = born + c.age;
    std::vector<ec::Particle*> run = {circular, eccentric, free};
    m->advance_run(run.data(), run.size(), TENTH);
    expect_near(circular->pos, c.circular, 2e-5f);
    if (!std::isnan(c.eccentric_x)) EXPECT_NEAR(eccentric->pos.x, c.eccentric_x, 2e-4f);
    EXPECT_EQ(eccentric->pos.y, 7.0f);
    expect_same(free->pos, ec::Vec3(4.0f, 4.0f, 4.0f));  // no orbit: not moved
  }
  expect_same(circular->velocity, ec::Vec3(1, 2, 3));
  // An orbit whose numbers give no point leaves its particle where it was.
  m->set_orbit(free, {0.0f, 0.0f, 0.0f, 30.0f});
  m->advance_particle(free, TENTH);
  expect_same(free->pos, ec::Vec3(4.0f, 4.0f, 4.0f));
  // A particle's orbit goes with it.
  EXPECT_EQ(m->orbits.size(), 3u);
  motes.pop_back();
  EXPECT_EQ(m->orbits.size(), 2u);
  EXPECT_EQ(m->orbits.count(free), 0u);
}

TEST_F(Movers, CircularOrbitsTakeTheMeanAnomalyItself) {
  // Past half a turn the series' arc-cosine folds back; a circle takes the angle as it is.
  float x = 0.0f, y = 0.0f;
  ec::orbit_offset(7.0f, {0.0f, 10.0f, 0.0f, 30.0f}, x, y);
  EXPECT_NEAR(x, 30.0f * std::cos(7.0f * 6.2831855f / 10.0f), 1e-4f);
  EXPECT_NEAR(y, 30.0f * std::sin(7.0f * 6.2831855f / 10.0f), 1e-4f);
  EXPECT_LT(y, 0.0f);
  ec::orbit_offset(7.0f, {0.0f, 10.0f, 0.3f, 30.0f}, x, y);
  EXPECT_LT(y, 0.0f);  // an ellipse's second half lies below the axis too
}

TEST_F(Movers, VectorShaping) {
  struct shape_case {
    const char* what;
    ec::Vec3 got;
    ec::Vec3 want;
  };
  const ec::Vec3 a(1, 2, 3), b(3, 2, 1);
  const shape_case cases[] = {
      {"interpolate at 0 is a", ec::vec_interpolate(a, b, 0.0f), a},
      {"interpolate at 1 is b - a, as written", ec::vec_interpolate(a, b, 1.0f), {2, 0, -2}},
      {"interpolate halfway", ec::vec_interpolate(a, b, 0.5f), {1.5f, 1, 0.5f}},
      {"keeping the length of a", ec::vec_interpolate_keep_length({3, 0, 4}, {0, 1, 0}, 0.5f), {0, 5, 0}},
      {"bend: a point beyond the radius stays", ec::vec_bend_toward({0, 0, 0}, {3, 0, 4}, 4.0f), {3, 0, 4}},
      {"bend: within, interpolated by distance / radius", ec::vec_bend_toward({0, 0, 0}, {3, 0, 4}, 10.0f),
       {1.5f, 0, 2}},
      {"bend keeping the centre's length", ec::vec_bend_toward_keep_length({1, 0, 0}, {1, 2, 0}, 4.0f),
       {0.4472136f, 0.8944272f, 0}},
      {"a length of no number gives the origin", ec::vec_interpolate_keep_length({0, 0, 0}, {0, 0, 0}, 0.5f), {}},
  };
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_near(c.got, c.want, 1e-6f);
  }
}

// Particles around (and in) one obstruction of each kind, in pairs of twins.
class Runs : public Movers {
 protected:
  void SetUp() override {
    Movers::SetUp();
    obstruction<ec::BoxObstruction>(ec::Vec3(-0.5f, 0.0f, -0.3f), ec::Vec3(0.5f, 2.0f, 0.3f), &box_at, 2.0f, &turn[0],
                                    &turn[1], &turn[2], &turn[3], &turn[4], &turn[5], &turn[6], &turn[7], &turn[8],
                                    &turn[9], &turn[10], &turn[11]);
    obstruction<ec::CappedSimpleCylinderObstruction>(&camera, 0.45f, 3.0f, 0.0f, 0.9f);
    obstruction<ec::SimpleCylinderObstruction>(&pole, 0.3f, 3.0f);
    obstruction<ec::SphereObstruction>(&ball, 0.6f, 1.0f);
    obstruction<ec::CylinderObstruction>(&segment_start, &segment_end, 0.25f, 2.0f);
  }
  // Twins a and b at the same random points, a cloud of them round every obstruction.
  void twins(ec::ParticleMover* m, std::vector<ec::Particle*>& a, std::vector<ec::Particle*>& b) {
    const ec::Vec3 near[] = {box_at, camera, pole, ball, segment_start, ec::Vec3(9, 9, 9)};
    for (int i = 0; i < 150; ++i) {
      const ec::Vec3 at = near[i % 6] + ec::random_direction(1.2f * ec::random_unit()) + ec::Vec3(0, 0.4f, 0);
      const ec::Vec3 v = ec::random_direction(2.0f);
      a.push_back(mote(m, at, v));
      b.push_back(mote(m, at, v));
      if (auto* orbital = dynamic_cast<ec::OrbitalMover*>(m)) {
        const ec::OrbitalMover::Orbit o{ec::random_unit() * 10.0f, 5.0f + ec::random_unit(), 0.4f * ec::random_unit(), 20.0f};
        orbital->set_orbit(a.back(), o);
        orbital->set_orbit(b.back(), o);
      }
    }
  }
  ec::Vec3 box_at{2.0f, 0.0f, 0.0f};
  float turn[12] = {0.0f, 1.0f, 0.5f, 0.8660254f, 0.0f, 1.0f, 0.0f, 1.0f, -0.5f, 0.8660254f, 0.0f, 1.0f};  // 30 degrees
  ec::Vec3 camera{0.0f, 0.0f, 0.0f};
  ec::Vec3 pole{-2.0f, 0.0f, 0.0f};
  ec::Vec3 ball{0.0f, 1.0f, 2.0f};
  ec::Vec3 segment_start{0.0f, 0.5f, -2.0f};
  ec::Vec3 segment_end{1.5f, 0.5f, -2.5f};
};

TEST_F(Runs, AMoverMovesARunAsItMovesEachParticle) {
  ec::Vec3 center(0.5f, 0.5f, 0.5f);
  const std::function<ec::ParticleMover*()> makers[] = {
      [&] { return mover<ec::GradientMover>(); },
      [&] { return mover<ec::SmokeMover>(1.0f); },
      [&] { return mover<ec::SpiralMover>(&spiral_center, 3.0f, 0.5f); },
      [&] { return mover<ec::BoundingMover>(ec::Vec3(), round_range(), 1.0f); },
      [&] { return mover<ec::SimpleGravityMover>(); },
      [&] { return mover<ec::GravityMover>(&center, 4e9f); },
      [&] { return mover<ec::OrbitalMover>(center); },
  };
  for (const auto& make : makers) {
    ec::ParticleMover* m = make();
    SCOPED_TRACE(typeid(*m).name());
    std::vector<ec::Particle*> a, b;
    twins(m, a, b);
    // Many of them start inside an obstruction (asked about copies, which get moved back).
    int inside = 0;
    for (const ec::Particle* p : b) {
      Mote copy(&effect, nullptr, p->pos, p->velocity);
      for (ec::Obstruction* o : list) inside += o->force_on(&copy).magnitude_squared() > 0.0f;
    }
    EXPECT_GT(inside, 30);
    for (int step = 0; step < 5; ++step) {
      ++manager.step_count;
      ec_test::motion_now += 40000;
      m->advance_run(a.data(), a.size(), 40000);
      for (ec::Particle* p : b) m->advance_particle(p, 40000);
    }
    for (size_t i = 0; i < a.size(); ++i) {
      expect_same(a[i]->pos, b[i]->pos);
      expect_same(a[i]->velocity, b[i]->velocity);
      EXPECT_EQ(a[i]->energy, b[i]->energy);
    }
    ASSERT_FALSE(HasFailure());
  }
}

// Effects still step while a program winds down, also from code that runs at exit after the
// movers' own statics were made (a game session kept in a static, say): a run under
// obstructions works there too. The child process starts afresh, so that the run at exit
// is the first under obstructions in it.
TEST_F(Runs, ARunUnderObstructionsWorksFromCodeThatRunsAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static ec::ParticleMover* at_exit_mover = nullptr;
  static std::vector<ec::Particle*> at_exit_run;
  at_exit_mover = mover<ec::GradientMover>();
  std::vector<ec::Particle*> twin_run;
  twins(at_exit_mover, at_exit_run, twin_run);
  EXPECT_EXIT(
      {
        std::atexit([] { at_exit_mover->advance_run(at_exit_run.data(), at_exit_run.size(), 40000); });
        at_exit_mover->advance_run(at_exit_run.data(), at_exit_run.size(), 40000);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(Runs, TheStepMovesRunsOfBatchedParticlesByTheirMovers) {
  // Through the manager: two effects' smoke in a tenth of a second, one under the
  // obstructions, its particles moved in one call.
  manager.framerate = INFINITY;  // nothing is passed over
  bool dead_a = false;
  auto* e = new ec_test::SettableEffect(&manager, &where, &dead_a);
  manager.push_back_effect(e);
  e->mover = std::make_unique<ec::SmokeMover>(e, 1.0f);
  e->obstructions = &list;
  ec::SmokeMover* twin_mover = mover<ec::SmokeMover>(1.0f);
  std::vector<Mote*> free, twins;
  for (int i = 0; i < 100; ++i) {
    const ec::Vec3 at = ec::random_direction(3.0f);
    auto* p = new Mote(e, e->mover.get(), at, ec::Vec3());
    ASSERT_TRUE(manager.push_back_particle(p));
    free.push_back(p);
    twins.push_back(mote(twin_mover, at));
  }
  manager.advance();
  for (size_t i = 0; i < free.size(); ++i) {
    twins[i]->mover->advance_particle(twins[i], TENTH);
    expect_same(free[i]->pos, twins[i]->pos);
    expect_same(free[i]->velocity, twins[i]->velocity);
  }
  manager.clear();
}

}  // namespace
