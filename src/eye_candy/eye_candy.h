// The effect engine: its vector and time types, the bases of every effect kind and particle,
// the abstract movers, bounding ranges and obstructions the core calls, and the one manager
// that owns all effects and particles, culls them around the camera centre, picks the level
// of detail, thins particles out under load and draws them as billboards from the effect
// atlas (eye_candy.cpp: the core; particle_drawing.cpp: quads, textures and lights;
// shapes.cpp: the open-cylinder meshes). The movers, spawners, bounding ranges and
// obstructions that effects build on these bases have headers of their own (movers.h,
// spawners.h, bounding_ranges.h, obstructions.h).
//
// The step walks the particles effect by effect: each effect's particles lie together in the
// manager's particle_list (its bookkeeping says where), its active and recall flags are read
// once for all of them, and runs of one particle class built on ParticleKind are moved and
// stepped together: under the straight mover each particle is moved and stepped in one pass,
// any other mover is given the particles it shares in one call before their steps.
//
// Engine space has y up: engine (x, y, z) = world (x, z, -y). One world tile is 0.5 units.
// Invariants: a particle's `pos` is valid and its size, alpha and burn are finite; a
// particle's `flare_frequency` is never 0. Broken ones stop the program by assertion.
// Main thread only; the engine holds no lock.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "eye_candy/atlas_layout.h"
#include "eye_candy/lanes.h"

class GlBuffer;

namespace ec {

using Usec = uint64_t;

// Wall-clock microseconds since the epoch, from the engine's clock.
Usec get_time();
// Replaces the engine's clock (tests move their own); null restores the wall clock.
void set_time_source(Usec (*source)());

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  // v - v is 0 for a finite component and no number otherwise: one test for all three, as
  // the particles' hot paths ask it for every particle.
  bool is_valid() const { return ((x - x) + (y - y) + (z - z)) == 0.0f; }
  float magnitude_squared() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(magnitude_squared()); }

  // The guarded forms: a result with any non-finite component becomes (0, 0, 0).
  Vec3& operator+=(const Vec3& rhs) { return *this = guarded(x + rhs.x, y + rhs.y, z + rhs.z); }
  Vec3& operator-=(const Vec3& rhs) { return *this = guarded(x - rhs.x, y - rhs.y, z - rhs.z); }
  Vec3 operator-(const Vec3& rhs) const { return guarded(x - rhs.x, y - rhs.y, z - rhs.z); }
  Vec3 operator*(float s) const { return guarded(x * s, y * s, z * s); }
  Vec3 operator/(float s) const { return guarded(x / s, y / s, z / s); }
  // Plain sum; callers that need the guard use +=.
  Vec3 operator+(const Vec3& rhs) const { return Vec3(x + rhs.x, y + rhs.y, z + rhs.z); }
  Vec3 operator-() const { return Vec3(-x, -y, -z); }

  static Vec3 guarded(float x_, float y_, float z_) {
    Vec3 v(x_, y_, z_);
    return v.is_valid() ? v : Vec3();
  }
};

static_assert(sizeof(Vec3) == 12, "vertex data packs Vec3 as three floats");

class Effect;
class Particle;
class EffectManager;

// Values of Effect::kind(); the manager itself tests only EC_MISSILE.
enum EffectKind : int {
  EC_LAMP = 0,
  EC_CAMPFIRE = 1,
  EC_FOUNTAIN = 2,
  EC_TELEPORTER = 3,
  EC_FIREFLY = 4,
  EC_SWORD = 5,
  EC_SUMMON = 6,
  EC_SELFMAGIC = 7,
  EC_TARGETMAGIC = 8,
  EC_ONGOING = 9,
  EC_IMPACT = 10,
  EC_SMOKE = 11,
  EC_BAG = 12,
  EC_CLOUD = 13,
  EC_HARVESTING = 14,
  EC_WIND = 15,
  EC_BREATH = 16,
  EC_CANDLE = 17,
  EC_MINE = 18,
  EC_GLOW = 19,
  EC_MISSILE = 20,
  EC_STAFF = 21,
};

// A texture kind names a group of atlas cells (EffectManager::get_texture); kinds 0 to 12
// have cells of their own, any other number gives the whole atlas.
using TextureKind = int;

// Moves particles between ticks. The base moves in a straight line by the velocity; the
// movers of the effect kinds derive from it (movers.h). An effect owns its movers.
class ParticleMover {
 public:
  explicit ParticleMover(Effect* effect);
  virtual ~ParticleMover();
  // Straight on by the velocity: pos += velocity * seconds (guarded). Defined below, in the
  // header, so that the manager's step can inline it for particles of the base mover.
  virtual void advance_particle(Particle* p, Usec usec);
  virtual float initial_energy(Particle* p);
  virtual void on_particle_created(Particle* p);
  virtual void on_particle_destroyed(Particle* p);
  // Moves run[0 .. count), every one of them this mover's and of one effect, to where
  // advance_particle for each in turn would (a particle's move never reads another's). The
  // step hands a mover its particles this way, so that a mover can keep its per-particle
  // work free of virtual calls and share what a run has in common; the base calls
  // advance_particle for each.
  virtual void advance_run(Particle* const* run, size_t count, Usec usec);

  Effect* effect;
  EffectManager* base;
};

// An area around an effect's position: a radius for every horizontal angle (radians).
class BoundingRange {
 public:
  virtual ~BoundingRange();
  virtual float radius_at(float angle) const = 0;
};

// The corners of an axis-aligned box that holds a run's positions; a run is passed over by
// an obstruction whose reach this box misses.
struct PositionBox {
  Vec3 lo;
  Vec3 hi;
  void include(const Vec3& v) {
    lo = Vec3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
    hi = Vec3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
  }
  // The two boxes lie apart along some axis. (A bound that is no number keeps them together.)
  bool apart(const PositionBox& other) const {
    return other.hi.x < lo.x || other.lo.x > hi.x || other.hi.y < lo.y || other.lo.y > hi.y || other.hi.z < lo.z ||
           other.lo.z > hi.z;
  }
};

// The positions of a run of particles, one array per axis, and the box that holds them, as
// the obstructions see them while they push the run: a kind tests the whole run in loops
// the compiler turns into vector instructions, and passes over a run whose box misses its
// reach. A particle moved back is written back here.
struct RunPositions {
  static constexpr size_t CAPACITY = 64;  // a step block
  size_t count = 0;
  float x[CAPACITY];
  float y[CAPACITY];
  float z[CAPACITY];
  PositionBox box;
  // Reads the positions of run[0 .. count), count at most CAPACITY; the arrays are filled to
  // whole lanes (lanes.h) with the first position.
  void gather(Particle* const* run, size_t count);
  // Particle i is now at pos.
  void moved(size_t i, const Vec3& pos) {
    x[i] = pos.x;
    y[i] = pos.y;
    z[i] = pos.z;
    box.include(pos);
  }
};

// Keeps particles out of a solid thing (the kinds: obstructions.h): returns the push on a
// particle and may move a particle that is inside back out.
class Obstruction {
 public:
  Obstruction(float max_distance, float force);
  virtual ~Obstruction();
  virtual Vec3 force_on(Particle* p) = 0;
  // force_on for each particle of a run (one effect's; `at` holds their positions), the answer
  // added to push[i] by guarded addition; a particle moved back out is written back to `at`.
  // The base asks force_on for each.
  virtual void add_pushes(Particle* const* run, RunPositions& at, Vec3* push);
  // A box, a little wide, outside which the obstruction neither pushes nor moves a particle
  // now (until its followed point moves): the movers take it once for a run and pass over
  // the run's chunks whose positions' box lies apart from it, before add_pushes is asked.
  // False when the kind gives none: every chunk is then asked about. The base gives none.
  virtual bool reach_box(PositionBox& box) const;

  float max_distance;
  float max_distance_squared;
  float force;
};

using ObstructionList = std::vector<Obstruction*>;
// The list effects point at when nothing obstructs them.
extern ObstructionList null_obstructions;

// One earlier draw of a particle, kept for its motion-blur trail.
struct MotionBlurPoint {
  float size;
  int texture;  // atlas cell
  float r, g, b, a;
  Vec3 pos;
};

// The base of every effect kind. The creator owns the bool `dead` points at (set by the
// destructor), the position `pos` points at and the obstruction list; the manager owns the
// effect once pushed, and the effect's particles.
class Effect {
 public:
  Effect();
  virtual ~Effect();
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  virtual int kind() const = 0;
  // Advances the effect; false (only once it has no particles left) asks the manager to
  // delete it.
  virtual bool step(Usec usec) = 0;
  // Before the effect's quads are drawn; the base applies the obstructions' position
  // corrections to every particle and discards the pushes.
  virtual void pre_draw(Usec usec);
  // Follows the manager's level of detail, rounded, never above desired_LOD.
  virtual void set_detail_level(float level);
  // After this time the manager recalls the effect; the base never expires.
  virtual Usec expiry_time();

  void remove_particle(Particle* p);

  // Rebuilds the effect's quads in its vertex buffer (GL); called by the manager's idle.
  void fill_vertex_buffer(Usec usec);
  // Appends one quad to the mapped buffer; a quad beyond the reserved capacity is dropped.
  void add_quad(int cell, const Vec3& p, float size, float r, float g, float b, float a, float burn);
  // Draws the quads of the last fill (GL).
  void draw_vertex_buffer();

  EffectManager* base = nullptr;
  int motion_blur_points = 0;           // trail entries per particle
  float motion_blur_fade_rate = 0.001f;  // alpha left of a trail entry after one second
  Usec born;
  bool* dead = nullptr;
  Vec3* pos = nullptr;
  ObstructionList* obstructions;
  std::map<Particle*, bool> particles;  // live particles, owned by the manager
  BoundingRange* bounds = nullptr;
  bool active = true;   // near the camera centre and in the player's cluster
  bool recall = false;  // winding down; stays set
  uint16_t desired_LOD = 10;
  uint16_t LOD = 10;
  // Made at the first fill that has quads, so that effects exist and step without GL.
  std::unique_ptr<GlBuffer> vertex_buffer;
  uint32_t quad_capacity = 0;  // quads the mapped buffer holds
  uint32_t quad_count = 0;     // quads written by the last fill
  float* vertex_data = nullptr;  // the mapping during a fill

  // The manager's bookkeeping of the effect's particles: after each step they lie together in
  // its particle_list, at [list_first, list_first + list_count), in the order they were
  // pushed; particles pushed since then wait in newcomers, also in order. Only the manager
  // changes these.
  bool managed = false;  // pushed to a manager, which steps its particles as a group
  size_t list_first = 0;
  size_t list_count = 0;
  std::vector<Particle*> newcomers;
};

// The base of every particle. The derived constructor sets colour, alpha, the flare fields
// and state, then hands the particle to the manager's push_back_particle.
class Particle {
 public:
  Particle(Effect* effect, ParticleMover* mover, const Vec3& pos, const Vec3& velocity, float size);
  virtual ~Particle();
  Particle(const Particle&) = delete;
  Particle& operator=(const Particle&) = delete;

  // Advances colour, alpha, size and life after the mover moved the particle; false asks
  // the manager to remove it.
  virtual bool step(Usec usec) = 0;
  virtual int pick_texture() = 0;
  virtual float base_light() = 0;
  virtual float light_strength();
  virtual bool removable();
  virtual float burn_amount();
  virtual float flare() const;

  // Writes the particle's quad and its trail into the effect's mapped buffer.
  void draw(Usec usec);

  // Moves (by its mover) and steps a run of particles that begins with this one, as the
  // manager's step hands them over (one effect's particles in list order): keep[i] gets
  // step's answer for run[i]. Returns how many it stepped, at least 1. The base does this one
  // particle through the virtual calls; a class derived through ParticleKind does every
  // leading particle of its own class in one loop, each stretch that shares a mover moved
  // first in one go.
  virtual size_t step_run(Particle* const* run, size_t count, Usec usec, bool* keep);

  // Particles of every kind come from slabs of cache-line-aligned slots: the manager's step
  // walks all of them every tick, and packed slots keep that walk from waiting on memory.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
  int motion_blur_count() const { return motion_blur_count_; }

  // What the step touches for every particle comes first, so that it shares a cache line.
  // The straight mover reads velocity, pos and color side by side (move_straight).
  ParticleMover* mover = nullptr;
  Effect* effect;
  Vec3 velocity;  // engine units per second
  Vec3 pos;
  float color[3] = {0.0f, 0.0f, 0.0f};
  float alpha = 0.0f;
  float size = 0.0f;
  Usec born;
  float energy = 0.0f;
  float flare_max = 1.0f;
  float flare_exp = 1.0f;
  float flare_frequency = 1.0f;
  uint16_t state = 0;
  // The flare's phase, fixed at birth: neighbours flare at different moments.
  int16_t flare_phase = 0;
  EffectManager* base;
  std::unique_ptr<MotionBlurPoint[]> motion_blur;
  int cur_motion_blur_point = 0;

 private:
  int motion_blur_count_ = 0;  // entries in motion_blur, fixed at construction
};

// A time step in seconds, as the movers use it: microseconds / 1000000 in double, rounded to
// float. (The double product with the reciprocal rounds to the same float as the quotient
// but for ties far below float precision, and spares a division for every particle.)
inline float usec_to_seconds(Usec usec) { return static_cast<float>(static_cast<double>(usec) * 1e-6); }

// pos += (velocity * seconds), both guarded, as every mover ends its move. A finite sum needs
// a finite step, so the common case takes one test; otherwise a step that is no number
// leaves pos as it was (pos += 0) and a sum that overflows puts the particle at the origin.
inline void move_by(Vec3& pos, const Vec3& velocity, float seconds) {
  const Vec3 step(velocity.x * seconds, velocity.y * seconds, velocity.z * seconds);
  const Vec3 sum(pos.x + step.x, pos.y + step.y, pos.z + step.z);
  if (sum.is_valid())
    pos = sum;
  else if (!step.is_valid())
    pos += Vec3();
  else
    pos = Vec3();
}

inline void ParticleMover::advance_particle(Particle* p, Usec usec) {
  move_by(p->pos, p->velocity, usec_to_seconds(usec));
}

// move_by for run[0 .. count) by the same step. A particle's velocity and position are read
// as two fours of floats, velocity x, y, z (and position x) and position x, y, z (and colour
// red), and moved in one register: (velocity x, y, z) times the step, with -0 in the fourth
// lane, added to the position's four, which leaves the red as it was, to the bit, and makes
// the position move_by's sum. The sums of four particles are tested together; a four with any
// sum that is no number goes through move_by one by one.
inline void move_straight(Particle* const* run, size_t count, float seconds) {
  using lanes::floats, lanes::mask;
  size_t i = 0;
  // The fours are read and written across velocity, pos and color, which lie side by side.
  const bool side_by_side =
      count >= lanes::WIDTH &&
      reinterpret_cast<const char*>(&run[0]->pos) - reinterpret_cast<const char*>(&run[0]->velocity) == sizeof(Vec3) &&
      reinterpret_cast<const char*>(&run[0]->color) - reinterpret_cast<const char*>(&run[0]->pos) == sizeof(Vec3);
  if (side_by_side) {
    const floats times = lanes::splat(seconds);
    const mask xyz = {-1, -1, -1, 0};
    const mask minus_zero = {0, 0, 0, INT32_MIN};
    for (; i + lanes::WIDTH <= count; i += lanes::WIDTH) {
      floats sum[lanes::WIDTH];
      mask finite = {-1, -1, -1, -1};
      for (size_t k = 0; k < lanes::WIDTH; ++k) {
        Particle* const p = run[i + k];
        const floats step = lanes::as_floats((lanes::as_mask(lanes::load(&p->velocity.x) * times) & xyz) | minus_zero);
        sum[k] = lanes::load(&p->pos.x) + step;
        finite &= (sum[k] - sum[k]) == 0.0f;
      }
      if ((lanes::bits(finite) & 7u) != 7u) {
        for (size_t k = 0; k < lanes::WIDTH; ++k) move_by(run[i + k]->pos, run[i + k]->velocity, seconds);
        continue;
      }
      for (size_t k = 0; k < lanes::WIDTH; ++k) lanes::store(&run[i + k]->pos.x, sum[k]);
    }
  }
  for (; i < count; ++i) move_by(run[i]->pos, run[i]->velocity, seconds);
}

// Moves a run of particles that share one mover: the straight mover's move inlined, any
// other mover given the whole run in one call.
inline void move_run(ParticleMover* mover, Particle* const* run, size_t count, Usec usec) {
  if (!mover) return;
  if (typeid(*mover) == typeid(ParticleMover)) {
    move_straight(run, count, usec_to_seconds(usec));
  } else {
    mover->advance_run(run, count, usec);
  }
}

// The first word of a polymorphic object: the pointer to its class's table of virtual
// functions, the same for every object of one most derived class.
inline const void* class_word(const Particle* p) {
  const void* word;
  std::memcpy(&word, static_cast<const void*>(p), sizeof word);
  return word;
}

// The base of a particle class that is stepped in batches: `class Spark final : public
// ec::ParticleKind<Spark>`. The manager's step then moves a run of Sparks (each stretch that
// shares a mover in one call) and steps them in one loop, calling Spark::step without a
// virtual call for each. The class must be final, since the loop calls its own step and no
// other.
template <typename Kind>
class ParticleKind : public Particle {
 public:
  using Particle::Particle;
  size_t step_run(Particle* const* run, size_t count, Usec usec, bool* keep) override {
    static_assert(std::is_final_v<Kind>, "a particle class stepped in batches must be final");
    size_t i = 0;
    // The run goes on while the particles' class is this one's (this particle is a Kind: the
    // class is final). The class is told by the particle's first word, the pointer to its
    // class's table of virtual functions, which every particle of one class shares: one load
    // from the particle's first cache line, where typeid would load once more from the table.
    // (A second copy of the table in another library would only end the run early: the next
    // particle starts its own.)
    const void* const kind = class_word(this);
    const auto same_kind = [run, kind](size_t k) { return class_word(run[k]) == kind; };
    do {
      ParticleMover* const mover = run[i]->mover;
      size_t end = i + 1;
      while (end < count && same_kind(end) && run[end]->mover == mover) ++end;
      move_run(mover, run + i, end - i, usec);
      for (; i < end; ++i) keep[i] = static_cast<Kind*>(run[i])->Kind::step(usec);
    } while (i < count && same_kind(i));
    return i;
  }
};

// The one manager: owns every effect and particle, runs the engine's step and draw.
class EffectManager {
 public:
  EffectManager();
  ~EffectManager();
  EffectManager(const EffectManager&) = delete;
  EffectManager& operator=(const EffectManager&) = delete;

  void set_thresholds(int max_particles, float min_framerate, float max_framerate);
  // The manager owns the effect from now on. A particle's step may push one: it steps from
  // the next engine step on, and its particles pushed meanwhile are stepped at the pass's end.
  void push_back_effect(Effect* effect);
  // False, with the particle deleted, when max_particles are alive. The particle joins the
  // end of particle_list (pushed from a particle's step: when that step's pass ends); the
  // next step puts it after its effect's other particles.
  bool push_back_particle(Particle* particle);
  // Whether push_back_particle would take a particle now: an effect at the cap asks before it
  // makes one, instead of making one that is deleted at once.
  bool has_room() const { return alive_particles() < static_cast<size_t>(std::max(0, max_particles)); }
  // The particles alive now, those taken out during the running step not counted.
  size_t particle_count() const { return alive_particles(); }
  // While the step moves particles: a number that no other particle pass of any manager has
  // had; 0 otherwise. What holds still during a pass (the points that obstructions follow)
  // may be worked out once for it.
  uint64_t particle_pass() const { return in_particle_pass_ ? pass_serial_ : 0; }

  // One engine step: advance() and then fill_vertex_buffers().
  void idle();
  // The step without GL: expiry and culling, effect steps, level of detail, thinning and
  // the particles' moves.
  void advance();
  // Every active effect rebuilds its quads; no GL array or element buffer is left bound.
  void fill_vertex_buffers();
  // The level of detail (1 to 10) that the particle count and the frame rate allow.
  float compute_detail_level() const;

  // Drawing (particle_drawing.cpp).
  void load_textures();
  int get_texture(TextureKind kind) const;
  void add_light(int gl_light);
  void start_draw();
  void draw();
  void end_draw();

  // Deletes every particle, then every effect, and switches off and forgets the lent GL
  // lights. Called while the GL context is alive; afterwards the destructor touches no GL.
  void clear();

  uint32_t texture;
  uint32_t burn_texture;
  int max_particles = 10000;
  Usec max_step_usec = 100000;
  // Engine steps begun (advance); movers that follow a moving point read it once a step.
  uint64_t step_count = 0;
  Vec3 center;
  Usec time_diff = 0;
  float framerate = 100.0f;
  float light_estimate = 0.0f;
  bool use_lights = true;
  std::vector<std::pair<Particle*, float>> light_particles;
  int LOD_thresholds[9];
  float framerate_thresholds[10];
  bool draw_shapes = true;
  uint16_t last_forced_LOD = 10;
  float billboard_scalar = 0.2f;
  // The billboard corners of the current modelview; set by every draw, and by the first fill
  // when no draw came before it (zero corners would make every quad of that fill a point).
  Vec3 corner_offset[2];
  bool corners_known = false;
  std::vector<Effect*> effects;
  // Every live particle. After a step: each effect's particles together, effects in list
  // order and each effect's particles in the order they were pushed, then particles of
  // effects the manager does not hold; particles pushed since follow in push order.
  std::vector<Particle*> particle_list;
  std::vector<int> lights;

 private:
  // Takes one particle out of every list but particle_list and deletes it; the step that
  // rebuilds particle_list leaves it out.
  void destroy_particle(Particle* p);
  size_t alive_particles() const { return particle_list.size() + late_arrivals_.size() - removed_in_pass_; }
  void switch_off_lights();
  // corner_offset from GL's current modelview.
  void face_modelview();

  // The particle pass of the step (thinning, moves, steps, removals), over the particles in
  // the order of particle_list after it, which it rebuilds.
  void step_particles();
  // One effect's particles from `run`: thinned, moved and stepped in runs, the survivors
  // appended to next_list_.
  void step_group(Effect* e, Particle* const* run, size_t count);
  // The same one particle at a time, its effect read from the particle.
  void step_one(Particle* p);
  // The thinning's accumulator says whether the particle at the pass's next index is passed
  // over, and moves on.
  bool passed_over();
  size_t next_pass_index() const;

  // Particles taken out during the running step whose slots in particle_list the step has
  // not yet dropped; they no longer count towards max_particles.
  size_t removed_in_pass_ = 0;
  // Particles of effects the manager does not hold, stepped one by one after the groups.
  std::vector<Particle*> strays_;
  // Within the particle pass: particles pushed during it, stepped after everything else.
  bool in_particle_pass_ = false;
  uint64_t pass_serial_ = 0;  // of the running or last particle pass
  std::vector<Particle*> late_arrivals_;
  // The thinning of the running pass.
  double thin_accumulator_ = 0.0;
  double thin_skip_ = 0.0;
  double thin_per_skip_ = 0.0;  // 1 / thin_skip_
  bool thinning_ = false;
  size_t pass_index_ = 0;       // particles of the pass so far
  size_t pass_run_start_ = 0;   // first particle since the last one passed over
  size_t next_pass_ = 0;        // index of the next particle passed over
  std::vector<Particle*> next_list_;  // particle_list being rebuilt; kept for its capacity
  size_t next_count_ = 0;             // the particles of next_list_ written in this pass
  // The next particle of the list being rebuilt.
  void keep_next(Particle* p) {
    if (next_count_ < next_list_.size())
      next_list_[next_count_] = p;
    else
      next_list_.push_back(p);
    ++next_count_;
  }
  std::vector<Particle*> group_;      // one effect's newcomers while they are stepped
};

// hsv_to_rgb: the standard six-sector conversion; saturation 0 gives grey.
void hsv_to_rgb(float hue, float saturation, float value, float& red, float& green, float& blue);
// A direction of the given length from two uniform angles.
Vec3 random_direction(float length);
// The map cluster under the effect's position; 0 without a position.
int effect_cluster(const Effect* effect);
// rand() scaled by 2^-31: uniform in [0, 1).
float random_unit();

// The atlas rectangle of a cell: u_lo, v_lo, u_hi, v_hi; any cell outside 0..31 is the whole
// atlas.
void atlas_cell_coords(int cell, float out[4]);

// The texture environments of the draw (GL, inside the manager's draw): particles from the
// atlas with the burn texture; shapes untextured with their alpha scaled by the factor, and
// their burn coordinate fixed at 0.75.
void set_particle_texture_environment();
void set_shape_texture_environment(float alpha_factor);
void set_shape_burn();

// Open cylinder geometry (shapes.cpp): rings of (resolution - 1) / 2 + 1 vertices around the
// end point E and the start point S; positions and normals are appended, and triangle
// indices offset by index_base.
int cylinder_ring_size(int resolution);
void build_open_cylinder(const Vec3& end, const Vec3& start, float radius, int resolution,
                         std::vector<Vec3>& positions, std::vector<Vec3>& normals,
                         std::vector<uint16_t>& indices, uint32_t index_base);

// One solid mesh at a position: vertex buffer (all positions, then all normals) and index
// buffer (three unsigned 16-bit indices a triangle). The mesh is built at construction and
// handed to GL at its first draw, so that effects with shapes exist without GL.
class Shape {
 public:
  explicit Shape(EffectManager* base);
  virtual ~Shape();
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;
  // Draws at pos with colour and alpha while the manager's draw_shapes is set; called from
  // an effect's pre_draw inside the manager's draw.
  virtual void draw();

  Vec3 pos;
  float color[3] = {0.0f, 0.0f, 0.0f};
  float alpha = 0.0f;
  EffectManager* base;
  int vertex_count = 0;
  int facet_count = 0;
  std::unique_ptr<GlBuffer> vertex_buffer;
  std::unique_ptr<GlBuffer> index_buffer;

 protected:
  std::vector<uint8_t> vertex_bytes_;  // waiting for the first draw
  std::vector<uint16_t> index_data_;
};

// An open cylinder from start to end, drawn around its midpoint.
class CaplessCylinder : public Shape {
 public:
  CaplessCylinder(EffectManager* base, const Vec3& start, const Vec3& end, const Vec3& color, int resolution,
                  float alpha, float radius);

  float radius;
  Vec3 start;  // relative to pos
  Vec3 end;
  Vec3 orig_start;  // as passed to the constructor
  Vec3 orig_end;
};

// Many open cylinders with per-vertex colours in one buffer (28-byte vertices: position,
// normal, colour bytes), in engine space. Built and uploaded like Shape.
class CylinderMesh {
 public:
  struct Item {
    Vec3 start;
    Vec3 end;
    float r, g, b, a;
    float radius;
    int resolution;
  };
  CylinderMesh(EffectManager* base, const std::vector<Item>& items);
  ~CylinderMesh();
  CylinderMesh(const CylinderMesh&) = delete;
  CylinderMesh& operator=(const CylinderMesh&) = delete;
  // Draws with every vertex alpha scaled by alpha_factor while draw_shapes is set.
  void draw(float alpha_factor);

  EffectManager* base;
  uint32_t vertex_count = 0;
  uint32_t facet_count = 0;
  std::unique_ptr<GlBuffer> vertex_buffer;
  std::unique_ptr<GlBuffer> index_buffer;

 private:
  std::vector<uint8_t> vertex_bytes_;
  std::vector<uint16_t> index_data_;
};

// Most vertices one mesh may hold: its indices are unsigned 16-bit.
constexpr uint32_t MAX_MESH_VERTICES = 65536;

// A column of light standing on center: 4 x level nested open cylinders of the colour, with
// f = (j + 1) / (4 level) for cylinder j the cylinder is height / f tall and f x radius wide
// (the outermost `height` tall, the innermost 4 level times that), its alpha
// ((1 - f) 0.05 + 0.1) / (level + 2) and its resolution (f + 0.2) 25. Level 0 gives none.
std::vector<CylinderMesh::Item> light_column_items(const Vec3& center, uint16_t level, float height, float radius,
                                                   const float rgb[3]);

// The engine's log stream: text is echoed to standard output and collected line by line
// until the effect interface takes the finished lines.
class LoggerBuf : public std::streambuf {
 public:
  // The finished lines, each ending in a newline; the buffer forgets them.
  std::vector<std::string> take_lines();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void put(char c);
  std::string unfinished_;
  std::vector<std::string> finished_;
};

class Logger : public std::ostream {
 public:
  Logger();
  LoggerBuf buf;
};

extern Logger logger;

}  // namespace ec

// The one manager of the client (eye_candy_wrapper.cpp), for the effect kinds and the
// effect interface.
extern ec::EffectManager ec_manager;
