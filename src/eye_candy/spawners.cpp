// The spawners' points and the IFS elements' maps. Each U of a formula is one call of
// random_unit() (rand() scaled into [0, 1)), made in the order the formula reads; D is
// random_direction(1), two further calls. Main thread only.
#include "eye_candy/spawners.h"

#include <cmath>
#include <cstdlib>

#include "engine/logging.h"

namespace ec {

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
// A filled sphere's point is never nearer its middle than this share of the radius.
constexpr float INNERMOST = 0.0001f;
constexpr float SHARE_SPAN = 0.9999f;  // 1 - INNERMOST
// The bounding spawners' area is measured at this many even steps of angle.
constexpr int AREA_STEPS = 256;
constexpr float AREA_STEP = 0.024543693f;  // 2 pi / 256
// The filled bounding spawner proposes points this far from its base centre, times its scalar.
constexpr float PROPOSAL_RADIUS = 24.0f;

Vec3 scaled_by_axes(const Vec3& v, const Vec3& axes) { return Vec3::guarded(v.x * axes.x, v.y * axes.y, v.z * axes.z); }

// A filled sphere's distance from its middle as a share of the radius.
float filled_share() { return random_unit() * SHARE_SPAN + INNERMOST; }

// A point of the horizontal plane at angle theta (from +z toward +x) and distance r.
Vec3 on_ground(float theta, float r) { return Vec3::guarded(std::sin(theta) * r, 0.0f, std::cos(theta) * r); }

}  // namespace

ParticleSpawner::~ParticleSpawner() = default;

FilledSphereSpawner::FilledSphereSpawner(float radius_) : radius(radius_) {}
Vec3 FilledSphereSpawner::next_position() {
  const Vec3 d = random_direction(1.0f);
  return d * (filled_share() * radius);
}

FilledEllipsoidSpawner::FilledEllipsoidSpawner(const Vec3& radius_) : radius(radius_) {}
Vec3 FilledEllipsoidSpawner::next_position() {
  const Vec3 d = random_direction(1.0f);
  return scaled_by_axes(d * filled_share(), radius);
}

HollowSphereSpawner::HollowSphereSpawner(float radius_) : radius(radius_) {}
Vec3 HollowSphereSpawner::next_position() { return random_direction(1.0f) * radius; }

HollowEllipsoidSpawner::HollowEllipsoidSpawner(const Vec3& radius_) : radius(radius_) {}
Vec3 HollowEllipsoidSpawner::next_position() { return scaled_by_axes(random_direction(1.0f), radius); }

FilledDiscSpawner::FilledDiscSpawner(float radius_) : radius(radius_) {}
Vec3 FilledDiscSpawner::next_position() {
  const float theta = random_unit() * TWO_PI;
  const double u = random_unit();
  const auto rho = static_cast<float>(static_cast<double>(radius) * (1.0 - u * u));
  return on_ground(theta, rho);
}

HollowDiscSpawner::HollowDiscSpawner(float radius_) : radius(radius_) {}
Vec3 HollowDiscSpawner::next_position() { return on_ground(random_unit() * TWO_PI, radius); }

float bounding_range_area(const BoundingRange* range) {
  if (!range) return 0.0f;
  float sum = 0.0f;
  float angle = 0.0f;
  for (int i = 0; i < AREA_STEPS; ++i) {
    sum += range->radius_at(angle);
    angle += AREA_STEP;
  }
  const float mean = sum / static_cast<float>(AREA_STEPS);
  return PI * mean * mean;
}

FilledBoundingSpawner::FilledBoundingSpawner(BoundingRange* bounding_range_, Vec3* center_, Vec3* base_center_,
                                             float range_scalar_)
    : bounding_range(bounding_range_), center(center_), base_center(base_center_), range_scalar(range_scalar_) {}

Vec3 FilledBoundingSpawner::next_position() {
  const Vec3 a = *center - *base_center;
  const float theta = random_unit() * TWO_PI;
  const float rho = random_unit() * PROPOSAL_RADIUS * range_scalar;
  const Vec3 point = on_ground(theta, rho);
  // The range lies around *center: the point is judged by its horizontal offset from there, at
  // that offset's own angle, as the effects judge their particles against the same range.
  const Vec3 d = point - a;
  const float limit = bounding_range->radius_at(std::atan2(d.x, d.z));
  if (d.x * d.x + d.z * d.z > limit * limit) return Vec3(OUT_OF_BOUNDS, 0.0f, 0.0f);
  return point;
}

NoncheckingFilledBoundingSpawner::NoncheckingFilledBoundingSpawner(BoundingRange* bounding_range_)
    : bounding_range(bounding_range_) {}
Vec3 NoncheckingFilledBoundingSpawner::next_position() {
  const float theta = random_unit() * TWO_PI;
  const float r = bounding_range->radius_at(theta);
  const float f = std::sqrt(random_unit());
  return Vec3::guarded(std::sin(theta) * f * r, 0.0f, std::cos(theta) * f * r);
}

HollowBoundingSpawner::HollowBoundingSpawner(BoundingRange* bounding_range_) : bounding_range(bounding_range_) {}
Vec3 HollowBoundingSpawner::next_position() {
  const float theta = random_unit() * TWO_PI;
  return on_ground(theta, bounding_range->radius_at(theta));
}

// --- IFS elements -----------------------------------------------------------------------

IFSParticleElement::IFSParticleElement(float scale_) : scale(scale_), inv_scale(1.0f - scale_) {}
IFSParticleElement::~IFSParticleElement() = default;

Vec3 IFSParticleElement::blend(const Vec3& p, const Vec3& f) const {
  Vec3 r = p * inv_scale;
  r += f * scale;
  return r;
}

IFSLinearElement::IFSLinearElement(float scale_, const Vec3& center_) : IFSParticleElement(scale_), center(center_) {}
Vec3 IFSLinearElement::transform(const Vec3& p) { return blend(p, center); }

IFSSinusoidalElement::IFSSinusoidalElement(float scale_, const Vec3& offset_, const Vec3& scalar_, const Vec3& scalar2_)
    : IFSParticleElement(scale_), offset(offset_), scalar(scalar_), scalar2(scalar2_) {}
Vec3 IFSSinusoidalElement::transform(const Vec3& p) {
  return blend(p, Vec3(std::sin(p.x * scalar.x + offset.x) * scalar2.x, std::sin(p.y * scalar.y + offset.y) * scalar2.y,
                       std::sin(p.z * scalar.z + offset.z) * scalar2.z));
}

IFSSphericalElement::IFSSphericalElement(float scale_, const Vec3& numerator_adjust_, const Vec3& denominator_adjust_)
    : IFSParticleElement(scale_), numerator_adjust(numerator_adjust_), denominator_adjust(denominator_adjust_) {}
Vec3 IFSSphericalElement::transform(const Vec3& p) {
  const float r = p.magnitude();
  return blend(p, Vec3((p.x + numerator_adjust.x) / (r + denominator_adjust.x),
                       (p.y + numerator_adjust.y) / (r + denominator_adjust.y),
                       (p.z + numerator_adjust.z) / (r + denominator_adjust.z)));
}

IFSRingElement::IFSRingElement(float scale_, const Vec3& numerator_adjust_, const Vec3& denominator_adjust_)
    : IFSParticleElement(scale_), numerator_adjust(numerator_adjust_), denominator_adjust(denominator_adjust_) {}
Vec3 IFSRingElement::transform(const Vec3& p) {
  const float r = std::sqrt(p.x * p.x + p.z * p.z);
  return blend(p, Vec3((p.x + numerator_adjust.x) / (r + denominator_adjust.x), 0.0f,
                       (p.z + numerator_adjust.z) / (r + denominator_adjust.z)));
}

IFSSwirlElement::IFSSwirlElement(float scale_) : IFSParticleElement(scale_) {}
Vec3 IFSSwirlElement::transform(const Vec3& p) {
  const float r = p.magnitude();
  return blend(p, Vec3(r * std::cos(std::atan2(p.z, p.y) + r), r * std::cos(std::atan2(p.x, p.z) + r),
                       r * std::cos(std::atan2(p.y, p.x) + r)));
}

IFS2DSwirlElement::IFS2DSwirlElement(float scale_) : IFSParticleElement(scale_) {}
Vec3 IFS2DSwirlElement::transform(const Vec3& p) {
  const float d = std::sqrt(p.x * p.x + p.z * p.z);
  return blend(p, Vec3(d * std::cos(std::atan(p.z) + d), 0.0f, d * std::cos(std::atan(p.x) + d)));
}

IFSHorseshoeElement::IFSHorseshoeElement(float scale_) : IFSParticleElement(scale_) {}
Vec3 IFSHorseshoeElement::transform(const Vec3& p) {
  // The small shift keeps atan2 off (0, 0), where its answer depends on the zeros' signs.
  constexpr float SHIFT = 1e-7f;
  const float r = p.magnitude();
  return blend(p, Vec3(r * std::cos(2.0f * std::atan2(p.z, p.y + SHIFT)), r * std::cos(2.0f * std::atan2(p.x, p.z + SHIFT)),
                       r * std::cos(2.0f * std::atan2(p.y, p.x + SHIFT))));
}

IFS2DHorseshoeElement::IFS2DHorseshoeElement(float scale_) : IFSParticleElement(scale_) {}
Vec3 IFS2DHorseshoeElement::transform(const Vec3& p) {
  const float r = p.magnitude();
  return blend(p, Vec3(r * std::cos(2.0f * std::atan(p.z)), 0.0f, r * std::cos(2.0f * std::atan(p.y))));
}

// --- IFS spawners -----------------------------------------------------------------------

IFSParticleSpawner::IFSParticleSpawner() = default;

IFSParticleSpawner::IFSParticleSpawner(int count, float scale) { add_random_elements(count, Vec3(scale, scale, scale)); }

IFSParticleSpawner::IFSParticleSpawner(int count, const Vec3& scale) { add_random_elements(count, scale); }

IFSParticleSpawner::~IFSParticleSpawner() = default;

Vec3 IFSParticleSpawner::next_position() {
  if (ifs_elements.empty()) {
    // Asked once per new particle: one line names the effect's missing pattern.
    if (!told_empty_) LOG_ERROR("An IFS particle spawner without elements was asked for a point; it answers the origin");
    told_empty_ = true;
    return Vec3();
  }
  const auto index = static_cast<size_t>(rand()) % ifs_elements.size();
  pos = ifs_elements[index]->transform(pos);
  if (!pos.is_valid()) pos = Vec3();
  return pos;
}

void IFSParticleSpawner::add_random_elements(int count, const Vec3& scale) {
  for (int i = 0; i < count; ++i) {
    const Vec3 center = scaled_by_axes(random_direction(1.0f), scale);
    ifs_elements.push_back(std::make_unique<IFSLinearElement>(random_unit(), center));
  }
}

SierpinskiIFSParticleSpawner::SierpinskiIFSParticleSpawner() : SierpinskiIFSParticleSpawner(1.0f) {}

SierpinskiIFSParticleSpawner::SierpinskiIFSParticleSpawner(float s) {
  const float scale = 0.5f * s;
  const auto far = static_cast<float>(-1.155 * static_cast<double>(s));
  for (const Vec3& corner : {Vec3(0.0f, s, 0.0f), Vec3(s, -s, -s), Vec3(far, -s, far), Vec3(0.0f, -s, s)})
    ifs_elements.push_back(std::make_unique<IFSLinearElement>(scale, corner));
}

}  // namespace ec
