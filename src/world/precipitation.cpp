#include "world/precipitation.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/lights.h"
#include "render/sky_colours.h"
#include "render/sky_definitions.h"
#include "world/particles.h"

// Per map.
precipitation_drop precipitation_drops[WEATHER_KINDS][MAX_DROPS_PER_KIND];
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

// Per map: the drops' heads as rows of x, y and z, the state the step moves. Four of a row
// are read and written as they stand, where picking them out of precipitation_drops' head-
// and-tail pairs would cost the step more than its arithmetic; the pairs are written from
// them every frame and never read back. Entries from the kind's count on are stale.
struct head_rows {
  alignas(16) float x[MAX_DROPS_PER_KIND];
  alignas(16) float y[MAX_DROPS_PER_KIND];
  alignas(16) float z[MAX_DROPS_PER_KIND];
};
head_rows drop_heads[WEATHER_KINDS];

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
  drop.p1[0] = p[0] - DROP_TAIL_SECONDS * v[0];
  drop.p1[1] = p[1] - DROP_TAIL_SECONDS * v[1];
  drop.p1[2] = p[2] - DROP_TAIL_SECONDS * v[2];
}

#if defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define ORVANE_DROPS_BY_FOUR 1
#endif
#endif

#ifdef ORVANE_DROPS_BY_FOUR
// Four drops at a time, one a lane, in the compilers' generic vectors (SSE2 on x86-64, the
// baseline; NEON elsewhere). The heads' rows and the numbers, turned into rows of x, y and z
// in registers, are moved by exactly the operations, in the same order, of step_drop, and
// the new heads and tails turned into head-and-tail pairs: every drop comes out bit for bit
// as step_drop leaves it.
typedef float float4 __attribute__((vector_size(16)));
typedef int32_t int4 __attribute__((vector_size(16)));

inline float4 load4(const float* p) {
  float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, float4 v) { std::memcpy(p, &v, sizeof v); }
inline float4 splat(float f) { return float4{f, f, f, f}; }

// Bit j set for lane j of a comparison's result.
inline int lane_bits(int4 mask) {
#if defined(__SSE2__)
  return _mm_movemask_ps(reinterpret_cast<__m128>(mask));
#else
  return (mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8);
#endif
}

// The first three lanes of rows a-d as three columns.
inline void columns_of_rows(float4 a, float4 b, float4 c, float4 d, float4& x, float4& y, float4& z) {
  const float4 ab_low = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const float4 cd_low = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const float4 ab_high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const float4 cd_high = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  x = __builtin_shufflevector(ab_low, cd_low, 0, 1, 4, 5);
  y = __builtin_shufflevector(ab_low, cd_low, 2, 3, 6, 7);
  z = __builtin_shufflevector(ab_high, cd_high, 0, 1, 4, 5);
}

// Twelve numbers in a row, three a drop, as the columns of the drops' first, second and
// third numbers.
inline void columns_of_threes(const float* r, float4& a, float4& b, float4& c) {
  const float4 r0 = load4(r), r1 = load4(r + 4), r2 = load4(r + 8);
  const float4 a2b2a3b3 = __builtin_shufflevector(r1, r2, 2, 3, 5, 6);
  const float4 b0c0b1c1 = __builtin_shufflevector(r0, r1, 1, 2, 4, 5);
  a = __builtin_shufflevector(r0, a2b2a3b3, 0, 3, 4, 6);
  b = __builtin_shufflevector(b0c0b1c1, a2b2a3b3, 0, 2, 5, 7);
  c = __builtin_shufflevector(b0c0b1c1, r2, 1, 3, 4, 7);
}

// wrap_into_box on four lanes: the wrap adds +16 or -16, and a lane that stays adds -0,
// which leaves every value, a -0 too, as it was.
inline float4 wrap_into_box(float4 value, float low, float high) {
  const int4 below = value < splat(low);
  const int4 above = value > splat(high);
  const int4 width = reinterpret_cast<int4>(splat(DROP_BOX_SIZE));
  const int4 sign = reinterpret_cast<int4>(splat(-0.0f));
  return value + reinterpret_cast<float4>(((below | above) & width) ^ (~below & sign));
}

// Four drops' heads and tails, in rows of x, y and z, back into their head-and-tail pairs.
inline void store_drops(float* f, float4 x, float4 y, float4 z, float4 tx, float4 ty, float4 tz) {
  const float4 xy01 = __builtin_shufflevector(x, y, 0, 4, 1, 5);
  const float4 xy23 = __builtin_shufflevector(x, y, 2, 6, 3, 7);
  const float4 ztx01 = __builtin_shufflevector(z, tx, 0, 4, 1, 5);
  const float4 ztx23 = __builtin_shufflevector(z, tx, 2, 6, 3, 7);
  const float4 tyz01 = __builtin_shufflevector(ty, tz, 0, 4, 1, 5);
  const float4 tyz23 = __builtin_shufflevector(ty, tz, 2, 6, 3, 7);
  store4(f, __builtin_shufflevector(xy01, ztx01, 0, 1, 4, 5));
  store4(f + 4, __builtin_shufflevector(tyz01, xy01, 0, 1, 6, 7));
  store4(f + 8, __builtin_shufflevector(ztx01, tyz01, 2, 3, 6, 7));
  store4(f + 12, __builtin_shufflevector(xy23, ztx23, 0, 1, 4, 5));
  store4(f + 16, __builtin_shufflevector(tyz23, xy23, 0, 1, 6, 7));
  store4(f + 20, __builtin_shufflevector(ztx23, tyz23, 2, 3, 6, 7));
}

// Where each of four drops' numbers start, for every set of them that goes back to the top
// (bit j for drop j): three numbers a drop, six for one going to the top; and how many the
// four take together.
struct four_runs {
  int8_t start[4];
  int8_t taken;
};
constexpr four_runs runs_for(int to_top) {
  four_runs runs{};
  int start = 0;
  for (int j = 0; j < 4; ++j) {
    runs.start[j] = static_cast<int8_t>(start);
    start += (to_top >> j & 1) ? 6 : 3;
  }
  runs.taken = static_cast<int8_t>(start);
  return runs;
}
constexpr four_runs FOUR_RUNS[16] = {runs_for(0),  runs_for(1),  runs_for(2),  runs_for(3),
                                     runs_for(4),  runs_for(5),  runs_for(6),  runs_for(7),
                                     runs_for(8),  runs_for(9),  runs_for(10), runs_for(11),
                                     runs_for(12), runs_for(13), runs_for(14), runs_for(15)};

// Steps the drops four at a time while four are left and returns how many it stepped.
// Most fours have no drop below the floor and no head leaving the box: their twelve numbers
// lie in a row and the wrap is skipped; the others take the lanes' numbers where each
// starts and place the fallen heads at the top.
int step_drops_by_four(precipitation_drop* drops, head_rows& heads, int count, table_reader& random,
                       const drop_step& s) {
  const float4 drift_x = splat(s.drift[0]), drift_y = splat(s.drift[1]), fall = splat(-s.speed);
  const float4 seconds = splat(s.seconds), floor = splat(s.floor), tail = splat(DROP_TAIL_SECONDS);
  const float4 spread_base = splat(1.1f), spread = splat(0.2f);
  const float low_x = s.x - DROP_BOX_HALF_SIZE, high_x = s.x + DROP_BOX_HALF_SIZE;
  const float low_y = s.y - DROP_BOX_HALF_SIZE, high_y = s.y + DROP_BOX_HALF_SIZE;
  int index = random.index;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    float* f = drops[i].p0;
    const float4 px = load4(&heads.x[i]), py = load4(&heads.y[i]), pz = load4(&heads.z[i]);
    const int4 to_top = pz < floor;
    const int to_top_bits = lane_bits(to_top);
    const float* r = &weather_random_table[index + 1];
    float4 ra, rb, rc;
    if (__builtin_expect(to_top_bits == 0, 1)) {
      columns_of_threes(r, ra, rb, rc);
      index += 12;
    } else {
      const four_runs& runs = FOUR_RUNS[to_top_bits];
      columns_of_rows(load4(r + runs.start[0]), load4(r + runs.start[1]), load4(r + runs.start[2]),
                      load4(r + runs.start[3]), ra, rb, rc);
      index += runs.taken;
    }
    if (index >= WEATHER_RANDOM_TABLE_SIZE) index -= WEATHER_RANDOM_TABLE_SIZE;
    const float4 vx = drift_x * (spread_base - spread * ra);
    const float4 vy = drift_y * (spread_base - spread * rb);
    const float4 vz = fall * (spread_base - spread * rc);
    float4 hx = px + vx * seconds, hy = py + vy * seconds, hz = pz + vz * seconds;
    const int4 leaving = (hx < splat(low_x)) | (hx > splat(high_x)) | (hy < splat(low_y)) | (hy > splat(high_y));
    if (__builtin_expect(lane_bits(leaving) != 0, 0)) {
      hx = wrap_into_box(hx, low_x, high_x);
      hy = wrap_into_box(hy, low_y, high_y);
    }
    if (__builtin_expect(to_top_bits != 0, 0)) {
      const four_runs& runs = FOUR_RUNS[to_top_bits];
      float4 ta, tb, tc;
      columns_of_rows(load4(r + runs.start[0] + 3), load4(r + runs.start[1] + 3), load4(r + runs.start[2] + 3),
                      load4(r + runs.start[3] + 3), ta, tb, tc);
      // place_at_top's sums, lane by lane.
      hx = to_top ? splat(s.x - DROP_BOX_HALF_SIZE) + splat(DROP_BOX_SIZE) * ta : hx;
      hy = to_top ? splat(s.y - DROP_BOX_HALF_SIZE) + splat(DROP_BOX_SIZE) * tb : hy;
      hz = to_top ? splat(s.z + DROP_START_HEIGHT) + splat(DROP_START_SPREAD) * tc : hz;
    }
    store4(&heads.x[i], hx);
    store4(&heads.y[i], hy);
    store4(&heads.z[i], hz);
    store_drops(f, hx, hy, hz, hx - tail * vx, hy - tail * vy, hz - tail * vz);
  }
  random.index = index;
  return i;
}
#else
int step_drops_by_four(precipitation_drop*, head_rows&, int, table_reader&, const drop_step&) { return 0; }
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
  weather_random_index = WEATHER_RANDOM_TABLE_SIZE - 1;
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
  for (int i = step_drops_by_four(drops, heads, count, random, step); i < count; ++i)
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
