// The firefly effect and its creation call. The swarm is made whole at construction and
// topped up to one more than its count at every step. Main thread only.
#include "eye_candy/effect_firefly.h"

#include <algorithm>
#include <cmath>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
constexpr double SIZE_PER_SCALE = 0.35;
// Fireflies per unit of density: a quarter of pi 24 squared, the area of the culling circle.
constexpr double FIREFLIES_PER_DENSITY = 1809.5574 * 0.25;
// The first swarm starts and stays nearer the centre's height than the refills.
constexpr float FIRST_SPREAD = 0.125f;
constexpr float FIRST_BAND = 0.25f;
constexpr float REFILL_SPREAD = 0.25f;
constexpr float REFILL_BAND = 0.75f;
constexpr float START_SPEED = 0.4f;
constexpr float START_CLIMB = 0.25f;  // of the start speed, upwards
constexpr float HUE_SHIFT = 0.17f;
constexpr float SATURATION_FACTOR = 0.3f;
// One firefly in 2,000 blinks out at each step.
constexpr float BLINK_OUT_CHANCE = 0.0005f;
constexpr float WANDER_CLIMB = 0.3f;
constexpr float WANDER_PER_ROOT_USEC = 0.0005f;
constexpr float LEAST_SQUARED_LENGTH = 1e-4f;
constexpr float TOP_SPEED = 0.35f;
constexpr float LEAST_SPEED = 0.05f;
constexpr float DART_KICK = 0.3f;  // each sideways kick of a nearly stopped firefly, at most half of it
// The kicks reach the least speed within a few tries; this many is beyond any chance.
constexpr int MOST_DART_KICKS = 1000;
constexpr float CLIMB_LIMIT = 0.1f;
constexpr double CLIMB_HALF_LIFE_USEC = 300000.0;
constexpr float BAND_KICK = 0.125f;
constexpr TextureKind FIREFLY_TEXTURE = 6;

// v scaled to the length, a vector too short to have a direction taken as 1e-2 long.
Vec3 scaled_to(const Vec3& v, float length) {
  return v * (length / std::sqrt(std::max(LEAST_SQUARED_LENGTH, v.magnitude_squared())));
}

// The climb's slowing over a step, the same for all of a step's particles.
HalvingFactor climb_fade;

}  // namespace

FireflyEffect::FireflyEffect(EffectManager* manager, bool* dead_flag, Vec3* position,
                             ObstructionList* obstruction_list, BoundingRange* bounding_range, float hue_,
                             float saturation_, float density_, float scale_)
    : center(*position),
      hue(hue_),
      saturation(saturation_),
      density(density_),
      scale(scale_),
      firefly_size(static_cast<float>(SIZE_PER_SCALE * scale_)),
      firefly_count(0),
      mover(this, *position, bounding_range, 1.0f),
      spawner(bounding_range) {
  base = manager;
  dead = dead_flag;
  pos = position;
  obstructions = obstruction_list;
  bounds = bounding_range;
  mover.base = manager;  // the mover was made before base was set
  const double count = (1.0 + random_unit()) * static_cast<double>(density) * FIREFLIES_PER_DENSITY;
  // A density beyond any count the manager can hold is held to what an int counts.
  firefly_count = count > 0.0 ? static_cast<int>(std::min(count, 2147483647.0)) : 0;
  for (int i = 0; i < firefly_count; ++i)
    if (!add_firefly(FIRST_SPREAD, FIRST_BAND)) break;
}

bool FireflyEffect::add_firefly(float spread, float band) {
  if (!base->has_room()) return false;
  Vec3 at = center;
  at += spawner.next_position();
  at.y += (2.0f * random_unit() - 1.0f) * spread;
  Vec3 velocity = random_direction(START_SPEED);
  velocity.y *= START_CLIMB;
  const float low = center.y - band * random_unit();
  const float high = center.y + band * random_unit();
  return base->push_back_particle(
      new FireflyParticle(this, &mover, at, velocity, hue, saturation, firefly_size, low, high));
}

bool FireflyEffect::step(Usec) {
  if (recall) return !particles.empty();
  const int64_t shortfall = static_cast<int64_t>(firefly_count) - static_cast<int64_t>(particles.size());
  if (shortfall < 0) return true;
  for (int64_t i = 0; i <= shortfall; ++i)
    if (!add_firefly(REFILL_SPREAD, REFILL_BAND)) break;
  return true;
}

FireflyParticle::FireflyParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                 const Vec3& velocity_, float hue, float saturation, float size_, float min_height_,
                                 float max_height_)
    : ParticleKind(effect_, mover_, position, velocity_, size_), min_height(min_height_), max_height(max_height_) {
  hsv_to_rgb(wrapped_hue(hue + HUE_SHIFT), std::min(1.0f, saturation * SATURATION_FACTOR), 1.0f, color[0], color[1],
             color[2]);
  alpha = 1.0f;
  set_flare(*this, 8.0f, 0.2f, 0.13f);
}

bool FireflyParticle::step(Usec usec) {
  if (effect->recall) return false;
  if (random_unit() < BLINK_OUT_CHANCE) return false;

  Vec3 wander = random_direction(1.0f);
  wander.y *= WANDER_CLIMB;
  velocity += scaled_to(wander, std::sqrt(static_cast<float>(usec)) * WANDER_PER_ROOT_USEC);

  const float speed = velocity.magnitude();
  if (speed > TOP_SPEED) velocity = velocity * (TOP_SPEED / speed);
  if (speed < LEAST_SPEED) {
    // A firefly that nearly stops darts off sideways at full speed.
    for (int kick = 0; kick < MOST_DART_KICKS && velocity.magnitude() < LEAST_SPEED; ++kick) {
      const float kx = DART_KICK * random_unit() - DART_KICK / 2;
      const float kz = DART_KICK * random_unit() - DART_KICK / 2;
      velocity += Vec3(kx, 0.0f, kz);
    }
    velocity = scaled_to(velocity, TOP_SPEED);
  }
  if (std::fabs(velocity.y) > CLIMB_LIMIT)
    velocity.y *= static_cast<float>(climb_fade(usec, CLIMB_HALF_LIFE_USEC));

  if (pos.y < min_height) {
    velocity.y += (0.0001f + 0.9999f * random_unit()) * BAND_KICK;
    pos.y = min_height;
  }
  if (pos.y > max_height) {
    velocity.y -= (0.0001f + 0.9999f * random_unit()) * BAND_KICK;
    pos.y = max_height;
  }
  return true;
}

int FireflyParticle::pick_texture() { return base->get_texture(FIREFLY_TEXTURE); }

}  // namespace ec

ec_effect_handle* ec_add_fireflies_effect(ec_polygon_bounds bounds, float x, float y, float z, float hue,
                                          float saturation, float density, float scale) {
  if (!ec_size_argument_ok("ec_add_fireflies_effect", "density", density) ||
      !ec_size_argument_ok("ec_add_fireflies_effect", "scale", scale))
    return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    // The effect keeps the handle's copy: the caller frees its own bounds at once.
    if (bounds) h.bounds = *bounds;
    return new ec::FireflyEffect(&ec_manager, &h.dead, &h.position, &ec_active_obstructions, &h.bounds, hue,
                                 saturation, density, scale);
  });
}
