// The effect engine's core: time, the effect and particle bases, the straight-line mover, the
// manager's step (expiry, culling around the camera centre, effect steps, level of detail
// and thinning), the shared helpers and the engine's log stream. Main thread only.
#include "eye_candy/eye_candy.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#include "engine/logging.h"
#include "eye_candy/lanes.h"
#include "gfx/framebuffers.h"
#include "world/clusters.h"

// Under AddressSanitizer a free slot stays poisoned, so that a particle used after its
// deletion is still reported.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POISON_SLOT(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON_SLOT(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON_SLOT(p, n) ((void)(p), (void)(n))
#define UNPOISON_SLOT(p, n) ((void)(p), (void)(n))
#endif

namespace ec {

namespace {

// An effect without bounds runs within 24 units (48 tiles) of the camera centre; the test
// compares squared horizontal distances.
constexpr float CULL_DISTANCE = 24.0f;
constexpr float CULL_DISTANCE_SQUARED = CULL_DISTANCE * CULL_DISTANCE;
constexpr Usec NEVER = Usec{1} << 63;
constexpr int LOD_PERCENTS[9] = {97, 94, 91, 88, 85, 82, 79, 76, 73};
// Particles moved and stepped together in the step's runs.
constexpr size_t STEP_BLOCK = 64;
// Particles of the next block asked for ahead of their step.
constexpr size_t PREFETCH_AHEAD = 16;

Usec wall_clock() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<Usec>(tv.tv_sec) * 1000000u + static_cast<Usec>(tv.tv_usec);
}

Usec (*time_source)() = wall_clock;

// Halves away from zero, limited to what an unsigned 16-bit level can hold.
uint16_t round_level(float level) {
  if (!(level > 0.0f)) return 0;
  if (level >= 65535.0f) return 65535;
  return static_cast<uint16_t>(std::lround(level));
}

// Whether none of flags[0 .. n) is false, eight at a time: a call to memchr for every block
// of the step costs more than the test.
bool all_true(const bool* flags, size_t n) {
  constexpr uint64_t ALL_TRUE = 0x0101010101010101u;
  uint64_t all = ALL_TRUE;
  size_t i = 0;
  for (; i + sizeof all <= n; i += sizeof all) {
    uint64_t eight;
    std::memcpy(&eight, flags + i, sizeof eight);
    all &= eight;
  }
  for (; i < n; ++i) all &= flags[i] ? ALL_TRUE : 0u;
  return all == ALL_TRUE;
}

// Copies from[0 .. count) to to[0 .. count), two pointers a move. The step copies its blocks
// of particle pointers a stretch at a time: written as std::copy or memcpy, each stretch is a
// call or a string move, whose start costs more than the stretch.
void copy_pointers(Particle** to, Particle* const* from, size_t count) {
  static_assert(sizeof(lanes::mask) == 2 * sizeof(Particle*), "a move carries two pointers");
  size_t j = 0;
  for (; j + 2 <= count; j += 2) {
    lanes::mask two;
    std::memcpy(&two, from + j, sizeof two);
#if defined(__SSE2__)
    // The compiler would turn the loop back into a call to memcpy: the value, opaque to it
    // here, keeps the moves.
    asm("" : "+x"(two));
#endif
    std::memcpy(to + j, &two, sizeof two);
  }
  if (j < count) to[j] = from[j];
}

}  // namespace

ObstructionList null_obstructions;
Logger logger;

Usec get_time() { return time_source(); }

void set_time_source(Usec (*source)()) { time_source = source ? source : wall_clock; }

float random_unit() {
  // The largest values of rand() round up to 2^31 as floats; keep the result below 1.
  return std::min(static_cast<float>(rand()) * (1.0f / 2147483648.0f), 0x1.fffffep-1f);
}

// --- movers, ranges, obstructions: the bases --------------------------------------------

ParticleMover::ParticleMover(Effect* effect_) : effect(effect_), base(effect_ ? effect_->base : nullptr) {}
ParticleMover::~ParticleMover() = default;

float ParticleMover::initial_energy(Particle*) { return 0.0f; }
void ParticleMover::on_particle_created(Particle*) {}
void ParticleMover::on_particle_destroyed(Particle*) {}

void ParticleMover::advance_run(Particle* const* run, size_t count, Usec usec) {
  for (size_t i = 0; i < count; ++i) advance_particle(run[i], usec);
}

BoundingRange::~BoundingRange() = default;

Obstruction::Obstruction(float max_distance_, float force_)
    : max_distance(max_distance_), max_distance_squared(max_distance_ * max_distance_), force(force_) {}
Obstruction::~Obstruction() = default;

void Obstruction::add_pushes(Particle* const* run, RunPositions& at, Vec3* push) {
  for (size_t i = 0; i < at.count; ++i) {
    push[i] += force_on(run[i]);
    at.moved(i, run[i]->pos);
  }
}

bool Obstruction::reach_box(PositionBox&) const { return false; }

void RunPositions::gather(Particle* const* run, size_t n) {
  count = n;
  for (size_t i = 0; i < n; ++i) {
    x[i] = run[i]->pos.x;
    y[i] = run[i]->pos.y;
    z[i] = run[i]->pos.z;
  }
  if (n == 0) return;
  // The obstructions test whole lanes: the padding repeats the first position.
  for (size_t i = n; i < lanes::padded(n); ++i) {
    x[i] = x[0];
    y[i] = y[0];
    z[i] = z[0];
  }
  // Separate loops over the arrays, so that the minima and maxima run as vector instructions.
  Vec3 lo(x[0], y[0], z[0]), hi = lo;
  for (size_t i = 1; i < n; ++i) {
    lo.x = std::min(lo.x, x[i]);
    hi.x = std::max(hi.x, x[i]);
  }
  for (size_t i = 1; i < n; ++i) {
    lo.y = std::min(lo.y, y[i]);
    hi.y = std::max(hi.y, y[i]);
  }
  for (size_t i = 1; i < n; ++i) {
    lo.z = std::min(lo.z, z[i]);
    hi.z = std::max(hi.z, z[i]);
  }
  box = PositionBox{lo, hi};
}

// --- effects ----------------------------------------------------------------------------

Effect::Effect() : born(get_time()), obstructions(&null_obstructions) {}

Effect::~Effect() {
  if (dead) *dead = true;
  vertex_buffer.reset();
  particles.clear();
}

void Effect::pre_draw(Usec) {
  if (!obstructions || obstructions->empty()) return;
  for (auto& entry : particles)
    for (Obstruction* o : *obstructions) (void)o->force_on(entry.first);
}

void Effect::set_detail_level(float level) {
  if (!std::isfinite(level) || std::fabs(level - static_cast<float>(LOD)) < 1.0f) return;
  LOD = std::min(round_level(level), desired_LOD);
}

Usec Effect::expiry_time() { return NEVER; }

void Effect::remove_particle(Particle* p) { particles.erase(p); }

// --- particles --------------------------------------------------------------------------

Particle::Particle(Effect* effect_, ParticleMover* mover_, const Vec3& pos_, const Vec3& velocity_, float size_)
    : effect(effect_), born(0), base(effect_->base) {
  cur_motion_blur_point = 0;
  motion_blur_count_ = std::max(0, effect_->motion_blur_points);
  if (motion_blur_count_ > 0) {
    motion_blur.reset(new MotionBlurPoint[static_cast<size_t>(motion_blur_count_)]);
    for (int i = 0; i < motion_blur_count_; ++i) motion_blur[i] = MotionBlurPoint{1e-5f, 0, 0, 0, 0, 0, Vec3()};
  }
  mover = mover_;
  pos = pos_;
  velocity = velocity_;
  // Phases in birth order, spread over the 16 bits by an odd multiplier (every value comes
  // once in 65536 births); the same births give the same phases in every run.
  static uint16_t births = 0;
  flare_phase = static_cast<int16_t>(static_cast<uint16_t>(++births * 40503u));
  energy = mover ? mover->initial_energy(this) : 0.0f;
  born = get_time();
  if (mover) mover->on_particle_created(this);
  size = size_;
}

Particle::~Particle() {
  motion_blur.reset();
  if (mover) mover->on_particle_destroyed(this);
}

size_t Particle::step_run(Particle* const*, size_t, Usec usec, bool* keep) {
  Particle* const self = this;
  move_run(mover, &self, 1, usec);
  keep[0] = step(usec);
  return 1;
}

namespace {

// Slots of one size (a multiple of the cache line), handed out last freed first, but for a
// pool whose slots are all free. Blocks are kept for the run: the particle cap bounds them.
struct particle_pool {
  std::vector<void*> free_slots;
  std::vector<void*> blocks;
  size_t slots = 0;  // in all blocks

  // Hands the slots out in address order again, the blocks in the order they were made.
  // Particles freed in any order leave the free list scattered, and the particles made next
  // scattered over the slabs, where the step's walk waits on memory for each; once every
  // slot is free (the effects all ended: a new map, or a new scene) the next ones may lie
  // in order again.
  void order_free_slots(size_t slot_size) {
    free_slots.clear();
    const size_t per_block = slots / blocks.size();
    for (size_t b = blocks.size(); b > 0; --b)
      for (size_t i = per_block; i > 0; --i)
        free_slots.push_back(static_cast<char*>(blocks[b - 1]) + (i - 1) * slot_size);
  }
};

constexpr size_t CACHE_LINE = 64;
constexpr size_t POOL_BLOCK_BYTES = 64 * 1024;

// Never destroyed, so that a manager destroyed late at exit can still give its particles back.
std::vector<particle_pool>& particle_pools() {
  static auto* pools = new std::vector<particle_pool>();
  return *pools;
}

}  // namespace


void* Particle::operator new(size_t size) {
  const size_t lines = (size + CACHE_LINE - 1) / CACHE_LINE;
  auto& pools = particle_pools();
  if (pools.size() < lines) pools.resize(lines);
  particle_pool& pool = pools[lines - 1];
  if (pool.free_slots.empty()) {
    const size_t slot = lines * CACHE_LINE;
    const size_t count = std::max<size_t>(1, POOL_BLOCK_BYTES / slot);
    char* block = static_cast<char*>(::operator new(slot * count, std::align_val_t(CACHE_LINE)));
    POISON_SLOT(block, slot * count);
    pool.blocks.push_back(block);
    pool.slots += count;
    // Pushed last to first, so that a fresh block is handed out in address order.
    for (size_t i = count; i > 0; --i) pool.free_slots.push_back(block + (i - 1) * slot);
  }
  void* p = pool.free_slots.back();
  pool.free_slots.pop_back();
  UNPOISON_SLOT(p, size);
  return p;
}

void Particle::operator delete(void* p, size_t size) {
  if (!p) return;
  const size_t lines = (size + CACHE_LINE - 1) / CACHE_LINE;
  POISON_SLOT(p, lines * CACHE_LINE);
  particle_pool& pool = particle_pools()[lines - 1];
  pool.free_slots.push_back(p);
  if (pool.free_slots.size() == pool.slots) pool.order_free_slots(lines * CACHE_LINE);
}

float Particle::light_strength() { return alpha * size / 1500.0f; }
bool Particle::removable() { return true; }
float Particle::burn_amount() { return 1.0f; }

float Particle::flare() const {
  ORVANE_ASSERT(flare_frequency);
  if (flare_max == 1.0f) return 1.0f;
  ORVANE_ASSERT(pos.is_valid());
  const float s = std::sin((pos.x + pos.y + pos.z + static_cast<float>(flare_phase)) / flare_frequency);
  const auto v = static_cast<float>(1.0 / (std::pow(std::fabs(static_cast<double>(s)), flare_exp) + 0.00001));
  if (!std::isfinite(v)) return 1.0f;
  return std::min(flare_max, v);
}

// --- the manager ------------------------------------------------------------------------

EffectManager::EffectManager() : texture(0xFFFFFFFFu), burn_texture(0xFFFFFFFFu) {
  set_thresholds(10000, 13.0f, 37.0f);
}

EffectManager::~EffectManager() { clear(); }

void EffectManager::set_thresholds(int max_particles_, float min_framerate, float max_framerate) {
  max_particles = max_particles_;
  for (int i = 0; i < 9; ++i)
    LOD_thresholds[i] = static_cast<int>(static_cast<int64_t>(max_particles_) * LOD_PERCENTS[i] / 100);
  for (int i = 0; i < 9; ++i)
    framerate_thresholds[i] = static_cast<float>(static_cast<double>(min_framerate) +
                                                 static_cast<double>(max_framerate - min_framerate) * i / 9.0);
  framerate_thresholds[9] = (max_framerate - min_framerate) + min_framerate;
}

void EffectManager::push_back_effect(Effect* effect) {
  effects.push_back(effect);
  effect->managed = true;
  // The particles an effect made in its constructor, before it was pushed, join its group
  // (in the order they came): left among the strays they would be stepped one by one for
  // their whole lives.
  if (effect->particles.empty() || strays_.empty()) return;
  const auto own = std::stable_partition(strays_.begin(), strays_.end(),
                                         [effect](const Particle* p) { return p->effect != effect; });
  effect->newcomers.insert(effect->newcomers.end(), own, strays_.end());
  strays_.erase(own, strays_.end());
}

bool EffectManager::push_back_particle(Particle* particle) {
  if (!particle) return false;
  if (!has_room()) {
    delete particle;
    return false;
  }
  Effect* effect = particle->effect;
  effect->particles[particle] = true;
  // Pushed while the particle pass runs (by a particle's step), it is stepped at the pass's
  // end and enters particle_list when the pass rebuilds it: the pass reads the old list in
  // place, which must not move meanwhile.
  if (in_particle_pass_) {
    late_arrivals_.push_back(particle);
  } else {
    particle_list.push_back(particle);
    if (effect->managed)
      effect->newcomers.push_back(particle);
    else
      strays_.push_back(particle);
  }
  light_estimate += particle->base_light();
  return true;
}

float EffectManager::compute_detail_level() const {
  const int n = static_cast<int>(std::min(particle_list.size() - removed_in_pass_,
                                          static_cast<size_t>(std::numeric_limits<int>::max())));
  const int* t = LOD_thresholds;  // t[0] = 97 per cent ... t[8] = 73 per cent
  float count_level = 1.0f;
  if (n < t[8]) {
    count_level = 10.0f;
  } else {
    bool found = false;
    // [t[k], t[k-1]) gives k + 2 down to k + 1.
    for (int k = 8; k >= 1 && !found; --k)
      if (n >= t[k] && n < t[k - 1]) {
        count_level = static_cast<float>(k + 2) - static_cast<float>(n - t[k]) / static_cast<float>(t[k - 1] - t[k]);
        found = true;
      }
    if (!found && n >= t[0] && n < max_particles)
      count_level = 2.0f - static_cast<float>(n - t[0]) / static_cast<float>(max_particles - t[0]);
  }

  const float f = framerate;
  const float* ft = framerate_thresholds;
  float rate_level = 1.0f;  // also for a frame rate that is not a number
  if (f >= ft[9]) {
    rate_level = 10.0f;
  } else {
    for (int k = 8; k >= 0; --k)
      if (f >= ft[k] && f < ft[k + 1]) {
        rate_level = static_cast<float>(k + 1) + (f - ft[k]) / (ft[k + 1] - ft[k]);
        break;
      }
  }
  return std::min(count_level, rate_level);
}

void EffectManager::destroy_particle(Particle* p) {
  for (size_t i = 0; i < light_particles.size();) {
    if (light_particles[i].first == p)
      light_particles.erase(light_particles.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  p->effect->remove_particle(p);
  light_estimate -= p->base_light();
  delete p;
}

void EffectManager::advance() {
  ++step_count;
  if (time_diff < 10) time_diff = 10;
  const Usec now = get_time();
  const int player_cluster = your_actor_cluster();

  for (size_t i = 0; i < effects.size();) {
    Effect* e = effects[i];
    if (e->expiry_time() < now) e->recall = true;
    const Vec3 d = (e->pos ? *e->pos : center) - center;
    float r2 = d.x * d.x + d.z * d.z;
    if (!std::isfinite(r2)) r2 = 0.0f;  // a distance that is no number counts as near
    const int cluster = effect_cluster(e);
    const bool foreign = cluster != 0 && cluster != player_cluster;
    // An area counts as near while its edge at the effect's angle comes within the cull
    // distance: the reach is 24 + R, squared like r2. (Adding R to 24 squared would leave a
    // wide area culled while most of it lies around you.)
    float limit = CULL_DISTANCE_SQUARED;
    if (e->bounds) {
      const float reach = CULL_DISTANCE + e->bounds->radius_at(std::atan2(d.x, d.z));
      limit = reach * reach;
    }
    bool steps;
    if (e->active) {
      if (e->bounds) {
        if (r2 > limit || foreign) e->active = false;
      } else if ((r2 > limit || foreign) && e->kind() != EC_MISSILE) {
        e->active = false;
      }
      steps = true;
    } else if (r2 < limit && !foreign) {
      e->active = true;
      steps = true;
    } else {
      steps = e->recall;
    }
    if (!steps || e->step(time_diff)) {
      ++i;
      continue;
    }
    e->recall = true;
    effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
    // A kind that ends while it still has particles would leave them pointing at a deleted
    // effect; they go with it. Their slots in particle_list go when the pass rebuilds it,
    // which no longer finds the effect.
    while (!e->particles.empty()) {
      ++removed_in_pass_;
      destroy_particle(e->particles.begin()->first);
    }
    delete e;
  }

  const float level = compute_detail_level();
  for (Effect* e : effects) e->set_detail_level(level);

  // Thinning: an accumulator starting at a random phase loses `skip` at every particle and
  // passes a particle over whenever it falls below 0 (then gains 1), so the fraction skip of
  // all particles is passed over, evenly spread. The index of the next particle passed over
  // is worked out from the accumulator at once, which keeps that arithmetic out of the
  // per-particle loop.
  // A rate that is no number counts as the lowest, 0, as it does for the level above: a tick
  // without a measured rate must not step every particle at full cost.
  const float rate = std::isnan(framerate) ? 0.0f : framerate;
  const float keep = std::pow(2.0f, -5.0f / (level * level * rate));
  thin_skip_ = 1.0 - static_cast<double>(keep);
  thinning_ = thin_skip_ > 0.0;
  thin_per_skip_ = thinning_ ? 1.0 / thin_skip_ : 0.0;
  thin_accumulator_ = random_unit();
  step_particles();

  last_forced_LOD = round_level(level);
}

size_t EffectManager::next_pass_index() const {
  constexpr size_t NEVER_INDEX = std::numeric_limits<size_t>::max();
  if (!thinning_) return NEVER_INDEX;
  // The particles that still keep a at or above 0: a / skip, rounded down (a is never
  // negative, so the conversion rounds down). The reciprocal is taken once a step; where it
  // rounds a pass one particle later than the quotient would, the share passed over and its
  // spread stay the same.
  const double n = thin_accumulator_ * thin_per_skip_;
  if (!(n < 1e15)) return NEVER_INDEX;
  return pass_run_start_ + (n > 0.0 ? static_cast<size_t>(n) : 0);
}

bool EffectManager::passed_over() {
  const size_t r = pass_index_++;
  if (r != next_pass_) return false;
  thin_accumulator_ = thin_accumulator_ - static_cast<double>(r + 1 - pass_run_start_) * thin_skip_ + 1.0;
  pass_run_start_ = r + 1;
  next_pass_ = next_pass_index();
  return true;
}

void EffectManager::step_one(Particle* p) {
  Effect* e = p->effect;
  bool remove = false;
  if (passed_over()) {
    remove = !e->active && p->removable();
  } else if (e->active || e->recall) {
    if (p->mover) p->mover->advance_particle(p, time_diff);
    remove = !p->step(time_diff);
  }
  if (remove) {
    ++removed_in_pass_;
    destroy_particle(p);
  } else {
    keep_next(p);
  }
}

void EffectManager::step_group(Effect* e, Particle* const* run, size_t count) {
  // The effect's state is read once for all its particles.
  const bool moves = e->active || e->recall;
  const bool drops_passed = !e->active;
  const Usec usec = time_diff;
  Particle* moving[STEP_BLOCK];  // the block's particles the thinning leaves, in list order
  bool keep[STEP_BLOCK];         // their steps' answers
  bool passed[STEP_BLOCK];       // by place in the block
  // Short blocks: a block's particles stay in the nearest cache from their move to their step
  // and their removal.
  for (size_t first = 0; first < count; first += STEP_BLOCK) {
    Particle* const* block = run + first;
    const size_t len = std::min(STEP_BLOCK, count - first);
    // The particles are scattered over the slabs, and the step is first held up by reading
    // each one: the start of the next block is asked for while this one is worked on. (Their
    // first cache line, which the moves and most steps read. A longer burst only waits on the
    // memory system's queue, which takes so many requests at once, and stalls the step; the
    // processor itself reads ahead once the particles come in address order.)
    const size_t ahead = std::min(PREFETCH_AHEAD, count - first - len);
    for (size_t j = 0; j < ahead; ++j) __builtin_prefetch(block[len + j]);
    // The thinning's next particle passed over is known at once; those between are gathered
    // into one run, so that a mover takes the block's particles in as few calls as it can,
    // however many are passed over.
    size_t n = 0;
    Particle* const* steps = moving;  // the run stepped: `moving`, or the block itself
    if (next_pass_ - pass_index_ >= len) {
      // Nothing of the block is due to be passed over (the usual case): it is the run.
      pass_index_ += len;
      n = len;
      steps = block;
    }
    // (Cleared whole: a clear of a known size is a few stores, one of each stretch a call.)
    if (n < len) std::memset(passed, 0, sizeof passed);
    for (size_t j = n; j < len;) {
      const size_t to_pass = next_pass_ - pass_index_;  // huge when none is due
      const size_t stop = to_pass < len - j ? j + to_pass : len;
      pass_index_ += stop - j;
      copy_pointers(moving + n, block + j, stop - j);
      n += stop - j;
      j = stop;
      if (j < len) {
        passed_over();  // true: this is the particle due
        passed[j++] = true;
      }
    }
    if (moves)
      for (size_t k = 0; k < n;) k += steps[k]->step_run(steps + k, n - k, usec, keep + k);
    // A block that loses nothing (the usual case) goes on whole, in one copy.
    bool all_stay = n == len || !drops_passed;
    if (moves && all_stay) all_stay = all_true(keep, n);
    if (all_stay) {
      if (next_count_ + len <= next_list_.size()) {
        copy_pointers(next_list_.data() + next_count_, block, len);
        next_count_ += len;
      } else {
        for (size_t j = 0; j < len; ++j) keep_next(block[j]);
      }
      continue;
    }
    // Back in list order: the survivors kept, the rest deleted.
    size_t m = 0;
    for (size_t j = 0; j < len; ++j) {
      Particle* p = block[j];
      const bool stays = steps == block || !passed[j] ? !moves || keep[m++] : !(drops_passed && p->removable());
      if (stays) {
        keep_next(p);
      } else {
        ++removed_in_pass_;
        destroy_particle(p);
      }
    }
  }
}

void EffectManager::step_particles() {
  pass_index_ = 0;
  pass_run_start_ = 0;
  next_pass_ = next_pass_index();
  static uint64_t passes = 0;  // of every manager, so that no two passes share a number
  pass_serial_ = ++passes;
  in_particle_pass_ = true;
  // Every particle the groups and strays keep is one of particle_list: the new list is written
  // into place, and cut to length once they are done. (Its slots past the old length are the
  // only ones cleared.)
  next_count_ = 0;
  if (next_list_.size() < particle_list.size()) next_list_.resize(particle_list.size());
  // Effect by effect: the particles of its group, then its newcomers. An effect's particles
  // are found through its own bookkeeping, never by reading the particles. A particle's step
  // may push an effect (a spell's burst), which moves `effects`: the walk goes by index over
  // the effects it began with; a new one has no group yet, and its particles arrive late.
  const size_t effect_count = effects.size();
  for (size_t i = 0; i < effect_count; ++i) {
    Effect* e = effects[i];
    const size_t first = next_count_;
    step_group(e, particle_list.data() + e->list_first, e->list_count);
    group_.swap(e->newcomers);
    step_group(e, group_.data(), group_.size());
    group_.clear();
    e->list_first = first;
    e->list_count = next_count_ - first;
  }
  // Particles of effects the manager does not hold, and those pushed during the pass (they
  // may push more), one by one.
  std::vector<Particle*> strays;
  strays.swap(strays_);
  const size_t strays_first = next_count_;
  for (Particle* p : strays) step_one(p);
  next_list_.resize(next_count_);
  strays_.assign(next_list_.begin() + static_cast<std::ptrdiff_t>(strays_first), next_list_.end());
  for (size_t i = 0; i < late_arrivals_.size(); ++i) {
    Particle* p = late_arrivals_[i];
    const size_t before = next_count_;
    step_one(p);
    if (next_count_ == before) continue;
    if (p->effect->managed)
      p->effect->newcomers.push_back(p);
    else
      strays_.push_back(p);
  }
  late_arrivals_.clear();
  in_particle_pass_ = false;
  particle_list.swap(next_list_);
  removed_in_pass_ = 0;
}

void EffectManager::idle() {
  advance();
  fill_vertex_buffers();
}

void EffectManager::clear() {
  for (Particle* p : particle_list) delete p;
  particle_list.clear();
  strays_.clear();
  late_arrivals_.clear();
  removed_in_pass_ = 0;
  light_particles.clear();
  light_estimate = 0.0f;
  // Each effect sets its creator's dead flag.
  std::vector<Effect*> doomed;
  doomed.swap(effects);
  for (Effect* e : doomed) delete e;
  switch_off_lights();
  lights.clear();
}

// --- helpers ----------------------------------------------------------------------------

void hsv_to_rgb(float hue, float saturation, float value, float& red, float& green, float& blue) {
  if (saturation == 0.0f) {
    red = green = blue = value;
    return;
  }
  const float h6 = hue * 6.0f;
  const float fl = std::floor(h6);
  const float f = h6 - fl;
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  const int sector = (fl >= 0.0f && fl <= 4.0f) ? static_cast<int>(fl) : -1;
  switch (sector) {
    case 0: red = value, green = t, blue = p; break;
    case 1: red = q, green = value, blue = p; break;
    case 2: red = p, green = value, blue = t; break;
    case 3: red = p, green = q, blue = value; break;
    case 4: red = t, green = p, blue = value; break;
    default: red = value, green = p, blue = q; break;
  }
}

Vec3 random_direction(float length) {
  const float theta = random_unit() * 6.2831855f;
  const float phi = random_unit() * 6.2831855f;
  return Vec3(length * std::sin(theta) * std::cos(phi), length * std::sin(theta) * std::sin(phi),
              length * std::cos(theta));
}

int effect_cluster(const Effect* effect) {
  if (!effect || !effect->pos) return 0;
  const float cx = 2.0f * effect->pos->x;
  const float cy = -2.0f * effect->pos->z;
  // Far outside any map (or no number): no cluster, and no undefined conversion.
  if (!(std::fabs(cx) < 1e9f) || !(std::fabs(cy) < 1e9f)) return 0;
  return cluster_at_cell(static_cast<int>(cx), static_cast<int>(cy));
}

// --- the log stream ---------------------------------------------------------------------

void LoggerBuf::put(char c) {
  if (c == '\n') {
    finished_.push_back(unfinished_ + "\n");
    unfinished_.clear();
    fputc('\n', stdout);
    fflush(stdout);
    return;
  }
  unfinished_.push_back(c);
  fputc(c, stdout);
}

LoggerBuf::int_type LoggerBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  put(traits_type::to_char_type(c));
  return c;
}

std::streamsize LoggerBuf::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) put(s[i]);
  return n;
}

std::vector<std::string> LoggerBuf::take_lines() {
  std::vector<std::string> lines;
  lines.swap(finished_);
  return lines;
}

Logger::Logger() : std::ostream(&buf) {}

}  // namespace ec
