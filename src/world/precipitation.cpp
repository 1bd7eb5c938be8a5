#include "world/precipitation.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "render/lights.h"
#include "render/sky_colours.h"
#include "render/sky_definitions.h"
#include "world/particles.h"

// Per map. Aligned so that none of the step's 32-byte stores straddles two cache lines.
alignas(32) precipitation_drop precipitation_drops[WEATHER_KINDS][MAX_DROPS_PER_KIND];
int precipitation_drop_count[WEATHER_KINDS] = {};

// Per run.
wind_state wind = {};
float weather_random_table[WEATHER_RANDOM_TABLE_SIZE + WEATHER_RANDOM_TABLE_REPEAT];
int weather_random_index = WEATHER_RANDOM_TABLE_SIZE - 1;

namespace {

// The drops' box reaches from 1 unit below the base height (where a drop goes back to the
// top) to 12 above; new drops start 2 to 12 units up.
constexpr float DROP_BOX_SIZE = 2.0f * DROP_BOX_HALF_SIZE;
constexpr float DROP_START_HEIGHT = 2.0f;
constexpr float DROP_START_SPREAD = 10.0f;
constexpr float DROP_FLOOR_DEPTH = 1.0f;
// The tail trails the head by this many seconds of its fall.
constexpr float DROP_TAIL_SECONDS = 0.02f;
constexpr int WIND_DIRECTION_SPREAD = 60;  // degrees: the target wanders +-30 around the base
// GL_LINES batches: drivers take large arrays in pieces anyway.
constexpr int LINE_BATCH_VERTICES = 1000;

// One corner of a camera-facing quad: texture u, v then position, 20 bytes.
struct quad_vertex {
  float u, v;
  float x, y, z;
};
constexpr int QUAD_CORNERS = 4;

// Per run: the corners' texture coordinates are fixed; positions are rewritten for every
// sprite kind drawn.
quad_vertex quad_buffer[MAX_DROPS_PER_KIND * QUAD_CORNERS];

// Per run: every number of the table as the factor 1.1 - 0.2 r it gives a velocity, in three
// rows by its place modulo 3 (the table's repeat included), so that the factors of eight
// drops' x, y or z, every third number, lie in a row. Made with the table.
constexpr int FACTOR_ROW_SIZE = (WEATHER_RANDOM_TABLE_SIZE + WEATHER_RANDOM_TABLE_REPEAT + 2) / 3;
float velocity_factors[3][FACTOR_ROW_SIZE];

// The factor of the table's number at place t, followed by those of t + 3, t + 6 ...
const float* factor_run(int t) { return &velocity_factors[t % 3][t / 3]; }

// Per map: the drops' heads as rows of x, y and z, the state the step moves. Eight of a row
// are read and written as they stand, where picking them out of precipitation_drops' head-
// and-tail pairs would cost the step more than its arithmetic; the pairs are written from
// them every frame and never read back. Entries from the kind's count on are stale; the
// rows run on past the last drop for the step's look ahead.
constexpr int HEAD_ROW_SIZE = MAX_DROPS_PER_KIND + 16;
struct head_rows {
  alignas(32) float x[HEAD_ROW_SIZE];
  alignas(32) float y[HEAD_ROW_SIZE];
  alignas(32) float z[HEAD_ROW_SIZE];
};
head_rows drop_heads[WEATHER_KINDS];

// Per run: whether the step takes the drops eight at a time, found at start-up; until then
// they go one by one.
bool step_by_eight = false;

// A step of one towards the target.
int step_towards(int value, int target) { return value + (target > value) - (target < value); }

// The table's numbers in order from a copy of its index, which the caller writes back once.
// take(3) hands out the next three in a row (the repeat after the table's end stands for its
// start) and moves the index on: a frame takes three numbers a drop, and a wrap test per
// number, or an index stored per number, would cost the step more than its arithmetic.
struct table_reader {
  int index;
  const float* take(int count) {
    const float* run = &weather_random_table[index + 1];
    index += count;
    if (index >= WEATHER_RANDOM_TABLE_SIZE) index -= WEATHER_RANDOM_TABLE_SIZE;
    return run;
  }
};

// A point of the box's top layer from three numbers: anywhere over the box, 2 to 12 units up.
void place_at_top(const float r[3], float p[3], float x, float y, float z) {
  p[0] = x - DROP_BOX_HALF_SIZE + DROP_BOX_SIZE * r[0];
  p[1] = y - DROP_BOX_HALF_SIZE + DROP_BOX_SIZE * r[1];
  p[2] = z + DROP_START_HEIGHT + DROP_START_SPREAD * r[2];
}

// Keeps a coordinate inside the box by one wrap of its width: a camera that moved further
// brings the drops in over the next frames.
float wrap_into_box(float value, float centre) {
  if (value < centre - DROP_BOX_HALF_SIZE) return value + DROP_BOX_SIZE;
  if (value > centre + DROP_BOX_HALF_SIZE) return value - DROP_BOX_SIZE;
  return value;
}

// What a frame's step of one kind needs besides the drops and the numbers.
struct drop_step {
  float drift[2];  // the wind's drift, units a second
  float speed;     // the kind's falling speed, units a second
  float seconds;   // the frame's length
  float x, y, z;   // the box's centre and base height
  float floor;     // z - 1: a head below it goes back to the top
};

// One drop by the rules: three numbers for its velocity, three more when it goes back to
// the top; the tail trails the new head.
void step_drop(precipitation_drop& drop, head_rows& heads, int i, table_reader& random, const drop_step& s) {
  const float* r = random.take(3);
  const float v[3] = {s.drift[0] * (1.1f - 0.2f * r[0]), s.drift[1] * (1.1f - 0.2f * r[1]),
                      -s.speed * (1.1f - 0.2f * r[2])};
  float p[3] = {heads.x[i], heads.y[i], heads.z[i]};
  if (p[2] < s.floor) {
    place_at_top(random.take(3), p, s.x, s.y, s.z);
  } else {
    p[0] = wrap_into_box(p[0] + v[0] * s.seconds, s.x);
    p[1] = wrap_into_box(p[1] + v[1] * s.seconds, s.y);
    p[2] += v[2] * s.seconds;
  }
  heads.x[i] = drop.p0[0] = p[0];
  heads.y[i] = drop.p0[1] = p[1];
  heads.z[i] = drop.p0[2] = p[2];
  for (int k = 0; k < 3; ++k) drop.p1[k] = p[k] - DROP_TAIL_SECONDS * v[k];
}

#if defined(__x86_64__) || defined(__i386__)
#define ORVANE_DROPS_BY_EIGHT 1
#endif

#ifdef ORVANE_DROPS_BY_EIGHT
// Eight drops at a time, one a lane, with the AVX instructions of processors that have them
// (the others take the drops one by one). The heads and the numbers are moved by exactly the
// operations, in the same order, of step_drop: every drop comes out bit for bit as step_drop
// leaves it.
#define ORVANE_AVX __attribute__((target("avx")))

// Four floats from each of two places, the low half from the first. (A broadcast read and a
// blend rather than an insert: the blend runs on every vector unit, the insert only on the
// two that every shuffle here needs.)
ORVANE_AVX inline __m256 halves(const float* low, const float* high) {
  return _mm256_blend_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)),
                         _mm256_broadcast_ps(reinterpret_cast<const __m128*>(high)), 0xf0);
}

// Rows a-d, each with drop j (0-3) in its low half and drop j + 4 in its high half, as the
// columns of their first three floats, in drop order.
ORVANE_AVX inline void columns_of_rows(__m256 a, __m256 b, __m256 c, __m256 d, __m256& x, __m256& y, __m256& z) {
  const __m256 ab_low = _mm256_unpacklo_ps(a, b), cd_low = _mm256_unpacklo_ps(c, d);
  const __m256 ab_high = _mm256_unpackhi_ps(a, b), cd_high = _mm256_unpackhi_ps(c, d);
  x = _mm256_shuffle_ps(ab_low, cd_low, _MM_SHUFFLE(1, 0, 1, 0));
  y = _mm256_shuffle_ps(ab_low, cd_low, _MM_SHUFFLE(3, 2, 3, 2));
  z = _mm256_shuffle_ps(ab_high, cd_high, _MM_SHUFFLE(1, 0, 1, 0));
}

// Eight runs of numbers, the j-th at starts[j], as the columns of their first three.
ORVANE_AVX inline void columns_of_runs(const float* r, const int8_t starts[8], __m256& a, __m256& b, __m256& c) {
  columns_of_rows(halves(r + starts[0], r + starts[4]), halves(r + starts[1], r + starts[5]),
                  halves(r + starts[2], r + starts[6]), halves(r + starts[3], r + starts[7]), a, b, c);
}

// a where the lane of mask is set, else b. (Not a blend instruction: with a comparison for
// its mask, the compiler turns one into eight tests and jumps when AVX is only the function's.)
ORVANE_AVX inline __m256 select(__m256 mask, __m256 a, __m256 b) {
  return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

// wrap_into_box on eight lanes: the wrap adds +16 or -16, and a lane that stays adds -0,
// which leaves every value, a -0 too, as it was.
ORVANE_AVX inline __m256 wrap_into_box(__m256 value, __m256 low, __m256 high) {
  const __m256 below = _mm256_cmp_ps(value, low, _CMP_LT_OQ);
  const __m256 above = _mm256_cmp_ps(value, high, _CMP_GT_OQ);
  const __m256 width = _mm256_and_ps(_mm256_or_ps(below, above), _mm256_set1_ps(DROP_BOX_SIZE));
  return _mm256_add_ps(value, _mm256_xor_ps(width, _mm256_andnot_ps(below, _mm256_set1_ps(-0.0f))));
}

// Eight drops' heads and tails, in rows of x, y and z, into their head-and-tail pairs from f
// on: within each half, two drops' twelve floats are three runs of four.
ORVANE_AVX inline void store_drops(float* f, __m256 x, __m256 y, __m256 z, __m256 tx, __m256 ty, __m256 tz) {
  __m256 runs[6];
  for (int pair = 0; pair < 2; ++pair) {
    const __m256 a = pair ? _mm256_unpackhi_ps(x, y) : _mm256_unpacklo_ps(x, y);       // x y of two drops
    const __m256 b = pair ? _mm256_unpackhi_ps(z, tx) : _mm256_unpacklo_ps(z, tx);     // z, tail x
    const __m256 c = pair ? _mm256_unpackhi_ps(ty, tz) : _mm256_unpacklo_ps(ty, tz);   // tail y z
    runs[3 * pair] = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
    runs[3 * pair + 1] = _mm256_blend_ps(c, a, 0xcc);
    runs[3 * pair + 2] = _mm256_shuffle_ps(b, c, _MM_SHUFFLE(3, 2, 3, 2));
  }
  for (int k = 0; k < 6; k += 2) {
    _mm256_storeu_ps(f + 4 * k, _mm256_permute2f128_ps(runs[k], runs[k + 1], 0x20));
    _mm256_storeu_ps(f + 24 + 4 * k, _mm256_permute2f128_ps(runs[k], runs[k + 1], 0x31));
  }
}

// Where each of eight drops' numbers start, for every set of them that goes back to the top
// (bit j for drop j): three numbers a drop, six for one going to the top; and how many the
// eight take together.
struct eight_runs {
  int8_t start[8];
  int8_t taken;
};
constexpr std::array<eight_runs, 256> EIGHT_RUNS = [] {
  std::array<eight_runs, 256> table{};
  for (int to_top = 0; to_top < 256; ++to_top) {
    int start = 0;
    for (int j = 0; j < 8; ++j) {
      table[to_top].start[j] = static_cast<int8_t>(start);
      start += (to_top >> j & 1) ? 6 : 3;
    }
    table[to_top].taken = static_cast<int8_t>(start);
  }
  return table;
}();

// How far ahead of the numbers in use the table is fetched into the cache: the eights with a
// drop going to the top read it at places no other read comes near, too seldom for the
// processor to see a stream in them.
constexpr int TABLE_FETCH_AHEAD = 128;  // numbers; the fetch reads 32 and stops at the repeat

// Which of the eight drops from i on are below the floor, bit j for drop i + j.
ORVANE_AVX inline int below_floor(const head_rows& heads, int i, __m256 floor) {
  return _mm256_movemask_ps(_mm256_cmp_ps(_mm256_load_ps(&heads.z[i]), floor, _CMP_LT_OQ));
}

// Steps the drops eight at a time while eight are left and returns how many it stepped.
ORVANE_AVX int step_drops_by_eight(precipitation_drop* drops, head_rows& heads, int count, table_reader& random,
                                   const drop_step& s) {
  const __m256 drift_x = _mm256_set1_ps(s.drift[0]), drift_y = _mm256_set1_ps(s.drift[1]);
  const __m256 fall = _mm256_set1_ps(-s.speed), seconds = _mm256_set1_ps(s.seconds);
  const __m256 floor = _mm256_set1_ps(s.floor), tail = _mm256_set1_ps(DROP_TAIL_SECONDS);
  const __m256 low_x = _mm256_set1_ps(s.x - DROP_BOX_HALF_SIZE), high_x = _mm256_set1_ps(s.x + DROP_BOX_HALF_SIZE);
  const __m256 low_y = _mm256_set1_ps(s.y - DROP_BOX_HALF_SIZE), high_y = _mm256_set1_ps(s.y + DROP_BOX_HALF_SIZE);
  int index = random.index;
  // The velocity factors of the next drop's x, y and z numbers are at factors[c] + q.
  const float* factors[3];
  int q = 0;
  auto factors_at = [&factors, &q](int at) {
    for (int c = 0; c < 3; ++c) factors[c] = factor_run(at + 1 + c);
    q = 0;
  };
  factors_at(index);
  // Which drops go to the top is known two eights ahead, so that the branch on it is settled
  // long before its eight's arithmetic: eight bits an eight, the current one lowest.
  int ahead = below_floor(heads, 0, floor) | below_floor(heads, 8, floor) << 8;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const int to_top_bits = ahead & 0xff;
    ahead = ahead >> 8 | below_floor(heads, i + 16, floor) << 8;
    const __m256 px = _mm256_load_ps(&heads.x[i]), py = _mm256_load_ps(&heads.y[i]);
    const __m256 pz = _mm256_load_ps(&heads.z[i]);
    const float* r = &weather_random_table[index + 1];
    const float* fetch = &weather_random_table[std::min(index + 1 + TABLE_FETCH_AHEAD, WEATHER_RANDOM_TABLE_SIZE)];
    _mm_prefetch(reinterpret_cast<const char*>(fetch), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(fetch + 16), _MM_HINT_T0);
    __m256 ua, ub, uc;  // the velocity factors of x, y and z
    int taken;
    if (__builtin_expect(to_top_bits == 0, 1)) {
      ua = _mm256_loadu_ps(factors[0] + q);
      ub = _mm256_loadu_ps(factors[1] + q);
      uc = _mm256_loadu_ps(factors[2] + q);
      taken = 24;
    } else {
      const eight_runs& runs = EIGHT_RUNS[static_cast<size_t>(to_top_bits)];
      __m256 ra, rb, rc;
      columns_of_runs(r, runs.start, ra, rb, rc);
      const __m256 spread_base = _mm256_set1_ps(1.1f), spread = _mm256_set1_ps(0.2f);
      ua = _mm256_sub_ps(spread_base, _mm256_mul_ps(spread, ra));
      ub = _mm256_sub_ps(spread_base, _mm256_mul_ps(spread, rb));
      uc = _mm256_sub_ps(spread_base, _mm256_mul_ps(spread, rc));
      taken = runs.taken;
    }
    // Every drop takes a multiple of three numbers: the factors move on in their rows by a
    // third of them, and are found anew only when the index wraps.
    index += taken;
    q += taken / 3;
    if (index >= WEATHER_RANDOM_TABLE_SIZE) {
      index -= WEATHER_RANDOM_TABLE_SIZE;
      factors_at(index);
    }
    const __m256 vx = _mm256_mul_ps(drift_x, ua);
    const __m256 vy = _mm256_mul_ps(drift_y, ub);
    const __m256 vz = _mm256_mul_ps(fall, uc);
    __m256 hx = _mm256_add_ps(px, _mm256_mul_ps(vx, seconds));
    __m256 hy = _mm256_add_ps(py, _mm256_mul_ps(vy, seconds));
    // Heads leave the box seldom (the camera must move): the wrap is skipped unless one does.
    const __m256 leaving = _mm256_or_ps(
        _mm256_or_ps(_mm256_cmp_ps(hx, low_x, _CMP_LT_OQ), _mm256_cmp_ps(hx, high_x, _CMP_GT_OQ)),
        _mm256_or_ps(_mm256_cmp_ps(hy, low_y, _CMP_LT_OQ), _mm256_cmp_ps(hy, high_y, _CMP_GT_OQ)));
    if (__builtin_expect(_mm256_movemask_ps(leaving) != 0, 0)) {
      hx = wrap_into_box(hx, low_x, high_x);
      hy = wrap_into_box(hy, low_y, high_y);
    }
    __m256 hz = _mm256_add_ps(pz, _mm256_mul_ps(vz, seconds));
    if (__builtin_expect(to_top_bits != 0, 0)) {
      const eight_runs& runs = EIGHT_RUNS[static_cast<size_t>(to_top_bits)];
      const __m256 to_top = _mm256_cmp_ps(pz, floor, _CMP_LT_OQ);
      __m256 ta, tb, tc;
      columns_of_runs(r + 3, runs.start, ta, tb, tc);
      // place_at_top's sums, lane by lane.
      const __m256 width = _mm256_set1_ps(DROP_BOX_SIZE);
      hx = select(to_top, _mm256_add_ps(low_x, _mm256_mul_ps(width, ta)), hx);
      hy = select(to_top, _mm256_add_ps(low_y, _mm256_mul_ps(width, tb)), hy);
      hz = select(to_top,
                  _mm256_add_ps(_mm256_set1_ps(s.z + DROP_START_HEIGHT),
                                _mm256_mul_ps(_mm256_set1_ps(DROP_START_SPREAD), tc)),
                  hz);
    }
    _mm256_store_ps(&heads.x[i], hx);
    _mm256_store_ps(&heads.y[i], hy);
    _mm256_store_ps(&heads.z[i], hz);
    store_drops(drops[i].p0, hx, hy, hz, _mm256_sub_ps(hx, _mm256_mul_ps(tail, vx)),
                _mm256_sub_ps(hy, _mm256_mul_ps(tail, vy)), _mm256_sub_ps(hz, _mm256_mul_ps(tail, vz)));
  }
  random.index = index;
  return i;
}

// Whether this processor has the instructions of step_drops_by_eight.
bool can_step_by_eight() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}
#else
int step_drops_by_eight(precipitation_drop*, head_rows&, int, table_reader&, const drop_step&) { return 0; }
bool can_step_by_eight() { return false; }
#endif

void draw_lines(int kind, const float tint[3]) {
  const weather_definition& d = weather_definitions[kind];
  glLineWidth(d.size);
  glColor4f(d.colour[0] * tint[0], d.colour[1] * tint[1], d.colour[2] * tint[2], d.colour[3]);
  glVertexPointer(3, GL_FLOAT, 0, precipitation_drops[kind]);
  const int vertices = 2 * precipitation_drop_count[kind];
  for (int first = 0; first < vertices; first += LINE_BATCH_VERTICES)
    glDrawArrays(GL_LINES, first, std::min(LINE_BATCH_VERTICES, vertices - first));
}

void draw_quads(int kind, const float tint[3], const float m[16]) {
  const weather_definition& d = weather_definitions[kind];
  const float right[3] = {m[0], m[4], m[8]};
  const float up[3] = {m[1], m[5], m[9]};
  float a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = (right[k] + up[k]) * d.size;
    b[k] = (right[k] - up[k]) * d.size;
  }
  const int count = precipitation_drop_count[kind];
  for (int i = 0; i < count; ++i) {
    const float* p = precipitation_drops[kind][i].p0;
    quad_vertex* q = &quad_buffer[i * QUAD_CORNERS];
    const float signs[QUAD_CORNERS][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};  // -A, +B, +A, -B
    for (int c = 0; c < QUAD_CORNERS; ++c) {
      q[c].x = p[0] + signs[c][0] * a[0] + signs[c][1] * b[0];
      q[c].y = p[1] + signs[c][0] * a[1] + signs[c][1] * b[1];
      q[c].z = p[2] + signs[c][0] * a[2] + signs[c][1] * b[2];
    }
  }
  glColor4f(d.colour[0] * tint[0], d.colour[1] * tint[1], d.colour[2] * tint[2], d.colour[3]);
  bind_texture_handle(d.texture);
  glDrawArrays(GL_QUADS, 0, QUAD_CORNERS * count);
}

}  // namespace

void setup_precipitation() {
  for (int i = 0; i < WEATHER_RANDOM_TABLE_SIZE; ++i)
    weather_random_table[i] = static_cast<float>(weather_rand() * std::ldexp(1.0, -31));
  for (int i = 0; i < WEATHER_RANDOM_TABLE_REPEAT; ++i)
    weather_random_table[WEATHER_RANDOM_TABLE_SIZE + i] = weather_random_table[i];
  for (int t = 0; t < WEATHER_RANDOM_TABLE_SIZE + WEATHER_RANDOM_TABLE_REPEAT; ++t)
    velocity_factors[t % 3][t / 3] = 1.1f - 0.2f * weather_random_table[t];
  weather_random_index = WEATHER_RANDOM_TABLE_SIZE - 1;
  step_by_eight = can_step_by_eight();
  static const float CORNERS[QUAD_CORNERS][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < MAX_DROPS_PER_KIND * QUAD_CORNERS; ++i) {
    quad_buffer[i].u = CORNERS[i % QUAD_CORNERS][0];
    quad_buffer[i].v = CORNERS[i % QUAD_CORNERS][1];
  }
}

float next_weather_random() {
  table_reader random{weather_random_index};
  const float value = *random.take(1);
  weather_random_index = random.index;
  return value;
}

void clear_precipitation_drops() {
  for (int& count : precipitation_drop_count) count = 0;
}

void update_wind() {
  const float r = next_weather_random();
  const int target_direction =
      static_cast<int>(r * WIND_DIRECTION_SPREAD - WIND_DIRECTION_SPREAD / 2) + wind.base_direction;
  const float r2 = next_weather_random();
  const float s = static_cast<float>(wind.speed);
  const int target_speed =
      std::clamp(static_cast<int>(r2 * s / 5.0f - s / 10.0f) + wind.base_speed, 0, MAX_WIND_SPEED);
  wind.direction = step_towards(wind.direction, target_direction) % 360;
  wind.speed = step_towards(wind.speed, target_speed);
}

void update_precipitation_drops(int kind, int dt, float x, float y, float z) {
  if (kind <= 0 || kind >= WEATHER_KINDS) return;
  const weather_definition& d = weather_definitions[kind];
  const float share = static_cast<float>(particles_percentage) * weather_weights[kind] * d.density;
  const double wanted = static_cast<double>(share) * 0.01 * MAX_DROPS_PER_KIND;
  // A weight or density out of range (a bad definitions file) must not make a count outside
  // the array.
  const int n = std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, -1.0, 2.0 * MAX_DROPS_PER_KIND)) : 0;
  const int target = std::clamp(n, 0, MAX_DROPS_PER_KIND);
  int& count = precipitation_drop_count[kind];
  if (count > target) count = target;
  if (n <= 0) return;

  const double theta = wind.direction * M_PI / 180.0;
  const float drift[2] = {static_cast<float>(wind.speed * d.wind_effect * std::sin(theta)),
                          static_cast<float>(wind.speed * d.wind_effect * std::cos(theta))};
  // A copy, not the definition's fields: the drops' float stores could alias them, and the
  // step would read them again for every drop.
  const drop_step step{{drift[0], drift[1]}, d.speed, static_cast<float>(dt) / 1000.0f, x, y, z,
                       z - DROP_FLOOR_DEPTH};
  const float speed = step.speed;
  precipitation_drop* drops = precipitation_drops[kind];
  head_rows& heads = drop_heads[kind];
  table_reader random{weather_random_index};
  for (int i = step_by_eight ? step_drops_by_eight(drops, heads, count, random, step) : 0; i < count; ++i)
    step_drop(drops[i], heads, i, random, step);
  for (int i = count; i < target; ++i) {
    precipitation_drop& drop = drops[i];
    place_at_top(random.take(3), drop.p0, x, y, z);
    heads.x[i] = drop.p0[0];
    heads.y[i] = drop.p0[1];
    heads.z[i] = drop.p0[2];
    drop.p1[0] = drop.p0[0] - DROP_TAIL_SECONDS * drift[0];
    drop.p1[1] = drop.p0[1] - DROP_TAIL_SECONDS * drift[1];
    drop.p1[2] = drop.p0[2] + DROP_TAIL_SECONDS * speed;
  }
  weather_random_index = random.index;
  count = target;
}

void precipitation_light_tint(float out[3]) {
  float ambient[4], diffuse[4];
  blend_sky_table(SKY_TABLE_LIGHT_AMBIENT, light_minute, light_second, ambient);
  blend_sky_table(SKY_TABLE_LIGHT_DIFFUSE, light_minute, light_second, diffuse);
  for (int k = 0; k < 3; ++k) {
    out[k] = (ambient[k] + diffuse[k] + 0.2f) * 0.5f + 0.5f;
    if (lightning_active()) out[k] += 0.5f * LIGHTNING_COLOUR[k];
    out[k] = std::min(out[k], 1.0f);
  }
}

void draw_precipitation() {
  float tint[3];
  precipitation_light_tint(tint);
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);

  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_TEXTURE_2D);

  for (int k = 1; k < WEATHER_KINDS; ++k)
    if (!weather_definitions[k].sprites && precipitation_drop_count[k] > 0) draw_lines(k, tint);

  glLineWidth(1.0f);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(quad_vertex), &quad_buffer[0].x);
  glTexCoordPointer(2, GL_FLOAT, sizeof(quad_vertex), &quad_buffer[0].u);
  // Every kind, rain's too, may be drawn as sprites: a file that marks kind 1 so gets quads.
  for (int k = 1; k < WEATHER_KINDS; ++k)
    if (weather_definitions[k].sprites && precipitation_drop_count[k] > 0) draw_quads(k, tint, m);

  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_BLEND);
  glPopAttrib();
}
