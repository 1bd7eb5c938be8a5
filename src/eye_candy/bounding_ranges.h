// Bounding ranges: a radius for every horizontal angle around an effect's position. The
// polar kind sums cosine terms; the smooth polygon blends between vertices given by angle,
// and is the shape of the polygon bounds the world hands to area effects. A range is filled
// once and read afterwards; it bounds the culling of its effect, bounding spawners and the
// bounding mover, none of which own it. Main thread only.
#pragma once

#include <vector>

#include "eye_candy/eye_candy.h"

namespace ec {

// One cosine term of a polar range: the radius it adds at an angle is
// |scalar * |c|^power + scalar| with the sign of c, c = cos((angle + offset) * frequency).
struct PolarCoordElement {
  PolarCoordElement(float frequency, float offset, float scalar, float power);
  float radius_at(float angle) const;

  float frequency;
  float offset;
  float scalar;
  float power;
};

class PolarCoordsBoundingRange : public BoundingRange {
 public:
  // The sum of the elements' terms; 0 without elements.
  float radius_at(float angle) const override;

  std::vector<PolarCoordElement> elements;
};

struct SmoothPolygonElement {
  float angle;   // radians, in [0, 2 pi)
  float radius;
};

class SmoothPolygonBoundingRange : public BoundingRange {
 public:
  // Linear between the neighbouring vertices of the angle (a negative angle counts from 2 pi),
  // the pair that straddles 2 pi wrapping round; the list is read as sorted by angle. A
  // single vertex gives its radius everywhere; without vertices the radius is 0 (logged once).
  float radius_at(float angle) const override;

  std::vector<SmoothPolygonElement> elements;

 private:
  mutable bool told_empty_ = false;
};

}  // namespace ec
