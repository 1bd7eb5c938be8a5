// The smoke effect and its creation call. The spawn clock owes the step's microseconds and
// pays one puff for every max(10 - level, 3) intervals; a refused puff drops what is owed, so
// that a full particle pool does not bring a burst of puffs later. Main thread only.
#include "eye_candy/effect_smoke.h"

#include <algorithm>
#include <cmath>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
// The spawn interval at level 1, microseconds; a level divides it.
constexpr uint32_t LEVEL_ONE_INTERVAL = 500000;
// A puff comes every (10 - level) intervals, but never more often than every third.
constexpr int INTERVALS_FROM = 10;
constexpr int FEWEST_INTERVALS = 3;
constexpr TextureKind SMOKE_TEXTURE = 4;
// A puff is gone below this alpha.
constexpr float MIN_ALPHA = 0.006f;
// Half-lives of the alpha loss and of the growth at root scale 1, microseconds.
constexpr double FADE_USEC = 60000000.0;
constexpr double GROWTH_USEC = 1500000.0;
// The wander's length per square root of a microsecond.
constexpr double WANDER = 0.00002;

// The constructor's and set_detail_level's opacity; the two use different numerators.
float alpha_scalar_at(double numerator, double level) {
  return static_cast<float>(numerator / (std::sqrt(level) + 1.0));
}
}  // namespace

SmokeEffect::SmokeEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint16_t level_of_detail,
                         float hue_, float saturation_, float scale_)
    : mover(this),
      spawner(static_cast<float>(0.2 * static_cast<double>(std::sqrt(scale_)))),
      hue(hue_),
      saturation(saturation_),
      scale(scale_),
      root_scale(std::sqrt(scale_)),
      max_size(scale_ * 270.0f / (static_cast<float>(level_of_detail) + 10.0f)),
      size_scalar(root_scale * 75.0f / (static_cast<float>(level_of_detail) + 5.0f)),
      alpha_scalar(alpha_scalar_at(5.5, level_of_detail)),
      interval(LEVEL_ONE_INTERVAL / level_of_detail) {
  base = manager;
  dead = dead_flag;
  pos = position;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  // The mover was made before base was set.
  mover.base = manager;
}

bool SmokeEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  count += static_cast<float>(usec);
  while (count > 0.0f) {
    if (!base->has_room()) {
      count = 0.0f;
      return true;
    }
    Vec3 at = *pos;
    at += spawner.next_position();
    Vec3 velocity = random_direction(0.015f);
    velocity.y = static_cast<float>(velocity.y + 0.3);
    if (!base->push_back_particle(new SmokeParticle(this, &mover, at, velocity, hue, saturation, root_scale, max_size,
                                                    size_scalar, alpha_scalar))) {
      count = 0.0f;
      return true;
    }
    count -= static_cast<float>(std::max(INTERVALS_FROM - static_cast<int>(LOD), FEWEST_INTERVALS)) *
             static_cast<float>(interval);
  }
  return true;
}

void SmokeEffect::set_detail_level(float level) {
  if (!std::isfinite(level) || std::fabs(level - static_cast<float>(LOD)) < 1.0f) return;
  Effect::set_detail_level(level);
  max_size = scale * 270.0f / (level + 10.0f);
  size_scalar = root_scale * 75.0f / (level + 5.0f);
  alpha_scalar = alpha_scalar_at(6.5, level);
  // The manager's level never falls below 1; a caller's that rounds to 0 must not divide.
  interval = LEVEL_ONE_INTERVAL / std::max<uint16_t>(LOD, 1);
}

SmokeParticle::SmokeParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                             float hue, float saturation, float root_scale_, float max_size_, float size_scalar,
                             float alpha_scalar)
    : ParticleKind(effect_, mover_, position, velocity_, (random_unit() + 0.5f) * size_scalar),
      root_scale(root_scale_),
      max_size(max_size_) {
  // Most puffs are dark grey; a few come lighter and more strongly tinted.
  const float shade = 0.6f * random_unit();
  const float c = shade * shade;
  const float hue_shift = random_unit();
  const float light = 0.15f * random_unit();
  hsv_to_rgb(wrapped_hue(hue + hue_shift), std::min(1.0f, c * saturation), light * light + c + 0.15f, color[0],
             color[1], color[2]);
  alpha = std::min(1.0f, (0.05f + 0.1f * random_unit()) * alpha_scalar);
  set_flare(*this, 1.0f, 1.0f, 1.0f);
  state = 0;
}

bool SmokeParticle::step(Usec usec) {
  if (effect->recall) return false;
  static HalvingFactor fade, growth;
  alpha -= static_cast<float>(1.0 - fade(usec, FADE_USEC * root_scale));
  if (alpha < MIN_ALPHA) return false;
  const float e = static_cast<float>(growth(usec, root_scale * GROWTH_USEC));
  size = std::min(max_size, size / e * 0.25f + size * 0.75f);
  Vec3 wander = random_direction(1.0f);
  wander.y /= 3.0f;
  const auto length = static_cast<float>(WANDER * std::sqrt(static_cast<double>(usec)));
  wander = wander * (length / std::sqrt(std::max(0.0001f, wander.magnitude_squared())));
  velocity += wander;
  return true;
}

int SmokeParticle::pick_texture() { return base->get_texture(SMOKE_TEXTURE); }

}  // namespace ec

ec_effect_handle* ec_add_smoke_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                      float scale) {
  if (!ec_level_argument_ok("ec_add_smoke_effect", level_of_detail) ||
      !ec_divisor_argument_ok("ec_add_smoke_effect", "scale", scale))
    return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    return new ec::SmokeEffect(&ec_manager, &h.dead, &h.position, static_cast<uint16_t>(level_of_detail), hue,
                               saturation, scale);
  });
}
