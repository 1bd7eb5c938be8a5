// The wind effect and its creation calls. The effect makes no flake at construction: every
// step tops the flakes up towards its count (one over it at most), proposing places within 24
// units of the camera centre and keeping those inside its area. Main thread only.
#include "eye_candy/effect_wind.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
// 576 pi: the area of the 24-unit circle the flakes fill.
constexpr double CAMERA_CIRCLE_AREA = 1809.5574;
constexpr int DENSITY_DIVISOR = 25;
constexpr double GUST_SCALE = 0.5;
constexpr double GUST_BASE = 0.2;
constexpr double GUST_PER_ROOT_USEC = 0.00016;
constexpr float DRIFT_LIMIT = 3.5f;  // times max adjust
constexpr float VERTICAL_DRIFT_LIMIT = 0.15f;
constexpr double VERTICAL_DRIFT_HALF_LIFE_USEC = 300000.0;
constexpr float BIRTH_LIFT = 0.05f;
constexpr double FLOOR_LIFT = 0.05;
constexpr float CEILING_RISE = 4.0f;
constexpr float START_SPEED = 0.5f;  // times max adjust
// The field's clock: hundredths of a second, wrapping at 65,536 (655.36 s), in units of
// pi / 2000.
constexpr Usec FIELD_TICK_USEC = 10000;
constexpr Usec FIELD_WRAP = 65536;
constexpr float FIELD_TICK_ANGLE = 3.14159f / 2000.0f;
constexpr double PHASE_RANGE = 0.5;
constexpr float SETTLE_SPEED = 0.4f;   // units a second down to the floor
constexpr float LANDING_BRAKE = 8.0f;  // a landing divides the speed by at least this
constexpr float BOUNCE = -1.5f;
constexpr Usec OLD_AGE_USEC = 50000000;
// A flake farther than about 34 units from the camera centre rises away: 1152 squared units.
constexpr float FAR_DISTANCE_SQUARED = 1152.0f;
constexpr float CEILING_PULL_USEC = 2000000.0f;  // 0.5 units a second squared down
constexpr float RISE_USEC = 800000.0f;           // 1.25 units a second up
constexpr int BOUNCE_ONE_IN = 3;

struct wind_kind_row {
  int flake_factor;
  double delay_usec;  // the flake takes up the local wind within about this
  TextureKind texture;
};
constexpr wind_kind_row KINDS[3] = {{1, 100000.0, 9}, {3, 200000.0, 11}, {8, 300000.0, 12}};
constexpr TextureKind SHAPE_TEXTURES[3] = {9, 10, 8};

const wind_kind_row* row_of(int kind) { return kind >= 0 && kind < 3 ? &KINDS[kind] : nullptr; }

// Per run: the flakes made so far. A flake's number, spread by splitmix64 (made for counters),
// gives its phase and its bounce: slab slots that come back in a pattern would not.
uint64_t flakes_made = 0;

// splitmix64's step: a counter spread over all 64 bits.
uint64_t mix(uint64_t v) {
  v += 0x9e3779b97f4a7c15ull;
  v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
  v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
  return v ^ (v >> 31);
}

// density count x level x factor, held to what an int counts.
int32_t flakes_for(int32_t density_count, int level, int factor) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{density_count} * level * factor, INT32_MAX));
}

double field_term(double a, double b, double c, double x, double z, double f, double t) {
  return std::sin(a * x + f + b * z + c * t);
}
}  // namespace

int32_t wind_density_count(float density) {
  const double flakes = std::trunc(2.0 * static_cast<double>(density) * CAMERA_CIRCLE_AREA);
  if (!(flakes > 0.0)) return 0;
  return static_cast<int32_t>(std::min(flakes, static_cast<double>(INT32_MAX))) / DENSITY_DIVISOR;
}

WindEffect::WindEffect(EffectManager* manager, bool* dead_flag, Vec3* position, ObstructionList* obstruction_list,
                       BoundingRange* bounding_range, float hue_, float saturation_, float scale_, float density,
                       int wind_kind_, const Vec3& prevailing)
    : mover(this),
      spawner(bounding_range, &center, &manager->center, 1.0f),
      wind_kind(wind_kind_),
      center(*position),
      hue(hue_),
      saturation(saturation_),
      scale(scale_),
      prevailing_wind(prevailing),
      max_adjust(static_cast<float>(static_cast<double>(prevailing.magnitude()) * GUST_SCALE + GUST_BASE)),
      overall_wind(prevailing),
      density_count(wind_density_count(density)),
      max_particles(0) {
  base = manager;
  dead = dead_flag;
  pos = position;
  obstructions = obstruction_list;
  bounds = bounding_range;
  mover.base = manager;  // the mover was made before base was set
  LOD = manager->last_forced_LOD;
  max_particles = flakes_for(density_count, LOD, flake_factor());
}

int WindEffect::flake_factor() const {
  const wind_kind_row* row = row_of(wind_kind);
  return row ? row->flake_factor : 1;
}

void WindEffect::set_detail_level(float level) {
  Effect::set_detail_level(level);
  // The step multiplies by the kind's factor again before it uses the count.
  max_particles = flakes_for(density_count, LOD, 1);
}

Vec3 WindEffect::local_wind(const Vec3& at, float phase, Usec now) const {
  const double t = static_cast<float>((now / FIELD_TICK_USEC) % FIELD_WRAP) * FIELD_TICK_ANGLE;
  const double x = at.x, z = at.z, f = phase;
  const double a = std::fabs(static_cast<double>(at.y) - center.y) + 1.0;
  const double m = max_adjust;
  const double wx = field_term(0.5283, 0.7111, 0.6817, x, z, f, t) * field_term(1.2019, 0.5985, 1.5927, x, z, f, t) *
                    m / a;
  const double wy = field_term(0.4177, 1.3127, 1.1817, x, z, f, t) * field_term(0.5828, 0.6888, 2.1927, x, z, f, t) *
                    m * 2.0;
  const double wz = field_term(1.1944, 0.996, 1.6817, x, z, f, t) * field_term(0.6015, 1.4809, 1.4927, x, z, f, t) *
                    m / a;
  Vec3 w = overall_wind;
  w += Vec3(static_cast<float>(wx), static_cast<float>(wy), static_cast<float>(wz));
  return w;
}

bool WindEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  center = *pos;

  // Gusts: a random walk of the drift, capped, its vertical part dying away quickly.
  Vec3 w = random_direction(1.0f);
  w.y /= 2.0f;
  w = with_length(w, GUST_PER_ROOT_USEC * std::sqrt(static_cast<double>(usec)));
  adjust += w;
  const float cap = DRIFT_LIMIT * max_adjust;
  const float drift = adjust.magnitude();
  if (drift > cap) adjust = adjust * (cap / drift);
  if (std::fabs(adjust.y) > VERTICAL_DRIFT_LIMIT)
    adjust.y *= static_cast<float>(std::exp2(-static_cast<double>(usec) / VERTICAL_DRIFT_HALF_LIFE_USEC));
  overall_wind = prevailing_wind;
  overall_wind += adjust;

  max_particles = flakes_for(density_count, LOD, flake_factor());
  const int64_t shortfall = static_cast<int64_t>(max_particles) - static_cast<int64_t>(particles.size());
  if (shortfall < 0) return true;
  const int64_t attempts = std::min<int64_t>(shortfall + 1, WIND_ATTEMPTS_PER_STEP);
  const float floor = static_cast<float>(static_cast<double>(center.y) + FLOOR_LIFT);
  const float ceiling = center.y + CEILING_RISE;
  for (int64_t i = 0; i < attempts; ++i) {
    const Vec3 offset = spawner.next_position();
    if (offset.x == OUT_OF_BOUNDS) continue;
    const Vec3 at = offset + (base->center + Vec3(0.0f, BIRTH_LIFT, 0.0f));
    Vec3 velocity = random_direction(START_SPEED * max_adjust);
    velocity.y /= 2.0f;
    auto* flake = new WindParticle(this, &mover, at, velocity, wind_kind, hue, saturation, scale, floor, ceiling);
    if (!base->push_back_particle(flake)) return true;
  }
  return true;
}

WindParticle::WindParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                           int wind_kind_, float hue, float saturation, float scale, float min_height_,
                           float max_height_)
    : ParticleKind(effect_, mover_, position, velocity_, 1.0f),
      min_height(min_height_),
      max_height(max_height_),
      wind_kind(wind_kind_) {
  set_flare(*this, 1.0f, 1.0f, 1.0f);
  state = 0;
  const uint64_t h = mix(flakes_made++);
  phase = static_cast<float>(static_cast<double>(h >> 40) / static_cast<double>(uint64_t{1} << 24) * PHASE_RANGE);
  bounces = (h & 0xffff) % BOUNCE_ONE_IN == 0;

  // The colour's draws in the order hue, saturation, value; then the size's and the shape's.
  float hue_shift = 0.0f, saturation_factor = 0.0f, value = 0.0f;
  switch (wind_kind) {
    case 0:
      hue_shift = 0.08f * random_unit();
      saturation_factor = 0.5f + 0.4f * random_unit();
      value = 0.35f + 0.2f * random_unit();
      size = scale * 0.08f;
      alpha = 1.0f;
      shape = static_cast<int8_t>(rand() % 3);
      break;
    case 1:
      saturation_factor = 0.41f + 0.26f * random_unit();
      value = 0.6f;
      size = scale * (0.035f + 0.025f * random_unit());
      alpha = 0.9f;
      break;
    case 2:
      hue_shift = 0.67f;
      saturation_factor = 0.05f;
      value = 0.85f + 0.15f * random_unit();
      size = scale * (0.006f + 0.004f * random_unit());
      alpha = 0.7f;
      break;
    default:
      // A kind outside the table: a flake of size 1, drawn from atlas cell 0.
      alpha = 1.0f;
      break;
  }
  hsv_to_rgb(wrapped_hue(hue + hue_shift), std::min(1.0f, saturation_factor * saturation), value, color[0], color[1],
             color[2]);
}

bool WindParticle::step(Usec usec) {
  if (effect->recall) return false;
  auto* wind = static_cast<WindEffect*>(effect);
  const Usec now = get_time();
  const float t = usec_to_seconds(usec);

  const Vec3 w = wind->local_wind(pos, phase, now);
  const wind_kind_row* row = row_of(wind_kind);
  const double h = wind->delay_factor(usec, row ? row->delay_usec : KINDS[0].delay_usec);
  Vec3 blended = w * static_cast<float>(1.0 - h);
  blended += velocity * static_cast<float>(h);
  velocity = blended;

  if (pos.y < min_height) {
    const float k = (min_height - pos.y + 1.0f) * LANDING_BRAKE;
    velocity = velocity / k;
    pos.y = min_height;
    if (bounces) velocity.y *= BOUNCE;
  } else {
    pos.y = std::max(min_height, pos.y - SETTLE_SPEED * t);
  }

  if (state == 0) {
    const bool old = now > born && now - born > OLD_AGE_USEC;
    if (old) state = 1;
    const float dx = pos.x - base->center.x, dz = pos.z - base->center.z;
    if (dx * dx + dz * dz > FAR_DISTANCE_SQUARED) {
      state = 1;
    } else if (!old) {
      if (pos.y > max_height) velocity.y -= static_cast<float>(usec) / CEILING_PULL_USEC;
      const Vec3 r = pos - wind->center;
      if (std::sqrt(r.x * r.x + r.z * r.z) > wind->bounds->radius_at(std::atan2(r.x, r.z))) state = 1;
      return true;
    }
  }
  pos.y += static_cast<float>(usec) / RISE_USEC;
  return !(pos.y > 2.0f * max_height);
}

int WindParticle::pick_texture() {
  if (wind_kind == 0) return base->get_texture(SHAPE_TEXTURES[shape]);
  const wind_kind_row* row = row_of(wind_kind);
  return row ? base->get_texture(row->texture) : 0;
}

}  // namespace ec

namespace {
ec_effect_handle* add_wind(const char* call, int kind, ec_polygon_bounds bounds, float x, float y, float z, float hue,
                           float saturation, float scale, float density, float wind_x, float wind_y, float wind_z) {
  if (!ec_size_argument_ok(call, "scale", scale) || !ec_size_argument_ok(call, "density", density)) return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    h.second_position = ec::Vec3(wind_x, wind_z, -(wind_y + 0.25f));
    // The effect keeps the handle's copy: the caller frees its own bounds at once.
    if (bounds) h.bounds = *bounds;
    return new ec::WindEffect(&ec_manager, &h.dead, &h.position, &ec_active_obstructions, &h.bounds, hue, saturation,
                              scale, density, kind, h.second_position);
  });
}
}  // namespace

ec_effect_handle* ec_add_wind_effect_kind0(ec_polygon_bounds bounds, float x, float y, float z, float hue,
                                           float saturation, float scale, float density, float wind_x, float wind_y,
                                           float wind_z) {
  return add_wind("ec_add_wind_effect_kind0", 0, bounds, x, y, z, hue, saturation, scale, density, wind_x, wind_y,
                  wind_z);
}

ec_effect_handle* ec_add_wind_effect_kind1(ec_polygon_bounds bounds, float x, float y, float z, float hue,
                                           float saturation, float scale, float density, float wind_x, float wind_y,
                                           float wind_z) {
  return add_wind("ec_add_wind_effect_kind1", 1, bounds, x, y, z, hue, saturation, scale, density, wind_x, wind_y,
                  wind_z);
}
