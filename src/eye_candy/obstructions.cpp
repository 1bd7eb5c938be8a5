// The obstruction kinds' pushes, one particle at a time (force_on) and over a run of one
// effect's particles (add_pushes). A run is first tested as the box of its positions against
// the kind's reach and passed over when it misses; otherwise the kind's own test runs over
// all the run's positions in one loop of plain float arithmetic without branches (which the
// compiler turns into vector instructions), and only the particles inside go on to the push.
// That loop works out each particle's test with the very expressions of the one-particle
// path, so the two agree to the bit. Main thread only.
#include "eye_candy/obstructions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "eye_candy/lanes.h"

namespace ec {

namespace {

// Added to d^2 so that a particle on the reference point gets a finite push.
constexpr double NEAR_SOFTENING = 0.0001;
// The run test's least distance is shrunk by this share, so that rounding in the sums of
// one particle's test can never put a particle inside a reach the run test found missed.
constexpr float RUN_TEST_SHRINK = 1.0f - 1.0f / 1024.0f;

// The time step of the particle's manager, in seconds.
float step_seconds(const Particle* p) { return p->base ? usec_to_seconds(p->base->time_diff) : 0.0f; }

// Back by half of the last step, so a particle that got in does not sink deeper; the run's
// positions, if any, learn where it went.
void move_back(Particle* p, float seconds, RunPositions* at, size_t i) {
  p->pos -= p->velocity * seconds * 0.5f;
  if (at) at->moved(i, p->pos);
}

// s * force / (d^2 + 0.0001), the factor in double.
Vec3 push_from(const Vec3& s, float d2, float force) {
  const auto k = static_cast<float>(static_cast<double>(force) / (static_cast<double>(d2) + NEAR_SOFTENING));
  return s * k;
}

// The squared distances of the kinds' tests, written once for both paths.
template <typename V>
LANES_INLINE V horizontal_squared(V dx, V dz) {
  return dx * dx + dz * dz;
}
template <typename V>
LANES_INLINE V spatial_squared(V dx, V dy, V dz) {
  return dx * dx + dy * dy + dz * dz;
}

// Both vertical cylinders: within the reach horizontally, pushed by the whole offset.
Vec3 column_push(Particle* p, const Vec3& center, float reach_squared, float force, float seconds, RunPositions* at,
                 size_t i) {
  const Vec3 s = p->pos - center;
  const float d2 = horizontal_squared(s.x, s.z);
  if (!(reach_squared > d2)) return Vec3();
  move_back(p, seconds, at, i);
  return push_from(s, d2, force);
}

// The gap between [lo, hi] and c on one axis; no number when an offset from c may leave the
// finite floats (one particle's test then counts the offset as zero, so nothing may be
// passed over).
float axis_gap(float lo, float hi, float c) {
  const float a = lo - c;
  const float b = hi - c;
  if (!std::isfinite(a) || !std::isfinite(b)) return std::numeric_limits<float>::quiet_NaN();
  return a > 0.0f ? a : (b < 0.0f ? -b : 0.0f);
}

// No particle of the run lies within the reach: the least squared distance of the position
// box from c (horizontal, or in space) is at least reach_squared. False for any gap that is
// no number.
bool run_misses(const PositionBox& box, const Vec3& c, float reach_squared, bool with_height) {
  const float gx = axis_gap(box.lo.x, box.hi.x, c.x);
  const float gz = axis_gap(box.lo.z, box.hi.z, c.z);
  const float least = with_height ? spatial_squared(gx, axis_gap(box.lo.y, box.hi.y, c.y), gz) : horizontal_squared(gx, gz);
  return least * RUN_TEST_SHRINK >= reach_squared;
}

// Every offset of the run's positions from c is a finite vector, so the guarded difference
// of the one-particle path is the plain one.
bool offsets_finite(const PositionBox& box, const Vec3& c) {
  return Vec3(box.lo.x - c.x, box.lo.y - c.y, box.lo.z - c.z).is_valid() &&
         Vec3(box.hi.x - c.x, box.hi.y - c.y, box.hi.z - c.z).is_valid();
}

// Each particle of the run whose lanes the kind's test marks inside is pushed, in run order;
// the rest get nothing and stay put. The test sees the positions four at a time (offsets
// from c); a particle pushed moves only its own entry of `at`, whose test is then done. Where
// the offsets may leave the finite floats, every particle takes the whole one-particle path.
template <typename Test, typename Push>
void push_inside(Particle* const* run, RunPositions& at, const Vec3& c, Vec3* out, Test test, Push push) {
  using namespace lanes;
  const float seconds = step_seconds(run[0]);
  if (!offsets_finite(at.box, c)) {
    for (size_t i = 0; i < at.count; ++i) out[i] += push(run[i], seconds, i);
    return;
  }
  for (size_t i = 0; i < at.count; i += WIDTH) {
    const mask inside = test(load(at.x + i) - c.x, load(at.y + i), load(at.z + i) - c.z, load(at.y + i) - c.y);
    // Most runs that come near an obstruction still have few particles in it.
    const unsigned marked = bits(inside);
    if (!marked) continue;
    for (size_t k = 0; k < WIDTH && i + k < at.count; ++k)
      if (marked & (1u << k)) out[i + k] += push(run[i + k], seconds, i + k);
  }
}

// The box of a reach r about c, across and, with `with_height`, up and down; the height
// without it is unbounded. Widened past any rounding of the kinds' own tests: by a 1/1024
// share of the reach (its square and its root round by far less) and by a share of c's size
// (the box's bounds round with it). None about a point or reach that is no finite number:
// one particle's test then counts the offset as zero, which no box says.
bool reach_about(const Vec3& c, float r, bool with_height, PositionBox& box) {
  const float reach = std::fabs(r);
  if (!c.is_valid() || !std::isfinite(reach)) return false;
  const float wide = reach + reach / 1024.0f + (std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z)) / 65536.0f;
  constexpr float ANY = std::numeric_limits<float>::infinity();
  box.lo = Vec3(c.x - wide, with_height ? c.y - wide : -ANY, c.z - wide);
  box.hi = Vec3(c.x + wide, with_height ? c.y + wide : ANY, c.z + wide);
  return true;
}

}  // namespace

// --- vertical cylinders -----------------------------------------------------------------

SimpleCylinderObstruction::SimpleCylinderObstruction(Vec3* center_, float max_distance_, float force_)
    : Obstruction(max_distance_, force_), center(center_) {}

Vec3 SimpleCylinderObstruction::push_on(Particle* p, float seconds, RunPositions* at, size_t i) const {
  return column_push(p, *center, max_distance_squared, force, seconds, at, i);
}

Vec3 SimpleCylinderObstruction::force_on(Particle* p) { return push_on(p, step_seconds(p), nullptr, 0); }

void SimpleCylinderObstruction::add_pushes(Particle* const* run, RunPositions& at, Vec3* push) {
  const Vec3 c = *center;
  if (at.count == 0 || run_misses(at.box, c, max_distance_squared, false)) return;
  const float reach_squared = max_distance_squared;
  push_inside(
      run, at, c, push,
      [reach_squared](lanes::floats dx, lanes::floats, lanes::floats dz, lanes::floats) {
        return reach_squared > horizontal_squared(dx, dz);
      },
      [this, &at](Particle* p, float seconds, size_t i) { return push_on(p, seconds, &at, i); });
}

bool SimpleCylinderObstruction::reach_box(PositionBox& box) const {
  return reach_about(*center, max_distance, false, box);
}

CappedSimpleCylinderObstruction::CappedSimpleCylinderObstruction(Vec3* center_, float max_distance_, float force_,
                                                                 float bottom_, float top_)
    : Obstruction(max_distance_, force_), center(center_), bottom(bottom_), top(top_) {}

Vec3 CappedSimpleCylinderObstruction::push_on(Particle* p, float seconds, RunPositions* at, size_t i) const {
  // The caps are absolute heights: the particle's own, not its offset, is compared.
  if (bottom > p->pos.y || p->pos.y > top) return Vec3();
  return column_push(p, *center, max_distance_squared, force, seconds, at, i);
}

Vec3 CappedSimpleCylinderObstruction::force_on(Particle* p) { return push_on(p, step_seconds(p), nullptr, 0); }

void CappedSimpleCylinderObstruction::add_pushes(Particle* const* run, RunPositions& at, Vec3* push) {
  const Vec3 c = *center;
  if (at.count == 0 || bottom > at.box.hi.y || at.box.lo.y > top ||
      run_misses(at.box, c, max_distance_squared, false))
    return;
  const float reach_squared = max_distance_squared, low = bottom, high = top;
  push_inside(
      run, at, c, push,
      [reach_squared, low, high](lanes::floats dx, lanes::floats y, lanes::floats dz, lanes::floats) {
        return ~(low > y) & ~(y > high) & (reach_squared > horizontal_squared(dx, dz));
      },
      [this, &at](Particle* p, float seconds, size_t i) { return push_on(p, seconds, &at, i); });
}

bool CappedSimpleCylinderObstruction::reach_box(PositionBox& box) const {
  if (!reach_about(*center, max_distance, false, box)) return false;
  // The caps compare the particle's own height, so they bound the box as they are.
  box.lo.y = bottom;
  box.hi.y = top;
  return true;
}

// --- capsule ----------------------------------------------------------------------------

CylinderObstruction::CylinderObstruction(Vec3* start_, Vec3* end_, float max_distance_, float force_)
    : Obstruction(max_distance_, force_), start(start_), end(end_), direction(*end_ - *start_),
      length(direction.magnitude()) {}

Vec3 CylinderObstruction::push_on(Particle* p, float seconds, RunPositions* at, size_t i) const {
  // How far along the axis the particle lies: its offset projected on the unit axis, so that
  // the reference point is the nearest point of the segment whatever its length.
  const Vec3 q = p->pos - *start;
  const float along = (q.x * direction.x + q.y * direction.y + q.z * direction.z) / length;
  Vec3 reference;
  if (along <= 0.0f) {
    reference = *start;
  } else if (along >= length) {
    reference = *end;
  } else {
    reference = *start;
    reference += direction * (along / length);
  }
  const Vec3 s = p->pos - reference;
  const float d2 = s.magnitude_squared();
  if (!(max_distance_squared > d2)) return Vec3();
  move_back(p, seconds, at, i);
  return push_from(s, d2, force);
}

Vec3 CylinderObstruction::force_on(Particle* p) { return push_on(p, step_seconds(p), nullptr, 0); }

void CylinderObstruction::add_pushes(Particle* const* run, RunPositions& at, Vec3* push) {
  // No kind of the world's lists: each particle takes the whole test.
  const float seconds = at.count ? step_seconds(run[0]) : 0.0f;
  for (size_t i = 0; i < at.count; ++i) push[i] += push_on(run[i], seconds, &at, i);
}

// --- sphere -----------------------------------------------------------------------------

SphereObstruction::SphereObstruction(Vec3* center_, float max_distance_, float force_)
    : Obstruction(max_distance_, force_), center(center_) {}

Vec3 SphereObstruction::push_on(Particle* p, float seconds, RunPositions* at, size_t i) const {
  const Vec3 s = p->pos - *center;
  const float d2 = spatial_squared(s.x, s.y, s.z);
  if (!(max_distance * max_distance > d2)) return Vec3();
  move_back(p, seconds, at, i);
  return push_from(s, d2, force);
}

Vec3 SphereObstruction::force_on(Particle* p) { return push_on(p, step_seconds(p), nullptr, 0); }

void SphereObstruction::add_pushes(Particle* const* run, RunPositions& at, Vec3* push) {
  const Vec3 c = *center;
  const float reach_squared = max_distance * max_distance;
  if (at.count == 0 || run_misses(at.box, c, reach_squared, true)) return;
  push_inside(
      run, at, c, push,
      [reach_squared](lanes::floats dx, lanes::floats, lanes::floats dz, lanes::floats dy) {
        return reach_squared > spatial_squared(dx, dy, dz);
      },
      [this, &at](Particle* p, float seconds, size_t i) { return push_on(p, seconds, &at, i); });
}

bool SphereObstruction::reach_box(PositionBox& box) const { return reach_about(*center, max_distance, true, box); }

// --- box --------------------------------------------------------------------------------

namespace {

// The larger magnitude of the two corners' coordinates on one axis.
float farthest(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// The values one quantity takes over a run, and the steps of the box's turn on such ranges.
// Each step (a product with a constant, a sum, a difference) rounds on its own and is
// monotone in its inputs, so bounds worked out from the bounds hold what every particle's own
// arithmetic gives. A bound that is no number makes every test below false: nothing is
// passed over.
struct span {
  float lo;
  float hi;
};
span times(const span& a, float k) { return k >= 0.0f ? span{a.lo * k, a.hi * k} : span{a.hi * k, a.lo * k}; }
span plus(const span& a, const span& b) { return span{a.lo + b.lo, a.hi + b.hi}; }
span minus(const span& a, const span& b) { return span{a.lo - b.hi, a.hi - b.lo}; }

}  // namespace

BoxObstruction::BoxObstruction(const Vec3& start_, const Vec3& end_, Vec3* center_, float force_, float* rot1_sin_,
                               float* rot1_cos_, float* rot2_sin_, float* rot2_cos_, float* rot3_sin_,
                               float* rot3_cos_, float* unrot1_sin_, float* unrot1_cos_, float* unrot2_sin_,
                               float* unrot2_cos_, float* unrot3_sin_, float* unrot3_cos_)
    : Obstruction(1.0f, force_), start(start_), end(end_), midpoint((start_ + end_) / 2.0f), size(end_ - start_),
      center(center_), rot1_sin(rot1_sin_), rot1_cos(rot1_cos_), rot2_sin(rot2_sin_), rot2_cos(rot2_cos_),
      rot3_sin(rot3_sin_), rot3_cos(rot3_cos_), unrot1_sin(unrot1_sin_), unrot1_cos(unrot1_cos_),
      unrot2_sin(unrot2_sin_), unrot2_cos(unrot2_cos_), unrot3_sin(unrot3_sin_), unrot3_cos(unrot3_cos_) {
  // A turn keeps distances, so the corner farthest from the origin in the box's own frame
  // bounds the box in every turn. (Half the diagonal, measured from the origin, would leave
  // out the top of a model whose origin lies at its base.)
  const Vec3 far(farthest(start.x, end.x), farthest(start.y, end.y), farthest(start.z, end.z));
  bounding_range_squared = far.magnitude_squared();
}

BoxObstruction::Turn BoxObstruction::turn() const {
  return Turn{*rot1_sin,   *rot1_cos,   *rot2_sin,   *rot2_cos,   *rot3_sin,   *rot3_cos,
              *unrot1_sin, *unrot1_cos, *unrot2_sin, *unrot2_cos, *unrot3_sin, *unrot3_cos};
}

namespace {

// An offset from the box's centre in the box's own frame: about y (rot2), then x (rot1), then
// z (rot3). Written once for both paths.
template <typename V, typename Turn>
LANES_INLINE void into_box_frame(V sx, V sy, V sz, const Turn& t, V& bx, V& by, V& bz) {
  const V u = sz * t.r2c - sx * t.r2s;
  const V w = sz * t.r2s + sx * t.r2c;
  const V v = sy * t.r1c - u * t.r1s;
  bz = sy * t.r1s + u * t.r1c;
  bx = w * t.r3c - v * t.r3s;
  by = w * t.r3s + v * t.r3c;
}

}  // namespace

bool BoxObstruction::run_outside(const PositionBox& box, const Turn& t) const {
  const Vec3& c = *center;
  const span sx{box.lo.x - c.x, box.hi.x - c.x};
  const span sy{box.lo.y - c.y, box.hi.y - c.y};
  const span sz{box.lo.z - c.z, box.hi.z - c.z};
  // One particle's offset that leaves the finite floats counts as zero: no bound then holds.
  for (const span& a : {sx, sy, sz})
    if (!std::isfinite(a.lo) || !std::isfinite(a.hi)) return false;
  // The turn of into_box_frame, step by step.
  const span u = minus(times(sz, t.r2c), times(sx, t.r2s));
  const span w = plus(times(sz, t.r2s), times(sx, t.r2c));
  const span v = minus(times(sy, t.r1c), times(u, t.r1s));
  const span bz = plus(times(sy, t.r1s), times(u, t.r1c));
  const span bx = minus(times(w, t.r3c), times(v, t.r3s));
  const span by = plus(times(w, t.r3s), times(v, t.r3c));
  return bx.hi < start.x || by.hi < start.y || bz.hi < start.z || bx.lo > end.x || by.lo > end.y || bz.lo > end.z;
}

Vec3 BoxObstruction::push_on(Particle* p, float seconds, const Turn& t, RunPositions* at, size_t i) const {
  const Vec3 s = p->pos - *center;
  if (spatial_squared(s.x, s.y, s.z) >= bounding_range_squared) return Vec3();
  float bx, by, bz;
  into_box_frame(s.x, s.y, s.z, t, bx, by, bz);
  if (start.x > bx || start.y > by || start.z > bz || bx > end.x || by > end.y || bz > end.z) return Vec3();
  move_back(p, seconds, at, i);
  const float g = force * 3.0f;
  const float fx = (bx - midpoint.x) * g / size.x;
  const double lift = static_cast<double>(size.y) + 0.7;
  const auto fy = static_cast<float>(static_cast<double>((by - start.y) * g) / (lift * lift));
  const float fz = (bz - midpoint.z) * g / size.z;
  // Back into engine space, the turns in reverse.
  const float a = fx * t.u3c - fy * t.u3s;
  const float b = fx * t.u3s + fy * t.u3c;
  const float c = b * t.u1s + fz * t.u1c;
  return Vec3::guarded(c * t.u2s + a * t.u2c, b * t.u1c - fz * t.u1s, c * t.u2c - a * t.u2s);
}

Vec3 BoxObstruction::force_on(Particle* p) { return push_on(p, step_seconds(p), turn(), nullptr, 0); }

void BoxObstruction::add_pushes(Particle* const* run, RunPositions& at, Vec3* push) {
  const Vec3 c = *center;
  if (at.count == 0 || run_misses(at.box, c, bounding_range_squared, true)) return;
  const Turn t = turn();
  if (run_outside(at.box, t)) return;
  const Vec3 lo = start, hi = end;
  const float reach_squared = bounding_range_squared;
  push_inside(
      run, at, c, push,
      [&t, lo, hi, reach_squared](lanes::floats sx, lanes::floats, lanes::floats sz, lanes::floats sy) {
        lanes::floats bx, by, bz;
        into_box_frame(sx, sy, sz, t, bx, by, bz);
        return ~(spatial_squared(sx, sy, sz) >= reach_squared) & ~(lo.x > bx) & ~(lo.y > by) & ~(lo.z > bz) &
               ~(bx > hi.x) & ~(by > hi.y) & ~(bz > hi.z);
      },
      [this, &t, &at](Particle* p, float seconds, size_t i) { return push_on(p, seconds, t, &at, i); });
}

bool BoxObstruction::reach_box(PositionBox& box) const {
  // Whatever the turn, the box lies within its reject test's sphere.
  return reach_about(*center, std::sqrt(bounding_range_squared), true, box);
}

}  // namespace ec
