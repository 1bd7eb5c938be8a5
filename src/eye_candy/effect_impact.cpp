// The impact effect and its creation calls. The burst is made at once;
// afterwards each particle only moves and loses a random share of its alpha
// each step, until it is too faint to draw.
#include "eye_candy/effect_impact.h"

#include <algorithm>
#include <cmath>

#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/movers.h"

namespace ec {

namespace {

// Counted from the effect's birth. The particles normally fade out long before this.
constexpr Usec LIFETIME = 5000000;
constexpr float DEAD_ALPHA = 0.02f;
constexpr float SMALLEST_SHARE = 0.0001f;
// A higher kind gets no particles. KINDS, DIRECTION_SCALE and CALL_NAMES are indexed by kind, so a
// new kind needs a row in each, in the same order.
constexpr uint32_t LAST_KIND = ImpactEffect::BLOOD;
constexpr double LARGE_SPLASH_SHARE = 0.4;

// One row of the impact kinds: the speed in units of s = 0.44 sqrt(strength),
// the spread of the random part, particles per level, and the fade rate of the
// particles' alpha.
struct KindRow {
  double speed;
  float spread;
  int per_level;
  // Exponent per second of the random share in ImpactParticle::step; a larger value fades faster.
  float fade_rate;
};
// Rows stand in the order of the kind numbers. At level 10 the first four kinds ask for 500
// particles and blood for 200.
constexpr KindRow KINDS[] = {{2.0, 0.3f, 50, 4.0f},   // pink spray
                             {2.0, 0.3f, 50, 4.0f},   // pale spray
                             {2.5, 0.4f, 50, 2.0f},   // coloured sparks
                             {1.0, 0.7f, 50, 1.4f},   // green splash
                             {0.8, 0.7f, 20, 0.8f}};  // blood

// What one particle of a kind looks like, its random numbers drawn in a fixed
// order.
struct Look {
  TextureKind texture;
  float size_factor;
  float alpha;
  float rgb[3];
  // Passed on to the particle as state 1.
  bool without_burn;
};

// Sizes scale with s13, which is 1.3 times the strength. Random values go into named locals so
// that they are drawn in the order written.
Look look_of(uint32_t kind, float s13) {
  switch (kind) {
    case ImpactEffect::PINK_SPRAY:
      return {3, 0.3f * s13, 1.0f, {0.7f, 0.2f, 0.4f}, false};
    case ImpactEffect::PALE_SPRAY:
      return {3, 0.3f * s13, 1.0f, {0.9f, 0.9f, 0.9f}, false};
    case ImpactEffect::SPARKS: {
      const float r = random_unit();
      const float g = random_unit();
      const float b = random_unit();
      return {6, 0.35f * s13, 1.0f, {r, g, b}, false};
    }
    case ImpactEffect::GREEN_SPLASH: {
      // Two sorts of drop in one splash: about 40 percent are large, half transparent and marked
      // without burn, the rest are smaller, darker and opaque.
      if (random_unit() < LARGE_SPLASH_SHARE) {
        const float r = 0.2f + 0.2f * random_unit();
        const float g = 0.5f + 0.3f * random_unit();
        return {1, 0.6f * s13, 0.5f, {r, g, 0.2f}, true};
      }
      const float r = 0.1f * random_unit();
      const float g = 0.2f + 0.1f * random_unit();
      return {7, 0.3f * s13, 1.0f, {r, g, 0.2f}, false};
    }
    default: {
      // The fourth power makes most drops tiny and a few large: a draw of 0.5 gives about 0.03 of
      // s13, a draw near 1 about 0.52.
      const float size = std::pow(0.85f * random_unit(), 4.0f) * s13;
      const float r = 0.3f + 0.7f * random_unit();
      const float g = 0.15f + 0.1f * random_unit();
      const float b = 0.15f + 0.1f * random_unit();
      return {7, size, 0.5f, {r, g, b}, true};
    }
  }
}

}  // namespace

ImpactEffect::ImpactEffect(EffectManager *manager, bool *dead_flag, Vec3 *position, const Vec3 &direction,
                           uint32_t impact_kind_, float strength_, uint16_t level_of_detail)
    : velocity(direction), impact_kind(impact_kind_), strength(strength_) {
  base = manager;
  dead = dead_flag;
  pos = position;
  center = *position;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  // Must come before the table lookup. The kind is unsigned, so a negative number converted to it
  // is also turned away here.
  if (impact_kind > LAST_KIND) return;

  const KindRow &row = KINDS[impact_kind];
  // The square root tempers strong hits: strength 4 gives s = 0.88 and a pink spray speed of 1.76,
  // just twice that of strength 1. Sizes grow in direct proportion instead.
  const double s = 0.44 * static_cast<double>(std::sqrt(strength));
  const float s13 = static_cast<float>(static_cast<double>(strength) * 1.3);
  const double speed = row.speed * s;
  // Keeps the direction of the incoming velocity and replaces its length.
  velocity = with_length(velocity, speed);
  if (impact_kind == BLOOD)
    mover = std::make_unique<SimpleGravityMover>(this);
  else
    mover = std::make_unique<ParticleMover>(this);

  // ImpactParticle divides by the square root of the level, so level 0 must not get that far.
  if (LOD == 0) return;
  const int count = row.per_level * LOD;
  for (int i = 0; i < count; ++i) {
    // Subtracting the velocity throws the burst back against the given direction, with the random
    // part spreading it.
    Vec3 d = random_direction(row.spread) - velocity;
    // Blood drops are brought back to one speed, so the random part changes their direction alone.
    // The particle's constructor then varies the speed by size.
    if (impact_kind == BLOOD) d = with_length(d, speed);
    const Look look = look_of(impact_kind, s13);
    auto *p = new ImpactParticle(this, mover.get(), center, d, look.texture, look.size_factor, look.alpha, look.rgb[0],
                                 look.rgb[1], look.rgb[2], LOD, static_cast<int>(impact_kind));
    // Set after construction, which resets state to 0, and before the manager takes the particle.
    if (look.without_burn) p->state = 1;
    // A refusal ends the burst; particles already accepted stay.
    if (!base->push_back_particle(p)) break;
  }
}

Usec ImpactEffect::expiry_time() { return born + LIFETIME; }

// The base class first receives a random base size, about 0.45 to 1.95 at level 10, which then
// scales both speed and final size. More particles at a higher level are each smaller.
ImpactParticle::ImpactParticle(Effect *effect_, ParticleMover *mover_, const Vec3 &position, const Vec3 &velocity_,
                               TextureKind texture_kind_, float size_factor, float alpha_, float red, float green,
                               float blue, uint16_t level_, int impact_kind_)
    : ParticleKind(effect_, mover_, position, velocity_,
                   static_cast<float>((random_unit() + 0.3) * 15.0 / 3.16 / std::sqrt(static_cast<double>(level_)))),
      texture_kind(texture_kind_),
      level(level_),
      impact_kind(impact_kind_) {
  color[0] = red;
  color[1] = green;
  color[2] = blue;
  alpha = alpha_;
  // Larger particles are slower.
  const float b = size;
  // With a base size of 0.5 the speed doubles, with 1.5 it drops to two thirds.
  velocity = velocity / b;
  size = size_factor * b;
  set_flare(*this, 1.0f, 0.1f, 50.0f);
  state = 0;
}

// The particle ends by its alpha alone; the effect's recall is not consulted.
bool ImpactParticle::step(Usec usec) {
  const float t = usec_to_seconds(usec);
  // The clamp keeps the lookup inside the table for whatever kind number the particle was built
  // with.
  const float k = KINDS[std::clamp(impact_kind, 0, static_cast<int>(LAST_KIND))].fade_rate;
  const float c = std::pow(random_unit(), k * t);
  // The loss is subtracted, not multiplied in, so alpha really reaches the limit. For blood at
  // steps of 0.02 s the mean loss is about 0.016, so 0.5 lasts some 30 steps, or 0.6 s.
  alpha -= c > SMALLEST_SHARE ? 1.0f - c : 1.0f - SMALLEST_SHARE;
  return alpha >= DEAD_ALPHA;
}

// The green splash and blood add no light; the sprays and sparks do.
float ImpactParticle::base_light() { return impact_kind >= 3 ? 0.0f : 0.002f; }

}  // namespace ec

// ---- creation calls ----

namespace {

// How strongly the creator's direction is kept, by kind, before the constructor
// gives the burst its speed.
constexpr float DIRECTION_SCALE[] = {0.4f, 0.4f, 0.5f, 0.1f, 0.05f};
constexpr const char *CALL_NAMES[] = {"ec_add_impact_effect_kind0", "ec_add_impact_effect_kind1",
                                      "ec_add_impact_effect_kind2", "ec_add_impact_effect_kind3",
                                      "ec_add_damage_impact_effect"};

// Null when the strength is refused or the point is out of camera range; both are tested before a
// handle is made.
ec_effect_handle *impact(uint32_t kind, int level_of_detail, float x, float y, float z, float dx, float dy, float dz,
                         float strength) {
  if (!ec_size_argument_ok(CALL_NAMES[kind], "strength", strength)) return nullptr;
  if (!ec_in_camera_range(EC_SPAN_SHORT_BURST, x, y, z)) return nullptr;
  const ec::Vec3 direction = ec_point_e(dx, dy, dz);
  // The burst starts one whole direction vector back from the given point, so the vector's length
  // counts here: point x 5 with direction x 2 starts at x 3.
  const ec::Vec3 at = ec_point_e(x, y, z) - direction;
  const double n = static_cast<double>(direction.magnitude_squared());
  // The lower bound keeps a zero direction from dividing by zero and gives a zero velocity
  // instead. For directions longer than 0.01 the result has exactly the kind's scale as its
  // length.
  const ec::Vec3 velocity = direction * static_cast<float>(DIRECTION_SCALE[kind] / std::sqrt(std::max(0.0001, n)));
  return ec_start_effect(at, [&](ec_effect_handle &h) {
    return new ec::ImpactEffect(&ec_manager, &h.dead, &h.position, velocity, kind, strength,
                                static_cast<uint16_t>(level_of_detail));
  });
}

}  // namespace

ec_effect_handle *ec_add_impact_effect_kind0(int lod, float x, float y, float z, float dx, float dy, float dz,
                                             float strength) {
  return impact(0, lod, x, y, z, dx, dy, dz, strength);
}
ec_effect_handle *ec_add_impact_effect_kind1(int lod, float x, float y, float z, float dx, float dy, float dz,
                                             float strength) {
  return impact(1, lod, x, y, z, dx, dy, dz, strength);
}
ec_effect_handle *ec_add_impact_effect_kind2(int lod, float x, float y, float z, float dx, float dy, float dz,
                                             float strength) {
  return impact(2, lod, x, y, z, dx, dy, dz, strength);
}
ec_effect_handle *ec_add_impact_effect_kind3(int lod, float x, float y, float z, float dx, float dy, float dz,
                                             float strength) {
  return impact(3, lod, x, y, z, dx, dy, dz, strength);
}

namespace {
// Per run: what the damage handler asked for last, and how often.
ec_impact_request last_impact{};
int impact_count = 0;
}  // namespace

// The request is recorded and counted before impact makes its checks, so requests that end in null
// are included.
ec_effect_handle *ec_add_damage_impact_effect(int lod, float x, float y, float z, float dx, float dy, float dz,
                                              float strength) {
  last_impact = ec_impact_request{lod, {x, y, z}, {dx, dy, dz}, strength};
  ++impact_count;
  return impact(4, lod, x, y, z, dx, dy, dz, strength);
}

// Refers to the one stored record, which the next damage call overwrites; copy it to keep it.
// Before the first call its fields are zero.
const ec_impact_request &ec_last_damage_impact() { return last_impact; }
int ec_damage_impact_count() { return impact_count; }
