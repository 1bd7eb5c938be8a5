// The movers' steps and the vector shaping helpers. A run of particles is moved in chunks:
// first every particle's own velocity change, then each obstruction asked about the whole
// chunk, then every particle's turn and move; a particle's step reads nothing of the others,
// so this gives what moving them one by one gives. Main thread only.
#include "eye_candy/movers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "eye_candy/bounding_ranges.h"
#include "eye_candy/lanes.h"

namespace ec {

namespace {

constexpr float SPEED_CAP = 100.0f;  // units per second
constexpr float SPEED_CAP_SQUARED = SPEED_CAP * SPEED_CAP;
// Keeps the speed cap's and the gravity pull's divisions away from zero.
constexpr float LEAST_SQUARED_LENGTH = 0.0001f;
// Added to the old squared speed when a push turns the velocity: a particle at rest stays at
// rest instead of dividing by zero.
constexpr double TURN_SOFTENING = 0.000001;
constexpr float GRAVITATIONAL_CONSTANT = 6.673e-11f;
constexpr float DEFAULT_MASS = 2e10f;
constexpr float DEFAULT_MAX_GRAVITY = 20.0f;
constexpr float MASS_PER_MAX_GRAVITY = 1e9f;
constexpr Usec DEFAULT_MAX_STEP_USEC = 100000;
// Below these the gravity mover's energy and speed are taken as none.
constexpr double LEAST_BUDGET = 0.00001;
constexpr float LEAST_SPEED_SQUARED = 0.00001f;
constexpr double GRAVITY_SOFTENING = 0.00001;
constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
constexpr double ORBIT_TIME_UNIT = 100000.0;  // microseconds: orbits count tenths of a second
constexpr double ORBIT_UNITS_PER_UNIT = 30.0;
// Particles moved together: their velocities, positions and pushes stay on the stack.
constexpr size_t RUN_CHUNK = RunPositions::CAPACITY;

// The gradient step works on plain floats with selects in place of branches, so that the
// loops over a run's arrays become vector instructions; a single particle takes the very
// same functions, so both ways agree to the bit. `all_finite` is Vec3::is_valid.
inline bool all_finite(float x, float y, float z) { return ((x - x) + (y - y) + (z - z)) == 0.0f; }

// Step 1: the field's pull over t seconds (a velocity that is no number stops). Answers the
// new squared speed.
inline float field_pull(float& x, float& y, float& z, float gx, float gy, float gz, float t) {
  float nx = x + gx * t, ny = y + gy * t, nz = z + gz * t;
  const bool ok = all_finite(nx, ny, nz);
  x = ok ? nx : 0.0f;
  y = ok ? ny : 0.0f;
  z = ok ? nz : 0.0f;
  return x * x + y * y + z * z;
}

// Step 2: the speed cap, for the squared speed m2 of the velocity.
inline void cap_speed(float& x, float& y, float& z, float m2) {
  const float f = SPEED_CAP / std::sqrt(std::max(LEAST_SQUARED_LENGTH, m2));
  const float cx = x * f, cy = y * f, cz = z * f;
  const bool capped = m2 > SPEED_CAP_SQUARED;
  const bool capped_ok = all_finite(cx, cy, cz);  // the guarded product
  x = capped ? (capped_ok ? cx : 0.0f) : x;
  y = capped ? (capped_ok ? cy : 0.0f) : y;
  z = capped ? (capped_ok ? cz : 0.0f) : z;
}

// Steps 3 to 5: the push (units per second squared) turns v over t seconds without changing
// its speed, and the particle at (x, y, z) moves on by the new velocity, left in v.
inline void turn_and_move(float& vx, float& vy, float& vz, float px, float py, float pz, float& x, float& y, float& z,
                          float t) {
  float wx = vx + px * t, wy = vy + py * t, wz = vz + pz * t;
  const bool ok = all_finite(wx, wy, wz);
  wx = ok ? wx : 0.0f;
  wy = ok ? wy : 0.0f;
  wz = ok ? wz : 0.0f;
  // Any component not zero (a sum of magnitudes, which no rounding brings to zero).
  const bool moving = (std::fabs(wx) + std::fabs(wy) + std::fabs(wz)) != 0.0f;
  const double w2 = wx * wx + wy * wy + wz * wz;
  const float v2 = vx * vx + vy * vy + vz * vz;
  const auto ratio = static_cast<float>(std::sqrt(w2 / (v2 + TURN_SOFTENING)));
  const float rx = wx / ratio, ry = wy / ratio, rz = wz / ratio;
  const bool turned_ok = all_finite(rx, ry, rz);  // the guarded quotient
  vx = moving ? (turned_ok ? rx : 0.0f) : wx;
  vy = moving ? (turned_ok ? ry : 0.0f) : wy;
  vz = moving ? (turned_ok ? rz : 0.0f) : wz;
  // move_by: the sum when it is finite; unmoved for a step that is no number; else the origin.
  // (Each choice goes through a value of its own: a choice between a new value and the one
  // in place would make the compiler store conditionally, and keep the loop scalar.)
  const float sx = vx * t, sy = vy * t, sz = vz * t;
  const float x0 = x, y0 = y, z0 = z;
  const float ax = x0 + sx, ay = y0 + sy, az = z0 + sz;
  const bool sum_ok = all_finite(ax, ay, az);
  const bool step_ok = all_finite(sx, sy, sz);
  const float bx = step_ok ? 0.0f : x0, by = step_ok ? 0.0f : y0, bz = step_ok ? 0.0f : z0;
  x = sum_ok ? ax : bx;
  y = sum_ok ? ay : by;
  z = sum_ok ? az : bz;
}

// The obstructions of an effect's list, in list order, each with the box of its reach
// (Obstruction::reach_box). The boxes are taken once a particle pass of the manager's step
// for a list, as the effects of a scene share it: the points obstructions follow hold still
// during a pass (the world moves them between steps). Outside a pass (a mover asked on its
// own) they are taken for every run. Main thread only, and no run starts another.
struct obstruction_reach {
  Obstruction* obstruction;
  PositionBox box;
  bool boxed;  // the kind gave a box
};

const std::vector<obstruction_reach>& run_obstructions(const ObstructionList& obstructions,
                                                        const EffectManager* manager) {
  // Never destroyed: effects still step while the program winds down, also from code that
  // runs at exit after this function's statics would have gone.
  static std::vector<obstruction_reach>& reaches = *new std::vector<obstruction_reach>();
  static const ObstructionList* list = nullptr;  // whose boxes `reaches` holds
  static uint64_t taken_in = 0;                  // the pass they were taken in
  const uint64_t pass = manager ? manager->particle_pass() : 0;
  bool same = pass != 0 && pass == taken_in && &obstructions == list && obstructions.size() == reaches.size();
  for (size_t i = 0; same && i < reaches.size(); ++i) same = reaches[i].obstruction == obstructions[i];
  if (same) return reaches;
  reaches.clear();
  for (Obstruction* o : obstructions) {
    obstruction_reach r{o, PositionBox{}, false};
    r.boxed = o->reach_box(r.box);
    reaches.push_back(r);
  }
  list = &obstructions;
  taken_in = pass;
  return reaches;
}

// Far enough from the world's positions that no offset between two points within it leaves
// the finite floats.
constexpr float TAME_COORDINATE = 1e18f;

// The pushes of the effect's obstructions on a chunk, each obstruction asking about the
// chunk at once and adding to push (zero before); `at` holds the chunk's positions and
// their box, moved back ones included. An obstruction whose reach box lies apart from the
// positions' box is passed over without a call.
void add_obstruction_pushes(const std::vector<obstruction_reach>& reaches, Particle* const* chunk, RunPositions& at,
                            Vec3* push) {
  for (const obstruction_reach& r : reaches) {
    const PositionBox& b = at.box;  // grows with every particle moved back
    const bool tame = std::fabs(b.lo.x) < TAME_COORDINATE && std::fabs(b.lo.y) < TAME_COORDINATE &&
                      std::fabs(b.lo.z) < TAME_COORDINATE && std::fabs(b.hi.x) < TAME_COORDINATE &&
                      std::fabs(b.hi.y) < TAME_COORDINATE && std::fabs(b.hi.z) < TAME_COORDINATE;
    if (r.boxed && tame && r.box.apart(b)) continue;
    r.obstruction->add_pushes(chunk, at, push);
  }
}

// Whether any of push[0 .. n) has a bit set (a push of -0 counts): sixteen bytes at a time.
bool any_bits(const Vec3* push, size_t n) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(push);
  const size_t size = n * sizeof(Vec3);
  lanes::mask seen{};
  size_t i = 0;
  for (; i + sizeof seen <= size; i += sizeof seen) {
    lanes::mask part;
    std::memcpy(&part, bytes + i, sizeof part);
    seen |= part;
  }
  unsigned char rest = 0;
  for (; i < size; ++i) rest |= bytes[i];
  return rest != 0 || lanes::any(seen);
}

const ObstructionList* obstructions_of(const Effect* effect) {
  const ObstructionList* list = effect ? effect->obstructions : nullptr;
  return list && !list->empty() ? list : nullptr;
}

// A particle's velocity and position, six floats side by side, read and written as four
// and two.
static_assert(offsetof(Particle, pos) == offsetof(Particle, velocity) + sizeof(Vec3),
              "the position follows the velocity");
struct motion {
  lanes::floats head;  // vx, vy, vz, x
  lanes::pair tail;    // y, z
};
LANES_INLINE motion read_motion(const Particle* p) {
  motion m;
  lanes::floats head;
  lanes::pair tail;
  const float* v = &p->velocity.x;
  std::memcpy(&head, v, sizeof head);
  std::memcpy(&tail, v + lanes::WIDTH, sizeof tail);
  m.head = head;
  m.tail = tail;
  return m;
}
LANES_INLINE void write_motion(Particle* p, lanes::floats head, lanes::pair tail) {
  float* v = &p->velocity.x;
  std::memcpy(v, &head, sizeof head);
  std::memcpy(v + lanes::WIDTH, &tail, sizeof tail);
}

// One chunk of a gradient mover's run as arrays, padded to whole lanes: the padding repeats
// the first particle, so that it moves no bound of the chunk and no lane meets a value that
// no particle has; it is never written back. Kept between runs (gradient_run), so the
// pushes stay zero between chunks: only a chunk that was pushed clears them again.
struct gradient_chunk {
  size_t n = 0;      // particles
  size_t lanes = 0;  // n rounded up to whole lanes
  RunPositions at;   // positions, and their box
  float vx[RUN_CHUNK], vy[RUN_CHUNK], vz[RUN_CHUNK];
  // The field: the same for every particle (g), one for each in the arrays, or the spiral's
  // around its centre, worked out from the positions as they are read.
  enum { UNIFORM, ARRAYS, SPIRAL } field = UNIFORM;
  Vec3 g;
  float gx[RUN_CHUNK], gy[RUN_CHUNK], gz[RUN_CHUNK];
  Vec3 spiral_center;
  float spiral_speed = 0.0f;
  float spiral_pinch = 0.0f;
  Vec3 push[RUN_CHUNK];  // the obstructions' pushes, all zero between chunks
  bool pushed = false;   // px, py and pz hold the pushes; without, there are none
  float px[RUN_CHUNK], py[RUN_CHUNK], pz[RUN_CHUNK];

  // A chunk of count particles begins: the field is set next (chunk_field), then gathered.
  void begin(size_t count) {
    n = count;
    lanes = lanes::padded(count);
    at.count = count;
  }

  // The field on four lanes at the positions x, y, z; the spiral is
  // SpiralMover::field_gradient: the guarded offset from the centre, turned.
  LANES_INLINE void field_at(size_t i, lanes::floats x, lanes::floats y, lanes::floats z, lanes::floats& fx,
                             lanes::floats& fy, lanes::floats& fz) const {
    using namespace lanes;
    if (field == UNIFORM) {
      fx = splat(g.x), fy = splat(g.y), fz = splat(g.z);
    } else if (field == ARRAYS) {
      fx = load(gx + i), fy = load(gy + i), fz = load(gz + i);
    } else {
      floats sx = x - spiral_center.x, sz = z - spiral_center.z;
      const mask ok = lanes::all_finite(sx, y - spiral_center.y, sz);
      sx = select(ok, sx, floats{}), sz = select(ok, sz, floats{});
      fx = sz * spiral_speed - sx * spiral_pinch;
      fy = floats{};
      fz = sx * spiral_speed - sz * spiral_pinch;
    }
  }

  // Reads the chunk's velocities and positions, four particles at a time, with the box of
  // the positions (lane by lane, then across the lanes, each step std::min and std::max as
  // RunPositions::gather takes them), and pulls each velocity by the field over t seconds
  // (field_pull). Answers the largest new squared speed.
  float gather_and_pull(Particle* const* chunk, float t) {
    using namespace lanes;
    const size_t count = n;
    floats fastest{};
    const motion first = read_motion(chunk[0]);
    floats lx = splat(first.head[3]), ly = splat(first.tail[0]), lz = splat(first.tail[1]);
    floats hx = lx, hy = ly, hz = lz;
    for (size_t i = 0; i < lanes; i += WIDTH) {
      const size_t left = count - i;  // at least 1
      const motion a = read_motion(chunk[i]), b = read_motion(chunk[left > 1 ? i + 1 : 0]),
                   c = read_motion(chunk[left > 2 ? i + 2 : 0]), d = read_motion(chunk[left > 3 ? i + 3 : 0]);
      // The heads turned into lanes of vx, vy, vz and x; the tails' pairs into y and z.
      floats head[WIDTH];
      transpose(a.head, b.head, c.head, d.head, head);
      const floats ab = __builtin_shufflevector(a.tail, b.tail, 0, 1, 2, 3);
      const floats cd = __builtin_shufflevector(c.tail, d.tail, 0, 1, 2, 3);
      const floats x = head[3];
      const floats y = __builtin_shufflevector(ab, cd, 0, 2, 4, 6);
      const floats z = __builtin_shufflevector(ab, cd, 1, 3, 5, 7);
      store(at.x + i, x), store(at.y + i, y), store(at.z + i, z);
      lx = min(lx, x), ly = min(ly, y), lz = min(lz, z);
      hx = max(hx, x), hy = max(hy, y), hz = max(hz, z);
      floats fx, fy, fz;
      field_at(i, x, y, z, fx, fy, fz);
      floats ux = head[0] + fx * t;
      floats uy = head[1] + fy * t;
      floats uz = head[2] + fz * t;
      const mask ok = lanes::all_finite(ux, uy, uz);
      ux = select(ok, ux, floats{}), uy = select(ok, uy, floats{}), uz = select(ok, uz, floats{});
      store(vx + i, ux), store(vy + i, uy), store(vz + i, uz);
      fastest = max(fastest, ux * ux + uy * uy + uz * uz);
    }
    Vec3 lo(first.head[3], first.tail[0], first.tail[1]), hi = lo;
    for (size_t k = 0; k < WIDTH; ++k) {
      lo = Vec3(std::min(lo.x, lx[k]), std::min(lo.y, ly[k]), std::min(lo.z, lz[k]));
      hi = Vec3(std::max(hi.x, hx[k]), std::max(hi.y, hy[k]), std::max(hi.z, hz[k]));
    }
    at.box = PositionBox{lo, hi};
    float most = 0.0f;
    for (size_t k = 0; k < WIDTH; ++k) most = std::max(most, fastest[k]);
    return most;
  }

  // Takes the obstructions' pushes over into the lanes, and leaves them zero again.
  void take_pushes() {
    pushed = any_bits(push, n);
    if (!pushed) return;
    for (size_t i = 0; i < n; ++i) {
      px[i] = push[i].x, py[i] = push[i].y, pz[i] = push[i].z;
      push[i] = Vec3();
    }
    for (size_t i = n; i < lanes; ++i) px[i] = py[i] = pz[i] = 0.0f;
  }

  // turn_and_move on the lanes, each particle written back as soon as its lane is done.
  void turn_move_and_write_back(Particle* const* chunk, float t) {
    using namespace lanes;
    for (size_t i = 0; i < lanes; i += WIDTH) {
      const floats vx0 = load(vx + i), vy0 = load(vy + i), vz0 = load(vz + i);
      const floats qx = pushed ? load(px + i) : floats{}, qy = pushed ? load(py + i) : floats{},
                   qz = pushed ? load(pz + i) : floats{};
      floats wx = vx0 + qx * t, wy = vy0 + qy * t, wz = vz0 + qz * t;
      const mask ok = lanes::all_finite(wx, wy, wz);
      wx = select(ok, wx, floats{}), wy = select(ok, wy, floats{}), wz = select(ok, wz, floats{});
      const mask moving = (abs(wx) + abs(wy) + abs(wz)) != 0.0f;
      const floats ratio =
          sqrt_quotient(wx * wx + wy * wy + wz * wz, vx0 * vx0 + vy0 * vy0 + vz0 * vz0, TURN_SOFTENING);
      const floats rx = wx / ratio, ry = wy / ratio, rz = wz / ratio;
      const mask turned_ok = lanes::all_finite(rx, ry, rz);
      const floats nx = select(moving, select(turned_ok, rx, floats{}), wx);
      const floats ny = select(moving, select(turned_ok, ry, floats{}), wy);
      const floats nz = select(moving, select(turned_ok, rz, floats{}), wz);
      const floats sx = nx * t, sy = ny * t, sz = nz * t;
      const floats x0 = load(at.x + i), y0 = load(at.y + i), z0 = load(at.z + i);
      const floats ax = x0 + sx, ay = y0 + sy, az = z0 + sz;
      const mask sum_ok = lanes::all_finite(ax, ay, az);
      const mask step_ok = lanes::all_finite(sx, sy, sz);
      const floats x = select(sum_ok, ax, select(step_ok, floats{}, x0));
      const floats y = select(sum_ok, ay, select(step_ok, floats{}, y0));
      const floats z = select(sum_ok, az, select(step_ok, floats{}, z0));
      floats head[WIDTH];
      transpose(nx, ny, nz, x, head);
      const size_t left = n - i;  // at least 1
      write_motion(chunk[i], head[0], __builtin_shufflevector(y, z, 0, 4));
      if (left > 1) write_motion(chunk[i + 1], head[1], __builtin_shufflevector(y, z, 1, 5));
      if (left > 2) write_motion(chunk[i + 2], head[2], __builtin_shufflevector(y, z, 2, 6));
      if (left > 3) write_motion(chunk[i + 3], head[3], __builtin_shufflevector(y, z, 3, 7));
    }
  }
};

// The field on a chunk. A mover derived elsewhere, or one whose field needs more than the
// position, answers each particle; the fields that are the same everywhere, and the spiral's,
// are worked out in the lanes.
template <typename Mover>
void chunk_field(Mover& mover, Particle* const* chunk, gradient_chunk& c) {
  c.field = gradient_chunk::ARRAYS;
  for (size_t i = 0; i < c.n; ++i) {
    const Vec3 g = mover.Mover::field_gradient(chunk[i]);
    c.gx[i] = g.x, c.gy[i] = g.y, c.gz[i] = g.z;
  }
  for (size_t i = c.n; i < c.lanes; ++i) c.gx[i] = c.gy[i] = c.gz[i] = 0.0f;
}

void uniform_field(const Vec3& g, gradient_chunk& c) {
  c.field = gradient_chunk::UNIFORM;
  c.g = g;
}

// Neither field reads the particle.
void chunk_field(SmokeMover& mover, Particle* const*, gradient_chunk& c) {
  uniform_field(mover.SmokeMover::field_gradient(nullptr), c);
}
void chunk_field(SimpleGravityMover& mover, Particle* const*, gradient_chunk& c) {
  uniform_field(mover.SimpleGravityMover::field_gradient(nullptr), c);
}

void chunk_field(SpiralMover& mover, Particle* const*, gradient_chunk& c) {
  c.field = gradient_chunk::SPIRAL;
  c.spiral_center = *mover.center;
  c.spiral_speed = mover.spiral_speed;
  c.spiral_pinch = mover.pinch_rate;
}

// A gradient mover's run, chunk by chunk as arrays: the field and the velocities over all
// lanes, the obstructions' pushes on the chunk, and the turns and moves over all lanes.
template <typename Mover>
void gradient_run(Mover& mover, Particle* const* run, size_t count, Usec usec) {
  const float t = usec_to_seconds(usec);
  const ObstructionList* obstructions = obstructions_of(mover.effect);
  const std::vector<obstruction_reach>* reaches =
      obstructions ? &run_obstructions(*obstructions, mover.base) : nullptr;
  // Kept between runs: the arrays stay warm in the cache and are not set up for every run.
  // (Main thread only, and no run starts another.)
  static gradient_chunk c;
  for (size_t first = 0; first < count; first += RUN_CHUNK) {
    Particle* const* chunk = run + first;
    c.begin(std::min(RUN_CHUNK, count - first));
    chunk_field(mover, chunk, c);
    // Seldom is any particle over the cap: the chunk then skips its square roots.
    if (c.gather_and_pull(chunk, t) > SPEED_CAP_SQUARED)
      for (size_t i = 0; i < c.n; ++i)
        cap_speed(c.vx[i], c.vy[i], c.vz[i], c.vx[i] * c.vx[i] + c.vy[i] * c.vy[i] + c.vz[i] * c.vz[i]);
    c.pushed = false;
    if (obstructions) {
      add_obstruction_pushes(*reaches, chunk, c.at, c.push);
      c.take_pushes();
    }
    c.turn_move_and_write_back(chunk, t);
  }
}

}  // namespace

// --- gradient movers --------------------------------------------------------------------

GradientMover::GradientMover(Effect* effect_) : ParticleMover(effect_) {}

Vec3 GradientMover::field_gradient(Particle*) { return Vec3(); }

Vec3 GradientMover::obstruction_push(Particle* p) {
  Vec3 push;
  if (effect && effect->obstructions)
    for (Obstruction* o : *effect->obstructions) push += o->force_on(p);
  return push;
}

void GradientMover::advance_particle(Particle* p, Usec usec) {
  const float t = usec_to_seconds(usec);
  const Vec3 g = field_gradient(p);
  Vec3 v = p->velocity;
  cap_speed(v.x, v.y, v.z, field_pull(v.x, v.y, v.z, g.x, g.y, g.z, t));
  const Vec3 push = obstruction_push(p);
  turn_and_move(v.x, v.y, v.z, push.x, push.y, push.z, p->pos.x, p->pos.y, p->pos.z, t);
  p->velocity = v;
}

void GradientMover::advance_run(Particle* const* run, size_t count, Usec usec) {
  // A class derived elsewhere may answer the field or the pushes its own way: one by one.
  if (typeid(*this) == typeid(GradientMover))
    gradient_run(*this, run, count, usec);
  else
    ParticleMover::advance_run(run, count, usec);
}

SmokeMover::SmokeMover(Effect* effect_, float strength_) : GradientMover(effect_), strength(strength_) {}

Vec3 SmokeMover::field_gradient(Particle*) {
  return Vec3(0.0f, static_cast<float>(static_cast<double>(strength) * 0.2), 0.0f);
}

void SmokeMover::advance_run(Particle* const* run, size_t count, Usec usec) { gradient_run(*this, run, count, usec); }

SpiralMover::SpiralMover(Effect* effect_, Vec3* center_, float spiral_speed_, float pinch_rate_)
    : GradientMover(effect_), center(center_), spiral_speed(spiral_speed_), pinch_rate(pinch_rate_) {}

Vec3 SpiralMover::field_gradient(Particle* p) {
  const Vec3 s = p->pos - *center;
  return Vec3(s.z * spiral_speed - s.x * pinch_rate, 0.0f, s.x * spiral_speed - s.z * pinch_rate);
}

void SpiralMover::advance_run(Particle* const* run, size_t count, Usec usec) { gradient_run(*this, run, count, usec); }

BoundingMover::BoundingMover(Effect* effect_, const Vec3& center_, BoundingRange* bounding_range_, float strength_)
    : GradientMover(effect_), strength(strength_), center(center_), bounding_range(bounding_range_) {}

Vec3 BoundingMover::field_gradient(Particle* p) {
  const Vec3 s = p->pos - center;
  const float d = std::sqrt(s.x * s.x + s.z * s.z);
  // Straight above or below the centre there is no horizontal way back (and no angle).
  if (!(d > 0.0f)) return Vec3();
  const float limit = bounding_range->radius_at(std::atan2(s.x, s.z));
  if (!(d > limit)) return Vec3();
  return -s * ((d - limit) / d);
}

void BoundingMover::advance_run(Particle* const* run, size_t count, Usec usec) {
  gradient_run(*this, run, count, usec);
}

SimpleGravityMover::SimpleGravityMover(Effect* effect_) : GradientMover(effect_) {}

Vec3 SimpleGravityMover::field_gradient(Particle*) { return Vec3(0.0f, -1.6f, 0.0f); }

void SimpleGravityMover::advance_run(Particle* const* run, size_t count, Usec usec) {
  gradient_run(*this, run, count, usec);
}

// --- gravity ----------------------------------------------------------------------------

GravityMover::GravityMover(Effect* effect_, Vec3* center_ptr_)
    : GravityMover(effect_, center_ptr_, DEFAULT_MASS) {
  max_gravity = DEFAULT_MAX_GRAVITY;
}

GravityMover::GravityMover(Effect* effect_, Vec3* center_ptr_, float mass_)
    : GradientMover(effect_), old_center(*center_ptr_), center_ptr(center_ptr_), center(*center_ptr_), mass(mass_),
      max_gravity(mass_ / MASS_PER_MAX_GRAVITY), center_step_(base ? base->step_count : 0) {}

void GravityMover::set_gravity_center(Vec3* center_ptr_) { center_ptr = center_ptr_; }

void GravityMover::follow_center() {
  // Without a manager there is no step to go by: every call takes the centre up.
  if (base) {
    if (base->step_count == center_step_) return;
    center_step_ = base->step_count;
  }
  old_center = center;
  if (center_ptr) center = *center_ptr;
}

float GravityMover::initial_energy(Particle* p) {
  return 0.5f * p->velocity.magnitude_squared() + mass * GRAVITATIONAL_CONSTANT * (p->pos - center).magnitude();
}

namespace {

// What one step of a gravity mover shares among its particles.
struct gravity_step {
  float t;      // seconds, at most the manager's max_step_usec
  float gm;     // mass * G
  bool jumped;  // the centre moved since the step before
};

// Steps 3 to 8 of one particle: the pull, the move, the speed held to the energy budget.
// Answers the velocity the pushes act on; `budget` is what the step's end needs.
Vec3 fall(Particle* p, GravityMover& m, const gravity_step& s, float& budget) {
  const float r = (p->pos - m.center).magnitude();
  if (s.jumped) p->energy += (r - (p->pos - m.old_center).magnitude()) * s.gm;
  const Vec3 dir = m.center - p->pos;
  // A particle on the centre gets no number from GM / r^2: the comparison then keeps the cap.
  const double pull = static_cast<double>(s.gm / (r * r)) + 0.00001;
  const float accel = pull < m.max_gravity ? static_cast<float>(pull) : m.max_gravity;
  const float factor = accel / std::sqrt(std::max(LEAST_SQUARED_LENGTH, dir.magnitude_squared()));
  move_by(p->pos, p->velocity, s.t);
  p->velocity += dir * factor * s.t;

  const float speed2 = p->velocity.magnitude_squared();
  const float k = 0.5f * speed2;
  budget = p->energy - (s.gm * r + k) + k;
  if (budget >= 0.0f) {
    if (std::fabs(2.0 * budget) > LEAST_BUDGET) {
      const float q = speed2 / (2.0f * budget);
      p->velocity = p->velocity / static_cast<float>(std::sqrt(static_cast<double>(q) + 0.000001));
    } else {
      p->velocity = Vec3(0.0f, 0.0f, 1.0f);
    }
  }
  // The field of the gravity mover is the base's (none), added without the factor t.
  const Vec3 g = m.GradientMover::field_gradient(p);
  return Vec3::guarded(p->velocity.x + g.x, p->velocity.y + g.y, p->velocity.z + g.z);
}

// Steps 9 and 10: the pushes (without the factor t) turn the velocity, its speed kept.
void finish_fall(Particle* p, const Vec3& v, const Vec3& push, float budget) {
  Vec3 w = Vec3::guarded(v.x + push.x, v.y + push.y, v.z + push.z);
  const float v2 = v.magnitude_squared();
  if (v2 > LEAST_SPEED_SQUARED) {
    const double ratio2 = static_cast<double>(w.magnitude_squared()) / (static_cast<double>(v2) + GRAVITY_SOFTENING);
    w = w / static_cast<float>(std::sqrt(ratio2 + GRAVITY_SOFTENING));
  } else {
    w = Vec3(0.0f, 0.0f, 1.0f);
  }
  p->energy += 0.5f * w.magnitude_squared() - budget;
  p->velocity = w;
}

}  // namespace

void GravityMover::advance_particle(Particle* p, Usec usec) {
  Particle* const run[1] = {p};
  advance_run(run, 1, usec);
}

void GravityMover::advance_run(Particle* const* run, size_t count, Usec usec) {
  follow_center();
  const Usec cap = base ? base->max_step_usec : DEFAULT_MAX_STEP_USEC;
  const gravity_step s{static_cast<float>(std::min(usec, cap)) / 1000000.0f, mass * GRAVITATIONAL_CONSTANT,
                       center.x != old_center.x || center.y != old_center.y || center.z != old_center.z};
  const ObstructionList* obstructions = obstructions_of(effect);
  const std::vector<obstruction_reach>* reaches = obstructions ? &run_obstructions(*obstructions, base) : nullptr;
  RunPositions at;
  float budget[RUN_CHUNK];
  Vec3 v[RUN_CHUNK];
  Vec3 push[RUN_CHUNK];
  for (size_t first = 0; first < count; first += RUN_CHUNK) {
    const size_t n = std::min(RUN_CHUNK, count - first);
    Particle* const* chunk = run + first;
    for (size_t i = 0; i < n; ++i) {
      v[i] = fall(chunk[i], *this, s, budget[i]);
      push[i] = Vec3();
    }
    if (obstructions) {
      at.gather(chunk, n);
      add_obstruction_pushes(*reaches, chunk, at, push);
    }
    for (size_t i = 0; i < n; ++i) finish_fall(chunk[i], v[i], push[i], budget[i]);
  }
}

// --- orbits -----------------------------------------------------------------------------

namespace {

float mean_anomaly(float t, float period) { return t * TWO_PI / period; }

// The first terms of the series for E in M and e; sin M in float, the rest in double.
float eccentric_anomaly(float m, float e) {
  const float sin_m = std::sin(m);
  const double ed = e;
  const double md = m;
  const double e3 = ed * ed * ed;
  return static_cast<float>(md + (ed - e3 / 8.0) * sin_m + (ed * ed / 2.0) * std::sin(2.0 * md) +
                            (3.0 * e3 / 8.0) * std::sin(3.0 * md));
}

float true_anomaly(float e_anomaly, float e) {
  const float c = std::cos(e_anomaly);
  // Rounding can carry the quotient a hair past 1, where acos has no answer.
  float nu = std::acos(std::clamp((c + e) / (e * c + 1.0f), -1.0f, 1.0f));
  // The second half of each turn lies below the axis. (fmod tells odd from even at any size.)
  if (std::fmod(std::trunc(e_anomaly / PI), 2.0f) != 0.0f) nu = -nu;
  return nu;
}

float orbit_radius(float nu, const OrbitalMover::Orbit& o) {
  const float e = o.eccentricity;
  return o.semimajor_axis * (1.0f - e * e) / (e * std::cos(nu) + 1.0f);
}

}  // namespace

void orbit_offset(float t, const OrbitalMover::Orbit& orbit, float& x, float& y) {
  const float m = mean_anomaly(t, orbit.period);
  float nu = m;
  float r = orbit.semimajor_axis;
  if (orbit.eccentricity != 0.0f) {
    nu = true_anomaly(eccentric_anomaly(m, orbit.eccentricity), orbit.eccentricity);
    r = orbit_radius(nu, orbit);
  }
  x = r * std::cos(nu);
  y = r * std::sin(nu);
}

OrbitalMover::OrbitalMover(Effect* effect_, const Vec3& center_) : ParticleMover(effect_), center(center_) {}

OrbitalMover::~OrbitalMover() = default;

void OrbitalMover::set_orbit(Particle* p, const Orbit& orbit) { orbits[p] = orbit; }

void OrbitalMover::on_particle_destroyed(Particle* p) { orbits.erase(p); }

void OrbitalMover::place(Particle* p, Usec now) const {
  const auto it = orbits.find(p);
  if (it == orbits.end()) return;
  const Orbit& o = it->second;
  // Signed: a clock set back gives a negative age, not one of 2^64 microseconds.
  const auto age = static_cast<float>(static_cast<int64_t>(now - p->born));
  const auto t = static_cast<float>(static_cast<double>(o.phase) + static_cast<double>(age) / ORBIT_TIME_UNIT);
  float x = 0.0f;
  float y = 0.0f;
  orbit_offset(t, o, x, y);
  const auto px = static_cast<float>(static_cast<double>(center.x) + static_cast<double>(x) / ORBIT_UNITS_PER_UNIT);
  const auto pz = static_cast<float>(static_cast<double>(center.z) + static_cast<double>(y) / ORBIT_UNITS_PER_UNIT);
  // An orbit whose numbers give no point leaves the particle where it is.
  if (!std::isfinite(px) || !std::isfinite(pz)) return;
  p->pos.x = px;
  p->pos.z = pz;
}

void OrbitalMover::advance_particle(Particle* p, Usec) { place(p, get_time()); }

void OrbitalMover::advance_run(Particle* const* run, size_t count, Usec) {
  // One reading of the clock serves the run: its particles are placed at one moment.
  const Usec now = get_time();
  for (size_t i = 0; i < count; ++i) place(run[i], now);
}

// --- vector shaping ---------------------------------------------------------------------

Vec3 vec_interpolate(const Vec3& a, const Vec3& b, float s) {
  const Vec3 d = b - a;
  Vec3 r = d * s;
  r += a * (1.0f - s);
  return r;
}

Vec3 vec_interpolate_keep_length(const Vec3& a, const Vec3& b, float s) {
  const Vec3 r = vec_interpolate(a, b, s);
  return r / std::sqrt(r.magnitude_squared() / a.magnitude_squared());
}

namespace {

template <typename Interpolate>
Vec3 bend_toward(const Vec3& center, const Vec3& point, float radius, Interpolate interpolate) {
  const float d = (point - center).magnitude();
  if (d > radius) return point;
  return interpolate(center, point, d / radius);
}

}  // namespace

Vec3 vec_bend_toward(const Vec3& center, const Vec3& point, float radius) {
  return bend_toward(center, point, radius, vec_interpolate);
}

Vec3 vec_bend_toward_keep_length(const Vec3& center, const Vec3& point, float radius) {
  return bend_toward(center, point, radius, vec_interpolate_keep_length);
}

}  // namespace ec
