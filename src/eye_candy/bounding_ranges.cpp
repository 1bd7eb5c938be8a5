// The bounding ranges' radii. Main thread only; nothing here changes a range but the one
// note that an empty polygon was asked.
#include "eye_candy/bounding_ranges.h"

#include <cmath>

#include "engine/logging.h"

namespace ec {

namespace {
constexpr float TWO_PI = 6.2831855f;
}  // namespace

PolarCoordElement::PolarCoordElement(float frequency_, float offset_, float scalar_, float power_)
    : frequency(frequency_), offset(offset_), scalar(scalar_), power(power_) {}

float PolarCoordElement::radius_at(float angle) const {
  const float c = std::cos((angle + offset) * frequency);
  return std::copysign(std::fabs(scalar * std::pow(std::fabs(c), power) + scalar), c);
}

float PolarCoordsBoundingRange::radius_at(float angle) const {
  float sum = 0.0f;
  for (const PolarCoordElement& e : elements) sum += e.radius_at(angle);
  return sum;
}

float SmoothPolygonBoundingRange::radius_at(float angle) const {
  if (elements.empty()) {
    // The culling asks every tick: one line says the area was never given its shape.
    if (!told_empty_) LOG_ERROR("A polygon bounding range without vertices was asked for a radius; it answers 0");
    told_empty_ = true;
    return 0.0f;
  }
  float a = angle < 0.0f ? angle + TWO_PI : angle;
  size_t next = 0;
  while (next < elements.size() && !(elements[next].angle >= a)) ++next;
  if (next == elements.size()) next = 0;
  const size_t prev = next == 0 ? elements.size() - 1 : next - 1;
  float na = elements[next].angle;
  const float pa = elements[prev].angle;
  if (na <= pa) {
    // The pair straddles 2 pi: the angle is measured on past it.
    if (a <= pa) a += TWO_PI;
    na += TWO_PI;
  }
  const float f = (a - pa) / (na - pa);
  return static_cast<float>(static_cast<double>(f) * elements[next].radius +
                            (1.0 - static_cast<double>(f)) * elements[prev].radius);
}

}  // namespace ec
