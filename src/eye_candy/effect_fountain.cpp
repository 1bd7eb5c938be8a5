// The fountain effect and its creation call. The stream owes the step's microseconds and pays
// one drop for every max(3, 10 - level) spawn intervals; a refused drop drops what is owed.
// Main thread only.
#include "eye_candy/effect_fountain.h"

#include <algorithm>
#include <cmath>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
// The spawn interval at level 1, microseconds; a level divides it in 16-bit integers.
constexpr uint16_t LEVEL_ONE_INTERVAL = 15000;
constexpr int INTERVALS_FROM = 10;
constexpr int FEWEST_INTERVALS = 3;
// Drops splash this far above the creator's elevation.
constexpr double SPLASH_ABOVE = 0.1;
constexpr TextureKind DROP_TEXTURE = 1;
constexpr TextureKind SPLASH_TEXTURE = 7;
// Alpha half-lives of a flying and a splashed drop, microseconds; a splash is gone below the
// least alpha.
constexpr double FLYING_HALF_LIFE = 2500000.0;
constexpr double SPLASHED_HALF_LIFE = 200000.0;
constexpr float MIN_ALPHA = 0.02f;
// A base fountain's drops are this many times fainter.
constexpr float BASE_FAINTER = 9.0f;

uint32_t interval_at(uint16_t level) {
  // The manager's level never falls below 1; a caller's that rounds to 0 must not divide.
  return static_cast<uint16_t>(LEVEL_ONE_INTERVAL / std::max<uint16_t>(level, 1));
}

float size_cap_at(float scale, double level) { return static_cast<float>(scale * 3.0 * 90.0 / (level + 10.0)); }

// A drop's size grows towards its cap as its alpha falls by f.
void fade_and_grow(FountainParticle& p, HalvingFactor& halving, double half_life, Usec usec) {
  const auto f = static_cast<float>(halving(usec, half_life));
  p.alpha *= f;
  p.size = std::min(p.size_cap, 0.75f * p.size + 0.25f * p.size / f);
}
}  // namespace

FountainEffect::FountainEffect(EffectManager* manager, bool* dead_flag, Vec3* position, bool base_flag_,
                               uint16_t level_of_detail, float hue_, float saturation_, float elevation,
                               float scale_)
    : hue(hue_),
      saturation(saturation_),
      base_flag(base_flag_),
      splash_height(static_cast<float>(elevation + SPLASH_ABOVE)),
      scale(scale_),
      root(std::sqrt(scale_)),
      spawn_interval(interval_at(level_of_detail)),
      drop_size_cap(size_cap_at(scale_, level_of_detail)),
      drop_size_base(static_cast<float>(root * 4.5 / (level_of_detail + 5.0))),
      mover(this),
      spawner(static_cast<float>(0.05 * root)) {
  base = manager;
  dead = dead_flag;
  pos = position;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  // The mover was made before base was set.
  mover.base = manager;
}

bool FountainEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  spawn_time += static_cast<float>(usec);
  while (spawn_time > 0.0f) {
    if (!base->has_room()) {
      spawn_time = 0.0f;
      return true;
    }
    Vec3 at = *pos;
    at += spawner.next_position();
    at += Vec3(0.0f, 0.1f * root, 0.0f);
    Vec3 sideways = random_direction(0.2f * root);
    sideways.y = 0.0f;
    const float speed = root * (0.15f + 0.1f * random_unit());
    Vec3 velocity = sideways * (speed / std::sqrt(std::max(1e-4f, sideways.magnitude_squared())));
    velocity.y = 1.2f * scale;
    if (!base->push_back_particle(new FountainParticle(this, &mover, at, velocity, base_flag, hue, saturation,
                                                       splash_height, root, drop_size_cap, drop_size_base))) {
      spawn_time = 0.0f;
      return true;
    }
    spawn_time -= static_cast<float>(std::max(FEWEST_INTERVALS, INTERVALS_FROM - static_cast<int>(LOD)) *
                                     static_cast<int64_t>(spawn_interval));
  }
  return true;
}

void FountainEffect::set_detail_level(float level) {
  if (!std::isfinite(level) || std::fabs(level - static_cast<float>(LOD)) < 1.0f) return;
  Effect::set_detail_level(level);
  drop_size_cap = size_cap_at(scale, level);
  drop_size_base = static_cast<float>(root * 6.0 / (level + 5.0));
  spawn_interval = interval_at(LOD);
}

FountainParticle::FountainParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                   const Vec3& velocity_, bool base_flag_, float hue, float saturation,
                                   float splash_height_, float splash_speed_, float size_cap_, float size_base)
    : ParticleKind(effect_, mover_, position, velocity_, (0.5f + 5.0f * random_unit()) * size_base),
      splash_height(splash_height_),
      base_flag(base_flag_),
      splash_speed(splash_speed_),
      size_cap(size_cap_) {
  hsv_to_rgb(wrapped_hue(hue + 0.6f), std::min(1.0f, saturation * 0.3f), 0.85f, color[0], color[1], color[2]);
  for (float& c : color) c *= 2.0f;
  alpha = splash_speed * 3.5f / size;
  if (base_flag) alpha /= BASE_FAINTER;
  alpha = std::min(1.0f, alpha);
  set_flare(*this, 1.5f, 0.3f, 5.0f);
  state = FLYING;
}

bool FountainParticle::step(Usec usec) {
  if (effect->recall) return false;
  static HalvingFactor splashed, flying;
  if (state == SPLASHED) {
    if (alpha < MIN_ALPHA) return false;
    fade_and_grow(*this, splashed, SPLASHED_HALF_LIFE, usec);
    return true;
  }
  fade_and_grow(*this, flying, FLYING_HALF_LIFE, usec);
  if (splash_height > pos.y) {
    // Put back onto the surface, it spreads out along it.
    state = SPLASHED;
    velocity = random_direction(splash_speed);
    velocity.y = -velocity.y / 10.0f;
    pos.y = splash_height;
  }
  return true;
}

int FountainParticle::pick_texture() {
  return base->get_texture(state == SPLASHED ? SPLASH_TEXTURE : DROP_TEXTURE);
}

}  // namespace ec

ec_effect_handle* ec_add_fountain_effect(int base, int level_of_detail, float x, float y, float z, float hue,
                                         float saturation, float elevation, float scale) {
  if (!ec_level_argument_ok("ec_add_fountain_effect", level_of_detail) ||
      !ec_divisor_argument_ok("ec_add_fountain_effect", "scale", scale))
    return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    return new ec::FountainEffect(&ec_manager, &h.dead, &h.position, base != 0,
                                  static_cast<uint16_t>(level_of_detail), hue, saturation, elevation, scale);
  });
}
