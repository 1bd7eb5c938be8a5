// Particle movers beyond the straight line: gradient movers integrate a force field and turn
// particles away from the effect's obstructions (smoke rising, gravity falling, spirals, a
// pull back into a bounding range); the gravity mover keeps each particle's energy while it
// falls around a centre that may move; the orbital mover puts particles on Kepler orbits.
// Also the vector shaping helpers effects bend positions with.
//
// The manager's step hands each mover the run of its particles at once (advance_run): the
// field movers take the run in one loop without a virtual call per particle, and ask each
// obstruction about the whole run (a run far from an obstruction costs one test). A mover
// belongs to its effect, which builds it, shares it among its particles and deletes it.
// Main thread only; nothing here allocates per particle but an orbit's entry.
#pragma once

#include <map>

#include "eye_candy/eye_candy.h"

namespace ec {

class BoundingRange;

// Moves by velocity + field * seconds, the speed capped at 100 units a second, then turned by
// the sum of the obstructions' pushes without gaining speed.
class GradientMover : public ParticleMover {
 public:
  explicit GradientMover(Effect* effect);
  void advance_particle(Particle* p, Usec usec) override;
  void advance_run(Particle* const* run, size_t count, Usec usec) override;
  // The field's pull on the particle, units per second squared; the base has none.
  virtual Vec3 field_gradient(Particle* p);
  // The guarded sum of force_on of every obstruction of the effect, in list order (which may
  // move the particle back out of one).
  virtual Vec3 obstruction_push(Particle* p);
};

// Rises: (0, strength * 0.2, 0).
class SmokeMover final : public GradientMover {
 public:
  SmokeMover(Effect* effect, float strength);
  Vec3 field_gradient(Particle* p) override;
  void advance_run(Particle* const* run, size_t count, Usec usec) override;
  float strength;
};

// Turns around the vertical through *center and is pinched toward it.
class SpiralMover final : public GradientMover {
 public:
  SpiralMover(Effect* effect, Vec3* center, float spiral_speed, float pinch_rate);
  Vec3 field_gradient(Particle* p) override;
  void advance_run(Particle* const* run, size_t count, Usec usec) override;
  Vec3* center;  // kept alive by the creator
  float spiral_speed;
  float pinch_rate;
};

// Pulls a particle that is horizontally beyond the range around center back, in proportion to
// how far beyond it is; nothing inside. The range is not owned.
class BoundingMover final : public GradientMover {
 public:
  BoundingMover(Effect* effect, const Vec3& center, BoundingRange* bounding_range, float strength);
  Vec3 field_gradient(Particle* p) override;
  void advance_run(Particle* const* run, size_t count, Usec usec) override;
  float strength;  // kept as given; the field does not use it
  Vec3 center;
  BoundingRange* bounding_range;
};

// Falls: (0, -1.6, 0).
class SimpleGravityMover final : public GradientMover {
 public:
  explicit SimpleGravityMover(Effect* effect);
  Vec3 field_gradient(Particle* p) override;
  void advance_run(Particle* const* run, size_t count, Usec usec) override;
};

// Falls toward *center_ptr with an acceleration of mass * G / r^2 (at most max_gravity),
// while each particle's speed is held to what its energy allows, so it swings round the
// centre instead of gaining speed at every pass. When the centre moves, every particle's
// energy follows it (by GM times the change of its distance), once a step.
class GravityMover final : public GradientMover {
 public:
  // mass 2e10, max_gravity 20.
  GravityMover(Effect* effect, Vec3* center_ptr);
  // max_gravity = mass / 1e9.
  GravityMover(Effect* effect, Vec3* center_ptr, float mass);
  void advance_particle(Particle* p, Usec usec) override;
  void advance_run(Particle* const* run, size_t count, Usec usec) override;
  float initial_energy(Particle* p) override;
  // The next step follows the new point.
  void set_gravity_center(Vec3* center_ptr);

  Vec3 old_center;  // the centre of the step before
  Vec3* center_ptr;
  Vec3 center;
  float mass;
  float max_gravity;

 private:
  // Takes up the pointed-to centre once per engine step: every particle of the step then sees
  // the same jump from old_center.
  void follow_center();
  uint64_t center_step_;  // the manager's step_count when the centre was last taken up
};

// Places each particle on its Kepler orbit around center by the particle's age; the height
// and the velocity stay as they are. A particle without an orbit is not moved.
class OrbitalMover final : public ParticleMover {
 public:
  struct Orbit {
    float phase;  // tenths of a second
    float period;  // tenths of a second
    float eccentricity;
    float semimajor_axis;  // 30 units of the orbit are one engine unit
  };

  OrbitalMover(Effect* effect, const Vec3& center);
  ~OrbitalMover() override;
  void advance_particle(Particle* p, Usec usec) override;
  void advance_run(Particle* const* run, size_t count, Usec usec) override;
  void on_particle_destroyed(Particle* p) override;
  // Gives the particle its orbit, or a new one.
  virtual void set_orbit(Particle* p, const Orbit& orbit);

  Vec3 center;
  std::map<Particle*, Orbit> orbits;

 private:
  void place(Particle* p, Usec now) const;
};

// The orbit's offset at time t (tenths of a second): (r cos nu, r sin nu) in orbit units.
void orbit_offset(float t, const OrbitalMover::Orbit& orbit, float& x, float& y);

// s * (b - a) + (1 - s) * a, the difference and the sum guarded. (Not a + s * (b - a): at
// s = 1 this gives b - a.)
Vec3 vec_interpolate(const Vec3& a, const Vec3& b, float s);
// vec_interpolate scaled to the length of a.
Vec3 vec_interpolate_keep_length(const Vec3& a, const Vec3& b, float s);
// point itself when it lies farther than radius from center; otherwise
// vec_interpolate(center, point, distance / radius).
Vec3 vec_bend_toward(const Vec3& center, const Vec3& point, float radius);
Vec3 vec_bend_toward_keep_length(const Vec3& center, const Vec3& point, float radius);

}  // namespace ec
