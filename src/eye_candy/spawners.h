// Spawners: where an effect's next particle appears, as an offset from a base point of the
// effect's choosing. Shape spawners draw random points in spheres, ellipsoids, discs and the
// areas of bounding ranges; the IFS spawner walks an iterated function system whose
// attractor (a Sierpinski tetrahedron, a ring, a swirl) the particles outline. Every random
// choice draws the process-wide rand() in the order the formulas name it, so a seeded run
// repeats. An effect owns its spawners; bounding spawners never own their range. No offset
// is ever a non-finite vector: such a result becomes (0, 0, 0). Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "eye_candy/eye_candy.h"

namespace ec {

class ParticleSpawner {
 public:
  virtual ~ParticleSpawner();
  virtual Vec3 next_position() = 0;
};

// In the ball: a random direction at a distance uniform in [0.0001, 1) times the radius.
class FilledSphereSpawner : public ParticleSpawner {
 public:
  explicit FilledSphereSpawner(float radius);
  Vec3 next_position() override;
  float radius;
};

// The filled sphere's point scaled by the semi-axes.
class FilledEllipsoidSpawner : public ParticleSpawner {
 public:
  explicit FilledEllipsoidSpawner(const Vec3& radius);
  Vec3 next_position() override;
  Vec3 radius;
};

// On the sphere: a random direction of the radius's length.
class HollowSphereSpawner : public ParticleSpawner {
 public:
  explicit HollowSphereSpawner(float radius);
  Vec3 next_position() override;
  float radius;
};

class HollowEllipsoidSpawner : public ParticleSpawner {
 public:
  explicit HollowEllipsoidSpawner(const Vec3& radius);
  Vec3 next_position() override;
  Vec3 radius;
};

// In the horizontal disc (y = 0), at radius * (1 - U^2) from the middle.
class FilledDiscSpawner : public ParticleSpawner {
 public:
  explicit FilledDiscSpawner(float radius);
  Vec3 next_position() override;
  float radius;
};

// On the horizontal circle (y = 0).
class HollowDiscSpawner : public ParticleSpawner {
 public:
  explicit HollowDiscSpawner(float radius);
  Vec3 next_position() override;
  float radius;
};

// pi * m^2, m the mean radius of the range over 256 even steps of angle: the area a bounding
// spawner covers, for effects that size their particle counts by it.
float bounding_range_area(const BoundingRange* range);

// A point up to 24 * range_scalar from *base_center, kept when it lies within the range
// around *center (its horizontal offset from *center against the radius at that offset's
// own angle) and otherwise answered as the sentinel (-32768, 0, 0), which the caller skips.
// The offset is relative to *base_center.
class FilledBoundingSpawner : public ParticleSpawner {
 public:
  FilledBoundingSpawner(BoundingRange* bounding_range, Vec3* center, Vec3* base_center, float range_scalar);
  Vec3 next_position() override;
  float area() const { return bounding_range_area(bounding_range); }

  BoundingRange* bounding_range;
  Vec3* center;
  Vec3* base_center;
  float range_scalar;
};

// The x of the sentinel a FilledBoundingSpawner answers for a point outside its range.
constexpr float OUT_OF_BOUNDS = -32768.0f;

// In the range's area, evenly spread (the distance is sqrt(U) of the radius at the angle).
class NoncheckingFilledBoundingSpawner : public ParticleSpawner {
 public:
  explicit NoncheckingFilledBoundingSpawner(BoundingRange* bounding_range);
  Vec3 next_position() override;
  float area() const { return bounding_range_area(bounding_range); }
  BoundingRange* bounding_range;
};

// On the range's edge.
class HollowBoundingSpawner : public ParticleSpawner {
 public:
  explicit HollowBoundingSpawner(BoundingRange* bounding_range);
  Vec3 next_position() override;
  float area() const { return bounding_range_area(bounding_range); }
  BoundingRange* bounding_range;
};

// One map of an IFS: transform(p) = inv_scale * p + scale * f(p) (the sum guarded), f of the
// kind. Every constructor sets inv_scale to 1 - scale.
class IFSParticleElement {
 public:
  explicit IFSParticleElement(float scale);
  virtual ~IFSParticleElement();
  virtual Vec3 transform(const Vec3& p) = 0;

  float scale;
  float inv_scale;

 protected:
  // inv_scale * p + scale * f, as every kind ends.
  Vec3 blend(const Vec3& p, const Vec3& f) const;
};

// f(p) = center: a contraction toward the centre.
class IFSLinearElement : public IFSParticleElement {
 public:
  IFSLinearElement(float scale, const Vec3& center);
  Vec3 transform(const Vec3& p) override;
  Vec3 center;
};

// f(p)_i = sin(p_i * scalar_i + offset_i) * scalar2_i.
class IFSSinusoidalElement : public IFSParticleElement {
 public:
  IFSSinusoidalElement(float scale, const Vec3& offset, const Vec3& scalar, const Vec3& scalar2);
  Vec3 transform(const Vec3& p) override;
  Vec3 offset;
  Vec3 scalar;
  Vec3 scalar2;
};

// f(p)_i = (p_i + numerator_adjust_i) / (|p| + denominator_adjust_i).
class IFSSphericalElement : public IFSParticleElement {
 public:
  IFSSphericalElement(float scale, const Vec3& numerator_adjust, const Vec3& denominator_adjust);
  Vec3 transform(const Vec3& p) override;
  Vec3 numerator_adjust;
  Vec3 denominator_adjust;
};

// The spherical map in the horizontal plane (y of f is 0; the adjusts' y is not read).
class IFSRingElement : public IFSParticleElement {
 public:
  IFSRingElement(float scale, const Vec3& numerator_adjust, const Vec3& denominator_adjust);
  Vec3 transform(const Vec3& p) override;
  Vec3 numerator_adjust;
  Vec3 denominator_adjust;
};

class IFSSwirlElement : public IFSParticleElement {
 public:
  explicit IFSSwirlElement(float scale);
  Vec3 transform(const Vec3& p) override;
};

class IFS2DSwirlElement : public IFSParticleElement {
 public:
  explicit IFS2DSwirlElement(float scale);
  Vec3 transform(const Vec3& p) override;
};

class IFSHorseshoeElement : public IFSParticleElement {
 public:
  explicit IFSHorseshoeElement(float scale);
  Vec3 transform(const Vec3& p) override;
};

class IFS2DHorseshoeElement : public IFSParticleElement {
 public:
  explicit IFS2DHorseshoeElement(float scale);
  Vec3 transform(const Vec3& p) override;
};

// The chaos game: each call applies a randomly chosen element to the current point and
// answers it; the walk resets to the origin when it leaves the finite floats. The spawner
// owns its elements.
class IFSParticleSpawner : public ParticleSpawner {
 public:
  IFSParticleSpawner();
  IFSParticleSpawner(int count, float scale);
  IFSParticleSpawner(int count, const Vec3& scale);
  ~IFSParticleSpawner() override;
  // Without elements: the origin, the walk left as it is (logged once).
  Vec3 next_position() override;
  // Appends count linear elements: each centre a random unit direction scaled component-wise,
  // each scale a fresh uniform number.
  virtual void add_random_elements(int count, const Vec3& scale);

  std::vector<std::unique_ptr<IFSParticleElement>> ifs_elements;
  Vec3 pos;  // the walk's current point

 private:
  bool told_empty_ = false;
};

// Four linear elements of scale 0.5 * s toward the corners (0, s, 0), (s, -s, -s),
// (-1.155 s, -s, -1.155 s) and (0, -s, s): the walk traces a Sierpinski tetrahedron.
class SierpinskiIFSParticleSpawner : public IFSParticleSpawner {
 public:
  SierpinskiIFSParticleSpawner();
  explicit SierpinskiIFSParticleSpawner(float s);
};

}  // namespace ec
