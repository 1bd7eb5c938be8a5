#include "world/precipitation.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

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
  const float seconds = static_cast<float>(dt) / 1000.0f;
  // Locals, not the definition's fields: the drops' float stores could alias them, and the
  // step would read them again for every drop.
  const float speed = d.speed, floor = z - DROP_FLOOR_DEPTH;
  precipitation_drop* drops = precipitation_drops[kind];
  table_reader random{weather_random_index};
  for (int i = 0; i < count; ++i) {
    precipitation_drop& drop = drops[i];
    const float* r = random.take(3);
    const float v[3] = {drift[0] * (1.1f - 0.2f * r[0]), drift[1] * (1.1f - 0.2f * r[1]),
                        -speed * (1.1f - 0.2f * r[2])};
    float p[3] = {drop.p0[0], drop.p0[1], drop.p0[2]};
    if (p[2] < floor) {
      place_at_top(random.take(3), p, x, y, z);
    } else {
      p[0] = wrap_into_box(p[0] + v[0] * seconds, x);
      p[1] = wrap_into_box(p[1] + v[1] * seconds, y);
      p[2] += v[2] * seconds;
    }
    drop.p0[0] = p[0];
    drop.p0[1] = p[1];
    drop.p0[2] = p[2];
    drop.p1[0] = p[0] - DROP_TAIL_SECONDS * v[0];
    drop.p1[1] = p[1] - DROP_TAIL_SECONDS * v[1];
    drop.p1[2] = p[2] - DROP_TAIL_SECONDS * v[2];
  }
  for (int i = count; i < target; ++i) {
    precipitation_drop& drop = drops[i];
    place_at_top(random.take(3), drop.p0, x, y, z);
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
