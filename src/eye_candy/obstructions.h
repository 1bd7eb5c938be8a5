// Obstructions: solid things that particles keep out of. Asked about a particle, each kind
// answers the push on it, zero outside its reach; a particle inside is first moved back by
// half of its last step (its velocity times the manager's time_diff), so it does not sink in
// while the push turns it. The push is the particle's offset from the kind's reference point
// times force / (d^2 + 0.0001). Followed points, and the box's turn, are read through
// pointers that the creator keeps up to date; the creator owns the obstruction and takes it
// out of its lists before the followed thing goes.
//
// The gradient movers ask every obstruction of an effect about every particle every step:
// each kind rejects with one squared-distance test, over a run of particles first with one
// test of the box that holds their positions, then with its own test on all of them at once
// (vector instructions), so that only the particles inside take the full path. Main thread
// only.
#pragma once

#include "eye_candy/eye_candy.h"

namespace ec {

// A vertical cylinder through *center, unlimited in height.
class SimpleCylinderObstruction : public Obstruction {
 public:
  SimpleCylinderObstruction(Vec3* center, float max_distance, float force);
  Vec3 force_on(Particle* p) override;
  void add_pushes(Particle* const* run, RunPositions& at, Vec3* push) override;
  bool reach_box(PositionBox& box) const override;

  Vec3* center;

 private:
  // The push; a particle moved back is written back to `at` (at its place i) when there is one.
  Vec3 push_on(Particle* p, float seconds, RunPositions* at, size_t i) const;
};

// The vertical cylinder between the absolute heights bottom and top (the camera, actors).
class CappedSimpleCylinderObstruction : public Obstruction {
 public:
  CappedSimpleCylinderObstruction(Vec3* center, float max_distance, float force, float bottom, float top);
  Vec3 force_on(Particle* p) override;
  void add_pushes(Particle* const* run, RunPositions& at, Vec3* push) override;
  bool reach_box(PositionBox& box) const override;

  Vec3* center;
  float bottom;
  float top;

 private:
  // The push; a particle moved back is written back to `at` (at its place i) when there is one.
  Vec3 push_on(Particle* p, float seconds, RunPositions* at, size_t i) const;
};

// A capsule of radius max_distance around the segment *start to *end. The axis is fixed at
// construction: moving the ends later moves the reference points, not the axis.
class CylinderObstruction : public Obstruction {
 public:
  CylinderObstruction(Vec3* start, Vec3* end, float max_distance, float force);
  Vec3 force_on(Particle* p) override;
  void add_pushes(Particle* const* run, RunPositions& at, Vec3* push) override;

  Vec3* start;
  Vec3* end;
  Vec3 direction;  // *end - *start at construction
  float length;    // |direction|

 private:
  // The push; a particle moved back is written back to `at` (at its place i) when there is one.
  Vec3 push_on(Particle* p, float seconds, RunPositions* at, size_t i) const;
};

class SphereObstruction : public Obstruction {
 public:
  SphereObstruction(Vec3* center, float max_distance, float force);
  Vec3 force_on(Particle* p) override;
  void add_pushes(Particle* const* run, RunPositions& at, Vec3* push) override;
  bool reach_box(PositionBox& box) const override;

  Vec3* center;

 private:
  // The push; a particle moved back is written back to `at` (at its place i) when there is one.
  Vec3 push_on(Particle* p, float seconds, RunPositions* at, size_t i) const;
};

// A turned box (a placed object): start and end are its lower and upper corners in its own
// frame, relative to *center. The twelve pointers give the sines and cosines of the turn into
// the box frame (rot) and back (unrot), kept by the creator. Faces count as inside. The push
// grows outward from the middle plane across, and upward from the bottom face.
class BoxObstruction : public Obstruction {
 public:
  BoxObstruction(const Vec3& start, const Vec3& end, Vec3* center, float force, float* rot1_sin, float* rot1_cos,
                 float* rot2_sin, float* rot2_cos, float* rot3_sin, float* rot3_cos, float* unrot1_sin,
                 float* unrot1_cos, float* unrot2_sin, float* unrot2_cos, float* unrot3_sin, float* unrot3_cos);
  Vec3 force_on(Particle* p) override;
  void add_pushes(Particle* const* run, RunPositions& at, Vec3* push) override;
  bool reach_box(PositionBox& box) const override;

  Vec3 start;
  Vec3 end;
  Vec3 midpoint;  // (start + end) / 2
  Vec3 size;      // end - start
  Vec3* center;
  // The reject test's reach: the squared distance of the box's farthest corner from *center,
  // so that a box whose origin lies at its base (a chimney) is whole inside it.
  float bounding_range_squared;
  float* rot1_sin;
  float* rot1_cos;
  float* rot2_sin;
  float* rot2_cos;
  float* rot3_sin;
  float* rot3_cos;
  float* unrot1_sin;
  float* unrot1_cos;
  float* unrot2_sin;
  float* unrot2_cos;
  float* unrot3_sin;
  float* unrot3_cos;

 private:
  // The twelve pointed-to values, read once for a run.
  struct Turn {
    float r1s, r1c, r2s, r2c, r3s, r3c, u1s, u1c, u2s, u2c, u3s, u3c;
  };
  Turn turn() const;
  // No position of the box lies inside, by the turned box's own test on the box's bounds.
  bool run_outside(const PositionBox& box, const Turn& t) const;
  Vec3 push_on(Particle* p, float seconds, const Turn& t, RunPositions* at, size_t i) const;
};

}  // namespace ec
