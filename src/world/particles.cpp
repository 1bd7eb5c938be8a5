// The older particle systems: their table, the six update rules, spawning held to
// particles_percentage, culling boxes, drawing as point sprites or quads, fires by cell,
// teleporters with their portals, and the fireflies of lanterns.
//
// Every caller is on the main thread; particle_lock (recursive) keeps the table whole across
// nested calls. Particles are drawn from a per-run generator that tests seed.
#include "world/particles.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/byte_reader.h"
#include "engine/logging.h"
#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_wrapper.h"
#include "eye_candy/lanes.h"
#include "gfx/images.h"
#include "gfx/textures.h"
#include "render/bbox_tree.h"
#include "render/camera.h"
#include "render/lights.h"
#include "sound/sound_objects.h"
#include "world/clusters.h"
#include "world/objects.h"
#include "world/pathfinder.h"
#include "world/tile_map.h"

int particles_percentage = 100;
int special_effects = 1;
int use_point_particles = 1;

// Per map: emptied by destroy_all_particles.
particle_system* particle_systems[MAX_PARTICLE_SYSTEMS] = {};
// Per run: registered by init_particles.
uint32_t particle_textures[PARTICLE_TEXTURE_COUNT] = {};

namespace {

namespace lanes = ec::lanes;

// Per run: made by init_particles, destroyed by end_particles.
SDL_mutex* particle_lock = nullptr;
// Per run: the generator's state, never 0.
uint32_t random_state = 0x2545F491u;
// The spread distribution's factors 1 / (k + 0.5) for k = -100 .. 99.
constexpr int SPREAD_STEPS = 200;
struct spread_table {
  float factor[SPREAD_STEPS];
};
constexpr spread_table make_spread_table() {
  spread_table table{};
  for (int i = 0; i < SPREAD_STEPS; ++i) table.factor[i] = 1.0f / (static_cast<float>(i - SPREAD_STEPS / 2) + 0.5f);
  return table;
}
constexpr spread_table spread_factors = make_spread_table();
// Per run: pools of uniform values in [0, 1) and of spread factors, filled from the generator
// (again with each seed); a step reads runs of them (see value_draw). Room for a run of a
// whole system's particles from any place in the first RANDOM_POOL values.
constexpr int RANDOM_POOL = 8192;  // a power of two
float unit_pool[RANDOM_POOL + MAX_PARTICLES_PER_SYSTEM];
float spread_pool[RANDOM_POOL + MAX_PARTICLES_PER_SYSTEM];
bool pools_filled = false;
// Where the next draws for making particles are read; sent to a random place before a system
// is made and before each of its spawnings, so that the particles made do not repeat one
// another.
uint32_t pool_cursor = 0;

constexpr float RANDOM_SCALE = 1.0f / 2147483648.0f;  // 2^-31
// Tries at a start position inside the start circle before the particle starts at the
// centre; a repaired rectangle meets the circle, so only a strange file gets there.
constexpr int START_POSITION_TRIES = 1000;
// How high particles of the rising kinds go before they die.
constexpr float TELEPORT_RISE = 2.0f;
constexpr float BAG_RISE = 1.0f;
// Burst particles die this close to their centre, or 3 start radii away.
constexpr float BURST_CENTRE = 0.1f;
constexpr float BURST_REACH = 3.0f;
// A burst particle as good as still is sent outwards at this speed.
constexpr float BURST_STILL = 0.01f;
constexpr float BURST_SPEED = 0.25f;
// A bouncing fountain particle is put back just above the ground.
constexpr float FOUNTAIN_FLOOR = 0.001f;
// Steps a culling box follows particles that never rise or never fade, or take longer than
// this to: their box stays finite, the particles may leave it after so many steps.
constexpr uint32_t BOX_STEP_LIMIT = 1000;
// No box reaches further from its system than this, whatever a file's values multiply to.
constexpr double BOX_REACH_LIMIT = 1e30;
// Quads: the half-size per size unit, and every fifth particle drawn.
constexpr float QUAD_SIZE = 0.065f;
constexpr int QUAD_STRIDE = 5;
// Point sprites: the size per size unit, and the zoom beyond which points stop shrinking.
constexpr float POINT_SCALE = 4.4f;
constexpr float POINT_FAR_ZOOM = 4.0f;
constexpr float POINT_FAR_SIZE = 1.5f;
constexpr float POINT_NEAR_SIZE = 5.5f;
constexpr const char* FIRE_PREFIX = "./particles/fire_";
constexpr const char* BIG_FIRE = "./particles/fire_big.part";
constexpr const char* SMALL_FIRE = "./particles/fire_small.part";
constexpr const char* TELEPORTER = "./particles/teleporter.part";
constexpr const char* PORTAL = "./3dobjects/portal1.o3d";
// A teleporter list entry: x, y (u16 each) and a byte not used.
constexpr size_t TELEPORTER_ENTRY_SIZE = 5;
// The float fields of a particle, each an array of a system's particle_fields.
constexpr int FLOAT_FIELDS = 10;
constexpr float DEGREES_TO_RADIANS = 3.14159265358979323846f / 180.0f;

inline float random_unit() { return static_cast<float>(particle_random()) * RANDOM_SCALE; }

void fill_pools() {
  for (float& value : unit_pool) value = random_unit();
  for (float& value : spread_pool) value = spread_factors.factor[particle_random() % SPREAD_STEPS];
  pools_filled = true;
}

void ensure_pools() {
  if (!pools_filled) fill_pools();
}

// The cell whose centre a world coordinate is.
int centre_cell(float world) { return cell_trunc((static_cast<double>(world) - 0.25) * 2); }

// The fields of `count` particles (at least one) in one zeroed block: ten float arrays, then
// the free flags; free(x) releases it. Every array is padded to whole lanes, and the padding
// particles are free for good: the step runs over whole lanes and leaves them as they are,
// while spawning, drawing and counting stop at `count`. Every field is nullptr when memory is
// short.
particle_fields allocate_particle_fields(int count) {
  const size_t n = lanes::padded(static_cast<size_t>(count > 0 ? count : 1));
  particle_fields f{};
  auto* block = static_cast<float*>(calloc(1, n * (FLOAT_FIELDS * sizeof(float) + sizeof(uint8_t))));
  if (!block) return f;
  float** arrays[FLOAT_FIELDS] = {&f.x, &f.y, &f.z, &f.r, &f.g, &f.b, &f.a, &f.vx, &f.vy, &f.vz};
  for (int k = 0; k < FLOAT_FIELDS; ++k) *arrays[k] = block + k * n;
  f.free = reinterpret_cast<uint8_t*>(block + FLOAT_FIELDS * n);
  for (size_t i = static_cast<size_t>(count > 0 ? count : 0); i < n; ++i) f.free[i] = 1;
  return f;
}

// What makes a system's particles, in the draw order creation has: the start offset x, y, z
// (drawn again, all three, while it lies outside the start circle), the velocity, the colour.
// Each value is base + scale * v, v read in turn from the pool of the definition's random mode
// from pool_cursor on (see value_draw for why pools): uniform a + (b - a) r, or spread m + h f,
// within m +- |b - a| and clustered around the middle m. Bases and scales are worked out once
// for all the particles a step or a new system makes, and the cursor kept here meanwhile.
class particle_maker {
 public:
  explicit particle_maker(const particle_definition& d)
      : d_(d), pool_(d.random_mode != 0 ? spread_pool : unit_pool), at_(pool_cursor) {
    const float bounds[VALUES][2] = {
        {d.position_min[0], d.position_max[0]}, {d.position_min[1], d.position_max[1]},
        {d.position_min[2], d.position_max[2]}, {d.velocity_min[0], d.velocity_max[0]},
        {d.velocity_min[1], d.velocity_max[1]}, {d.velocity_min[2], d.velocity_max[2]},
        {d.colour_min[0], d.colour_max[0]},     {d.colour_min[1], d.colour_max[1]},
        {d.colour_min[2], d.colour_max[2]},     {d.colour_min[3], d.colour_max[3]}};
    for (int k = 0; k < VALUES; ++k) {
      const float a = bounds[k][0], b = bounds[k][1];
      base_[k] = d.random_mode != 0 ? (a + b) * 0.5f : a;
      scale_[k] = d.random_mode != 0 ? (b - a) * 0.5f : b - a;
    }
  }
  ~particle_maker() { pool_cursor = at_; }
  particle_maker(const particle_maker&) = delete;
  particle_maker& operator=(const particle_maker&) = delete;

  // Makes particle i of the system (again).
  void make(particle_system& sys, int i) {
    // Every value is drawn before any field is written: a write to a field could otherwise
    // change a bound for all the compiler knows, and each draw would read its bound again.
    const float constraint = d_.constraint;
    float ox, oy, oz;
    int tries = 0;
    bool outside;
    do {
      ox = draw(0);
      oy = draw(1);
      oz = draw(2);
      outside = constraint > 0 && ox * ox + oy * oy > constraint;
    } while (outside && ++tries < START_POSITION_TRIES);
    if (outside) {
      ox = oy = 0.0f;
      if (!d_.start_circle_missed) {
        d_.start_circle_missed = 1;
        LOG_ERROR("Particle file %s: no start position found inside its circle; particles start at its centre",
                  d_.file_name);
      }
    }
    const float vx = draw(3), vy = draw(4), vz = draw(5);
    const float r = draw(6), g = draw(7), b = draw(8), a = draw(9);
    const particle_fields f = sys.particles;
    f.vx[i] = vx;
    f.vy[i] = vy;
    f.vz[i] = vz;
    f.r[i] = r;
    f.g[i] = g;
    f.b[i] = b;
    f.a[i] = a;
    f.x[i] = sys.x + ox;
    f.y[i] = sys.y + oy;
    f.z[i] = sys.z + oz;
    f.free[i] = 0;
  }

 private:
  static constexpr int VALUES = 10;
  float draw(int k) {
    const float value = pool_[at_];
    at_ = (at_ + 1) & (RANDOM_POOL - 1);
    return base_[k] + scale_[k] * value;
  }
  const particle_definition& d_;
  const float* pool_;
  uint32_t at_;
  float base_[VALUES], scale_[VALUES];
};

// The particles a step makes again before it moves them: while its time lasts (bursts never),
// as many free ones as bring the live count up to the share particles_percentage asks for,
// from the first free one on. The step makes each when its pass comes to it: the pass reads
// that particle's fields anyway, where a pass of its own would wait on memory for each of them.
struct spawning {
  int wanted = 0;  // particles still to make
  std::optional<particle_maker> maker;  // while any are wanted
};

// The spawning of a system's next step; takes its place in the run of random draws.
void begin_spawning(const particle_system& sys, spawning& s) {
  const particle_definition& d = *sys.def;
  if (sys.time_to_live == 0 || d.kind == BURST_PARTICLE_SYS) return;
  s.wanted = static_cast<int>(static_cast<double>(d.particle_count) * particles_percentage / 100.0 - sys.alive);
  pool_cursor = particle_random() & (RANDOM_POOL - 1);
  if (s.wanted > 0) s.maker.emplace(d);
}

// Makes the free particles among i .. i + 3 again while the spawning wants more, each with its
// kind's start rule. `flags` holds their free flags, particle i's in the lowest byte.
void spawn_lanes(particle_system& sys, spawning& s, int i, uint32_t flags) {
  const particle_definition& d = *sys.def;
  const particle_fields f = sys.particles;
  // The padding is free for good: never made.
  if (i + static_cast<int>(lanes::WIDTH) > d.particle_count) flags &= (1u << (8 * (d.particle_count - i))) - 1;
  for (; flags && s.wanted > 0;) {
    const int lane = __builtin_ctz(flags) / 8;
    flags &= ~(0xffu << (8 * lane));
    const int at = i + lane;
    s.maker->make(sys, at);
    if (d.kind == TELEPORTER_PARTICLE_SYS || d.kind == BAG_PARTICLE_SYS) {
      if (f.z[at] < sys.z) f.z[at] = sys.z;
    } else if (d.kind == TELEPORT_PARTICLE_SYS) {
      f.x[at] = sys.x;
      f.y[at] = sys.y;
      f.z[at] = sys.z;
    }
    ++sys.alive;
    --s.wanted;
  }
}

// The draws of one step of one system. A particle's step draws up to seven values (three for
// its movement, four for its colour); each is base + scale * run[i] for particle i, the run
// being a stretch of one of the pools at a random place taken for this step. Reading the draws
// in runs keeps the step free of the generator's chain of dependent operations, which would
// otherwise cost more than all the rest of a particle's step.
struct value_draw {
  lanes::floats base, scale;  // the same in every lane
  const float* run;
  float at(int i) const { return base[0] + scale[0] * run[i]; }
  // Particles i .. i + 3.
  lanes::floats at4(int i) const { return base + scale * lanes::load(run + i); }
};

const float* pool_run(const float* pool) { return pool + (particle_random() & (RANDOM_POOL - 1)); }

// Uniform in [a, b).
value_draw uniform_draws(float a, float b) { return {lanes::splat(a), lanes::splat(b - a), pool_run(unit_pool)}; }
// Within m +- |b - a|, clustered around the middle m.
value_draw spread_draws(float a, float b) {
  return {lanes::splat((a + b) * 0.5f), lanes::splat((b - a) * 0.5f), pool_run(spread_pool)};
}

struct step_draws {
  value_draw move[3];
  value_draw colour[4];
};

step_draws draws_for(const particle_definition& d, bool spread_mode) {
  step_draws draws;
  for (int axis = 0; axis < 3; ++axis)
    draws.move[axis] = spread_mode ? spread_draws(d.acceleration_min[axis], d.acceleration_max[axis])
                                   : uniform_draws(d.acceleration_min[axis], d.acceleration_max[axis]);
  for (int c = 0; c < 4; ++c)
    draws.colour[c] = spread_mode ? spread_draws(d.colour_change_min[c], d.colour_change_max[c])
                                  : uniform_draws(d.colour_change_min[c], d.colour_change_max[c]);
  return draws;
}

// The free flags of particles i .. i + 3 (each 0 or 1, particle i's in the lowest byte) as
// the bits of a lane mask: the multiplication moves byte k's bit to bit 21 + k, and no two of
// the bits it adds up meet.
inline unsigned free_bits(uint32_t flags) { return ((flags * 0x204081u) >> 21) & 0xFu; }

// The lanes of a mask, lane k as bit k (one instruction where the lanes' own test is four).
LANES_INLINE unsigned lane_bits(lanes::mask m) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
  return lanes::bits(m);
#endif
}

// The four bytes whose flags are the bits of a lane mask: ORed into the free flags.
constexpr uint32_t FLAG_BYTES[16] = {
    0x00000000, 0x00000001, 0x00000100, 0x00000101, 0x00010000, 0x00010001, 0x00010100, 0x00010101,
    0x01000000, 0x01000001, 0x01000100, 0x01000101, 0x01010000, 0x01010001, 0x01010100, 0x01010101};
// The lanes a lane mask's bits name. (A table: the processors the release build is made for
// count bits by a library call.)
constexpr uint8_t LANE_COUNT[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

inline void change_colour(const particle_fields& f, const step_draws& draws, int i) {
  using lanes::load, lanes::store;
  store(f.r + i, load(f.r + i) + draws.colour[0].at4(i));
  store(f.g + i, load(f.g + i) + draws.colour[1].at4(i));
  store(f.b + i, load(f.b + i) + draws.colour[2].at4(i));
  store(f.a + i, load(f.a + i) + draws.colour[3].at4(i));
}

// One step over a system's particles, four at a time (the arrays are padded to whole lanes,
// their padding free): the particles are first spawned as `spawn` asks, then the live ones
// for which dies(f, i) is set (for i .. i + 3) are freed, and all four are recoloured by the
// draws and moved by move(f, i). A particle that is or becomes free is recoloured and moved
// too: nothing reads a free particle's fields (it is neither drawn nor counted, and making it
// again writes every one of them), and the step is then the same arithmetic for every lane,
// with no choosing which to write.
//
// The step goes by blocks of STEP_BLOCK particles, each spawned and then stepped. That makes
// the same particles from the same draws as spawning them all first (each is made before its
// step, in order, and no step reads another particle or the making's draws), but the spawning
// finds the block's fields where the step is about to read them, and the loops that step a
// block call nothing, so that their factors stay in registers. A block is stepped in two
// loops, each with few enough arrays for the registers: the deaths and colours first (a death
// is told by the particle as it was), then the moves.
constexpr int STEP_BLOCK = 64;
template <typename Dies, typename Move>
inline void step_particles(particle_system& sys, spawning& spawn, const step_draws& draws, Dies dies, Move move) {
  const particle_fields f = sys.particles;
  const int count = static_cast<int>(lanes::padded(static_cast<size_t>(sys.def->particle_count)));
  constexpr int WIDTH = static_cast<int>(lanes::WIDTH);
  const auto spawn_block = [&](int first) {
    for (int at = first; at < first + STEP_BLOCK && at < count && spawn.wanted > 0; at += WIDTH) {
      uint32_t flags;
      std::memcpy(&flags, f.free + at, sizeof flags);
      if (flags) spawn_lanes(sys, spawn, at, flags);
    }
  };
  int freed = 0;
  for (int first = 0; first < count; first += STEP_BLOCK) {
    spawn_block(first);
    const int end = std::min(count, first + STEP_BLOCK);
    for (int i = first; i < end; i += WIDTH) {
      uint32_t flags;
      std::memcpy(&flags, f.free + i, sizeof flags);
      const unsigned frees = lane_bits(dies(f, i)) & ~free_bits(flags);
      change_colour(f, draws, i);
      // Written whether or not any is freed: which lanes die is chance, and a branch on it
      // would be guessed wrong for every few fours.
      flags |= FLAG_BYTES[frees];
      std::memcpy(f.free + i, &flags, sizeof flags);
      freed += LANE_COUNT[frees];
    }
    for (int i = first; i < end; i += WIDTH) move(f, i);
  }
  sys.alive = sys.alive > freed ? sys.alive - freed : 0;
}

// Position += velocity + an acceleration drawn for each axis.
inline void drift(const particle_fields& f, const step_draws& draws, int i) {
  using lanes::load, lanes::store;
  store(f.x + i, load(f.x + i) + load(f.vx + i) + draws.move[0].at4(i));
  store(f.y + i, load(f.y + i) + load(f.vy + i) + draws.move[1].at4(i));
  store(f.z + i, load(f.z + i) + load(f.vz + i) + draws.move[2].at4(i));
}

// Kinds 0, 1 and 2: rising particles pushed by a spread acceleration.
void update_rising_sys(particle_system& sys, spawning& spawn, float rise) {
  const step_draws draws = draws_for(*sys.def, true);
  const float top = sys.z + rise;
  step_particles(
      sys, spawn, draws, [top](const particle_fields& f, int i) { return lanes::load(f.z + i) > top; },
      [&draws](const particle_fields& f, int i) { drift(f, draws, i); });
}

void update_teleporter_sys(particle_system& sys, spawning& spawn) { update_rising_sys(sys, spawn, TELEPORT_RISE); }
void update_teleport_sys(particle_system& sys, spawning& spawn) { update_rising_sys(sys, spawn, TELEPORT_RISE); }
void update_bag_part_sys(particle_system& sys, spawning& spawn) { update_rising_sys(sys, spawn, BAG_RISE); }

// Bursts stay one particle at a time: they are few and short, and their rule takes a square
// root for every particle.
void update_burst_sys(particle_system& sys) {
  const step_draws draws = draws_for(*sys.def, false);
  const float constraint = sys.def->constraint;
  const float reach = BURST_REACH * std::sqrt(constraint > 0 ? constraint : 0.0f);
  const float cx = sys.x, cy = sys.y, cz = sys.z;
  const particle_fields f = sys.particles;
  int freed = 0;
  for (int i = 0; i < sys.def->particle_count; ++i) {
    if (f.free[i]) continue;
    const float dx = f.x[i] - cx, dy = f.y[i] - cy, dz = f.z[i] - cz;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < BURST_CENTRE || d > reach) {
      f.free[i] = 1;
      ++freed;
      continue;
    }
    if (std::fabs(f.vx[i]) <= BURST_STILL && std::fabs(f.vy[i]) <= BURST_STILL && std::fabs(f.vz[i]) <= BURST_STILL) {
      const float speed = BURST_SPEED / d;
      f.vx[i] = dx * speed;
      f.vy[i] = dy * speed;
      f.vz[i] = dz * speed;
    }
    f.x[i] += f.vx[i];
    f.y[i] += f.vy[i];
    f.z[i] += f.vz[i];
    f.r[i] += draws.colour[0].at(i);
    f.g[i] += draws.colour[1].at(i);
    f.b[i] += draws.colour[2].at(i);
    f.a[i] += draws.colour[3].at(i);
  }
  sys.alive = sys.alive > freed ? sys.alive - freed : 0;
}

lanes::mask faded(const particle_fields& f, int i) { return lanes::load(f.a + i) < 0.0f; }

void update_fire_sys(particle_system& sys, spawning& spawn) {
  const step_draws draws = draws_for(*sys.def, false);
  step_particles(sys, spawn, draws, faded, [&draws](const particle_fields& f, int i) { drift(f, draws, i); });
}

void update_fountain_sys(particle_system& sys, spawning& spawn) {
  const step_draws draws = draws_for(*sys.def, false);
  step_particles(sys, spawn, draws, faded, [&draws](const particle_fields& f, int i) {
    using lanes::floats, lanes::load, lanes::select, lanes::splat, lanes::store;
    // Below the ground it bounces first: vz turned and z put back just above it.
    const floats vx = load(f.vx + i), vy = load(f.vy + i), z = load(f.z + i);
    const lanes::mask bounces = z < 0.0f;
    const floats vz = select(bounces, -load(f.vz + i), load(f.vz + i));
    store(f.x + i, load(f.x + i) + vx);
    store(f.y + i, load(f.y + i) + vy);
    store(f.z + i, select(bounces, splat(FOUNTAIN_FLOOR), z) + vz);
    store(f.vx + i, vx + draws.move[0].at4(i));
    store(f.vy + i, vy + draws.move[1].at4(i));
    store(f.vz + i, vz + draws.move[2].at4(i));
  });
}

// One step of a system: spawning while its time lasts (bursts never), then its kind's rule.
void update_system(particle_system& sys) {
  spawning spawn;
  begin_spawning(sys, spawn);
  switch (sys.def->kind) {
    case TELEPORTER_PARTICLE_SYS: update_teleporter_sys(sys, spawn); break;
    case TELEPORT_PARTICLE_SYS: update_teleport_sys(sys, spawn); break;
    case BAG_PARTICLE_SYS: update_bag_part_sys(sys, spawn); break;
    case BURST_PARTICLE_SYS: update_burst_sys(sys); break;
    case FIRE_PARTICLE_SYS: update_fire_sys(sys, spawn); break;
    case FOUNTAIN_PARTICLE_SYS: update_fountain_sys(sys, spawn); break;
    default: break;
  }
}

// Light, sounds at its cell, culling item, memory, slot; the caller holds the lock.
void remove_particle_sys(int slot) {
  particle_system* sys = particle_systems[slot];
  if (!sys) return;
  if (sys->def->light && sys->light >= 0 && sys->light < MAX_LIGHTS && map_lights[sys->light])
    destroy_light(sys->light);
  stop_sounds_at_position(centre_cell(sys->x), centre_cell(sys->y));
  remove_particle_system_from_bbox_tree(main_bbox_tree, static_cast<uint32_t>(slot));
  free(sys->particles.x);
  free(sys);
  particle_systems[slot] = nullptr;
}

// The current culling view's visible particle systems, as a range of its items; empty
// without a tree or a culled view.
bool visible_particle_range(const bbox_item** items, uint32_t* first, uint32_t* last) {
  if (!main_bbox_tree) return false;
  const int index = main_bbox_tree->current_view;
  if (index < 0 || index >= BBOX_VIEW_COUNT) return false;
  const bbox_view& view = main_bbox_tree->views[index];
  if (!view.items) return false;
  *items = view.items;
  *first = view.start[BBOX_PARTICLE_SYSTEM];
  *last = view.stop[BBOX_PARTICLE_SYSTEM];
  return *first < *last;
}

particle_system* system_of_item(const bbox_item& item) {
  return item.id < MAX_PARTICLE_SYSTEMS ? particle_systems[item.id] : nullptr;
}

// A value range of one axis.
struct axis_range {
  float low, high;
};

// Where draws between a and b land: [min, max] uniformly, m +- |b - a| spread.
axis_range draw_range(bool spread_mode, float a, float b) {
  if (!spread_mode) return {std::fmin(a, b), std::fmax(a, b)};
  const float m = (a + b) * 0.5f, h = std::fabs(b - a);
  return {m - h, m + h};
}

// Steps as a count for the box: ceil(value), or the limit when the value is no finite count
// within it (particles that never get there).
uint32_t box_steps(double value) {
  if (!(value >= 0)) return value < 0 ? 0 : BOX_STEP_LIMIT;
  const double steps = std::ceil(value);
  return steps > BOX_STEP_LIMIT ? BOX_STEP_LIMIT : static_cast<uint32_t>(steps);
}

float within_reach(double value) {
  return static_cast<float>(std::fmax(-BOX_REACH_LIMIT, std::fmin(BOX_REACH_LIMIT, value)));
}

void draw_point_particle_sys(const particle_system& sys) {
  const float zoom_size = camera_zoom_level > POINT_FAR_ZOOM ? POINT_FAR_SIZE : POINT_NEAR_SIZE - camera_zoom_level;
  glEnable(GL_POINT_SPRITE);
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  glPointSize(zoom_size * sys.def->size * POINT_SCALE);
  bind_texture_handle(particle_textures[sys.def->texture]);
  glBegin(GL_POINTS);
  for (int i = 0; i < sys.def->particle_count; ++i) {
    const particle p = get_particle(sys, i);
    if (p.free) continue;
    glColor4f(p.r, p.g, p.b, p.a);
    glVertex3f(p.x, p.y, p.z);
  }
  glEnd();
  glDisable(GL_POINT_SPRITE);
}

void draw_text_particle_sys(const particle_system& sys) {
  bind_texture_handle(particle_textures[sys.def->texture]);
  const float s = sys.def->size * QUAD_SIZE;
  const float a = -camera_rotation * DEGREES_TO_RADIANS;
  const float c = std::cos(a) * s, n = std::sin(a) * s;
  for (int i = 0; i < sys.def->particle_count; i += QUAD_STRIDE) {
    const particle p = get_particle(sys, i);
    if (p.free) continue;
    glBegin(GL_TRIANGLE_STRIP);
    glColor4f(p.r, p.g, p.b, p.a);
    glTexCoord2f(0, 1);
    glVertex3f(p.x - c, p.y - n, p.z + s);
    glTexCoord2f(0, 0);
    glVertex3f(p.x - c, p.y - n, p.z - s);
    glTexCoord2f(1, 1);
    glVertex3f(p.x + c, p.y + n, p.z + s);
    glTexCoord2f(1, 0);
    glVertex3f(p.x + c, p.y + n, p.z - s);
    glEnd();
  }
}

// (x, y, z) turned about x, then y, then z by the angles in degrees.
void rotate_offset_xyz(float v[3], float ax, float ay, float az) {
  const float cx = std::cos(ax * DEGREES_TO_RADIANS), sx = std::sin(ax * DEGREES_TO_RADIANS);
  const float cy = std::cos(ay * DEGREES_TO_RADIANS), sy = std::sin(ay * DEGREES_TO_RADIANS);
  const float cz = std::cos(az * DEGREES_TO_RADIANS), sz = std::sin(az * DEGREES_TO_RADIANS);
  float x = v[0], y = v[1] * cx - v[2] * sx, z = v[1] * sx + v[2] * cx;
  const float x2 = x * cy + z * sy;
  z = -x * sy + z * cy;
  x = x2;
  v[0] = x * cz - y * sz;
  v[1] = x * sz + y * cz;
  v[2] = z;
}

}  // namespace

particle get_particle(const particle_system& sys, int i) {
  const particle_fields f = sys.particles;
  return {f.x[i], f.y[i], f.z[i], f.r[i], f.g[i], f.b[i], f.a[i], f.vx[i], f.vy[i], f.vz[i], f.free[i]};
}

void set_particle(particle_system& sys, int i, const particle& p) {
  const particle_fields f = sys.particles;
  f.x[i] = p.x;
  f.y[i] = p.y;
  f.z[i] = p.z;
  f.r[i] = p.r;
  f.g[i] = p.g;
  f.b[i] = p.b;
  f.a[i] = p.a;
  f.vx[i] = p.vx;
  f.vy[i] = p.vy;
  f.vz[i] = p.vz;
  f.free[i] = p.free;
}

// Before init_particles and after end_particles there is no lock, and no second user either.
void lock_particles(const char* file, const char* function, int line) {
  if (particle_lock && SDL_LockMutex(particle_lock) != 0)
    fprintf(stderr, "Lock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), file, function, line);
}

void unlock_particles(const char* file, const char* function, int line) {
  if (particle_lock && SDL_UnlockMutex(particle_lock) != 0)
    fprintf(stderr, "Unlock error '%s' at file '%s' in funcion '%s' line %d\n", SDL_GetError(), file, function, line);
}

void seed_particle_random(uint32_t seed) {
  random_state = seed ? seed : 0x2545F491u;
  fill_pools();
}

uint32_t particle_random() {
  // xorshift32: cheap enough for the millions of draws a second the clouds ask for.
  uint32_t x = random_state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random_state = x;
  return x >> 1;
}

void init_particles() {
  for (int i = 0; i < PARTICLE_TEXTURE_COUNT; ++i) {
    char stem[32], found[IMAGE_NAME_SIZE];
    snprintf(stem, sizeof(stem), "./textures/particle%d", i);
    particle_textures[i] = resolve_image_file_name(stem, found, sizeof(found)) ? register_texture(found, 3)
                                                                                : TEXTURE_NONE;
  }
  if (!particle_lock) particle_lock = SDL_CreateMutex();
  if (!particle_lock) LOG_ERROR("Can't create the particle lock: %s", SDL_GetError());
  LOCK_PARTICLES();
  for (int slot = 0; slot < MAX_PARTICLE_SYSTEMS; ++slot) remove_particle_sys(slot);
  free_particle_defs();
  UNLOCK_PARTICLES();
}

void end_particles() {
  LOCK_PARTICLES();
  destroy_all_particles();
  free_particle_defs();
  UNLOCK_PARTICLES();
  SDL_DestroyMutex(particle_lock);
  particle_lock = nullptr;
}

void destroy_all_particles() {
  LOCK_PARTICLES();
  for (int slot = 0; slot < MAX_PARTICLE_SYSTEMS; ++slot) remove_particle_sys(slot);
  UNLOCK_PARTICLES();
}

void particle_system_bbox(const particle_definition* def, float x, float y, float z, float out[6]) {
  const particle_definition& d = *def;
  const bool s = d.random_mode != 0;
  axis_range box[3];
  if (d.kind == BURST_PARTICLE_SYS) {
    const float reach = BURST_REACH * std::sqrt(d.constraint > 0 ? d.constraint : 0.0f);
    for (axis_range& axis : box) axis = {-reach, reach};
  } else {
    axis_range start[3], speed[3], push[3];
    for (int i = 0; i < 3; ++i) {
      start[i] = draw_range(s, d.position_min[i], d.position_max[i]);
      speed[i] = draw_range(s, d.velocity_min[i], d.velocity_max[i]);
    }
    if (d.constraint > 0) {
      const float radius = std::sqrt(d.constraint);
      start[0] = start[1] = {-radius, radius};
    }
    const bool rising = d.kind == TELEPORTER_PARTICLE_SYS || d.kind == TELEPORT_PARTICLE_SYS ||
                        d.kind == BAG_PARTICLE_SYS;
    // The rising kinds move by a spread acceleration, fires and fountains by a uniform one.
    for (int i = 0; i < 3; ++i) push[i] = draw_range(rising, d.acceleration_min[i], d.acceleration_max[i]);
    if (rising) {
      // Until the slowest particle has risen as high as its kind lives.
      const double rise = d.kind == BAG_PARTICLE_SYS ? BAG_RISE : TELEPORT_RISE;
      const double climb = static_cast<double>(speed[2].low) + push[2].low;
      const double n = box_steps(climb > 0 ? rise / climb : -1.0);
      for (int i = 0; i < 3; ++i) {
        const double low = start[i].low + n * (static_cast<double>(speed[i].low) + push[i].low);
        const double high = start[i].high + n * (static_cast<double>(speed[i].high) + push[i].high);
        box[i] = {within_reach(std::fmin(start[i].low, low)), within_reach(std::fmax(start[i].high, high))};
      }
    } else {
      // Until the most lasting particle has faded: the highest start alpha over the slowest
      // fade.
      const axis_range alpha = draw_range(s, d.colour_min[3], d.colour_max[3]);
      const double fade = std::fmax(d.colour_change_min[3], d.colour_change_max[3]);
      const double n = alpha.high < 0 ? 0.0 : box_steps(fade < 0 ? alpha.high / -fade : -1.0);
      const double sum = n * (n + 1) / 2;
      for (int i = 0; i < 3; ++i) {
        const double low = start[i].low + n * speed[i].low + sum * push[i].low;
        const double high = start[i].high + n * speed[i].high + sum * push[i].high;
        box[i] = {within_reach(std::fmin(start[i].low, low)), within_reach(std::fmax(start[i].high, high))};
      }
    }
  }
  const float at[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    out[i] = box[i].low + at[i];
    out[i + 3] = box[i].high + at[i];
  }
}

int create_particle_sys(const particle_definition* def, int dynamic, float x, float y, float z) {
  if (!def) return -1;
  ensure_pools();
  auto* sys = static_cast<particle_system*>(calloc(1, sizeof(particle_system)));
  particle_fields particles = allocate_particle_fields(def->particle_count);
  if (!sys || !particles.x) {
    free(sys);
    free(particles.x);
    return -1;
  }
  LOCK_PARTICLES();
  int slot = 0;
  while (slot < MAX_PARTICLE_SYSTEMS && particle_systems[slot]) ++slot;
  if (slot == MAX_PARTICLE_SYSTEMS) {
    UNLOCK_PARTICLES();
    free(sys);
    free(particles.x);
    return -1;
  }
  sys->def = def;
  sys->x = x;
  sys->y = y;
  sys->z = z;
  sys->alive = def->particle_count;
  sys->time_to_live = def->time_to_live;
  sys->particles = particles;
  sys->light = def->light ? add_light(dynamic, x + def->light_offset[0], y + def->light_offset[1],
                                      z + def->light_offset[2], def->light_colour[0], def->light_colour[1],
                                      def->light_colour[2], 1.0f)
                          : MAX_LIGHTS;
  pool_cursor = particle_random() & (RANDOM_POOL - 1);
  {
    particle_maker maker(*def);
    for (int i = 0; i < def->particle_count; ++i) maker.make(*sys, i);
  }
  sys->cluster = cluster_at_cell(cell_trunc(x * 2.0), cell_trunc(y * 2.0));
  current_cluster = sys->cluster;
  particle_systems[slot] = sys;

  float box[6];
  particle_system_bbox(def, x, y, z, box);
  if (!dynamic && map_bbox_build_list)
    add_particle_system_to_build_list(map_bbox_build_list, static_cast<uint32_t>(slot), def->blend_source,
                                      def->blend_destination, box);
  else
    add_particle_system_to_bbox_tree(main_bbox_tree, static_cast<uint32_t>(slot), def->blend_source,
                                     def->blend_destination, box);
  UNLOCK_PARTICLES();
  return slot;
}

void update_particles() {
  if (particles_percentage == 0) return;
  ensure_pools();
  LOCK_PARTICLES();
  for (int slot = 0; slot < MAX_PARTICLE_SYSTEMS; ++slot) {
    particle_system* sys = particle_systems[slot];
    if (!sys || sys->time_to_live < 0) continue;
    update_system(*sys);
    if (sys->time_to_live > 0) --sys->time_to_live;
    if (sys->time_to_live == 0 && sys->alive == 0) remove_particle_sys(slot);
  }
  // Permanent systems move only while they are seen.
  const bbox_item* items = nullptr;
  uint32_t first = 0, last = 0;
  if (visible_particle_range(&items, &first, &last))
    for (uint32_t i = first; i < last; ++i) {
      particle_system* sys = system_of_item(items[i]);
      if (sys && sys->time_to_live < 0) update_system(*sys);
    }
  UNLOCK_PARTICLES();
}

void display_particles() {
  if (particles_percentage == 0) return;
  const bbox_item* items = nullptr;
  uint32_t first = 0, last = 0;
  if (!visible_particle_range(&items, &first, &last)) return;
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  unsigned source = GL_SRC_ALPHA, destination = GL_ONE;
  glBlendFunc(source, destination);
  LOCK_PARTICLES();
  // The tree lists the systems grouped by blend pair, so the pair changes seldom.
  for (uint32_t i = first; i < last; ++i) {
    const particle_system* sys = system_of_item(items[i]);
    if (!sys) continue;
    if (sys->def->blend_source != source || sys->def->blend_destination != destination) {
      source = sys->def->blend_source;
      destination = sys->def->blend_destination;
      glBlendFunc(source, destination);
    }
    if (use_point_particles)
      draw_point_particle_sys(*sys);
    else
      draw_text_particle_sys(*sys);
  }
  UNLOCK_PARTICLES();
  glDisable(GL_CULL_FACE);
  glPopAttrib();
}

void place_fire_particles_at_tile(int kind, int x, int y, float z) {
  add_particle_sys_with_sound(kind == 2 ? BIG_FIRE : SMALL_FIRE, 1, x * 0.5f + 0.25f, y * 0.5f + 0.25f, z);
}

void remove_fire_at_tile(int x, int y) {
  const float cx = x * 0.5f + 0.25f, cy = y * 0.5f + 0.25f;
  ec_recall_effects_at(ec::EC_CAMPFIRE, cx, cy);
  LOCK_PARTICLES();
  for (int slot = 0; slot < MAX_PARTICLE_SYSTEMS; ++slot) {
    const particle_system* sys = particle_systems[slot];
    if (sys && strncmp(sys->def->file_name, FIRE_PREFIX, strlen(FIRE_PREFIX)) == 0 && sys->x == cx && sys->y == cy)
      remove_particle_sys(slot);
  }
  UNLOCK_PARTICLES();
  stop_sounds_at_position(x, y);
}

void spawn_particle_system_at_tile(const char* file, int x, int y, int dynamic) {
  add_particle_sys_with_sound(file, dynamic, x * 0.5f + 0.25f, y * 0.5f + 0.25f,
                              terrain_height_at(static_cast<float>(x), static_cast<float>(y)));
}

void add_teleporters_from_list(const uint8_t* payload, size_t length) {
  byte_reader r = make_byte_reader(payload, length);
  const int count = reader_u16_le(r);
  LOCK_PARTICLES();
  for (int n = 0; n < count && reader_remaining(r) >= TELEPORTER_ENTRY_SIZE; ++n) {
    const int x = reader_u16_le(r);
    const int y = reader_u16_le(r);
    reader_skip(r, 1);
    if (x >= map_width * 6 || y >= map_height * 6) continue;
    const float z = terrain_height_at(static_cast<float>(x), static_cast<float>(y));
    const float position[3] = {x * 0.5f + 0.25f, y * 0.5f + 0.25f, z};
    add_particle_sys_with_sound(TELEPORTER, 1, position[0], position[1], z);
    const float rotation[3] = {0, 0, 0};
    const float white[3] = {1, 1, 1};
    add_3d_object(PORTAL, 1, 0, 1, position, rotation, white);
    block_path_cell(x, y);
  }
  UNLOCK_PARTICLES();
}

void add_lantern_fireflies(const object3d_instance* object) {
  if (!object) return;
  struct lantern {
    const char* name;
    float radius;
    float offset[3];
    bool rotated;
    float density;
  };
  static const lantern lanterns[] = {
      {"/lantern1.o3d", 0.25f, {0, 0, 0.25f}, true, 0.00625f}, {"/lantern2.o3d", 0.25f, {0, 0, 0.25f}, true, 0.005f},
      {"/lantern3.o3d", 0.25f, {0, 0, 0.25f}, true, 0.005f},   {"/light1.o3d", 0.33f, {0, 0, 2.85f}, true, 0.01f},
      {"/light2.o3d", 0.4f, {0, 0, 2.95f}, true, 0.0125f},     {"/light3.o3d", 0.33f, {-0.33f, 0, 3.5f}, true, 0.015f},
      {"/light4.o3d", 0.4f, {0, 0, 1.75f}, false, 0.0075f},
  };
  // Every lantern's name begins "/l": a name without that pair is none of them, and most
  // map objects are told so without a search for each.
  const char* slash = strchr(object->file_name, '/');
  while (slash && slash[1] != 'l') slash = strchr(slash + 1, '/');
  if (!slash) return;
  for (const lantern& l : lanterns) {
    if (!strstr(slash, l.name)) continue;
    ec_polygon_bounds bounds = ec_new_polygon_bounds();
    ec_bounds_add_vertex(bounds, 2.0f, l.radius);
    float offset[3] = {l.offset[0], l.offset[1], l.offset[2]};
    if (l.rotated) rotate_offset_xyz(offset, object->rot_x, object->rot_y, object->rot_z);
    ec_add_fireflies_effect(bounds, object->x + offset[0], object->y + offset[1], object->z + offset[2], 1.0f, 1.0f,
                            l.density, 1.0f);
    ec_free_polygon_bounds(bounds);
    return;
  }
}
