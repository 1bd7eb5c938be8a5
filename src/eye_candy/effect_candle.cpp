// The candle effect and its creation call. The flame is always refilled to 10 particles per
// level of detail; between 10 and 20 per level a further particle comes with a chance that
// grows with the shortfall and the step's length and falls with the square of the level.
// Main thread only.
#include "eye_candy/effect_candle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
// Particles per level of detail: always refilled to the first, by chance up to the second.
constexpr int SURE_PER_LEVEL = 10;
constexpr int MOST_PER_LEVEL = 20;
// The chance's exponent is set against steps of this length, microseconds.
constexpr double REFILL_USEC = 80.0;
constexpr double REFILL_STOP = 0.5;
constexpr double REFILL_FLOOR = 1e-4;
constexpr TextureKind FLAME_TEXTURE = 1;
// A particle of level 1 loses half its alpha in this many microseconds; higher levels faster.
constexpr double FADE_USEC = 42000000.0;
constexpr float MIN_ALPHA = 0.02f;
}  // namespace

CandleEffect::CandleEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint16_t level_of_detail,
                           float hue_, float saturation_, float scale_)
    : hue(hue_),
      saturation(saturation_),
      scale(scale_),
      root_size(std::sqrt(scale_)),
      mover(this, root_size),
      spawner(static_cast<float>(0.015 * root_size)) {
  base = manager;
  dead = dead_flag;
  pos = position;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  // The mover was made before base was set.
  mover.base = manager;
}

bool CandleEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  const int level = LOD;
  const size_t most = static_cast<size_t>(MOST_PER_LEVEL * level);
  const size_t sure = static_cast<size_t>(SURE_PER_LEVEL * level);
  while (true) {
    const size_t n = particles.size();
    if (n >= most) return true;
    const double q = static_cast<double>(most - n) * static_cast<double>(usec) / REFILL_USEC / (level * level);
    const bool by_chance = std::max(REFILL_FLOOR, std::pow(static_cast<double>(random_unit()), q)) < REFILL_STOP;
    if (!by_chance && n >= sure) return true;
    if (!base->has_room()) return true;
    Vec3 offset = spawner.next_position();
    offset.y += 0.1f * root_size;
    Vec3 at = *pos;
    at += offset;
    Vec3 velocity = random_direction(0.02f * root_size);
    velocity.y = 5.0f * velocity.y + 0.04f * root_size;
    if (!base->push_back_particle(
            new CandleParticle(this, &mover, at, velocity, LOD, hue, saturation, scale)))
      return true;
  }
}

CandleParticle::CandleParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                               uint16_t level_, float hue, float saturation, float scale)
    : ParticleKind(effect_, mover_, position, velocity_, 1.0f), level(level_) {
  hsv_to_rgb(wrapped_hue(hue + 0.03f + 0.08f * random_unit()), std::min(1.0f, saturation * 0.78f), 0.9f, color[0],
             color[1], color[2]);
  // At level 10 the size is scale x 1 to 1.5, at level 1 scale x 4 to 6; the alpha is 0.11
  // to 0.17 at every level.
  const float e = static_cast<float>(level) + 2.0f;
  const float f = (2.0f + random_unit()) * 6.0f / e;
  alpha = std::min(1.0f, 2.0f / f / e);
  size = scale * f;
  set_flare(*this, 1.0f, 0.0f, 2.0f);
  state = rand() % 3 == 0 ? 1 : 0;
}

bool CandleParticle::step(Usec usec) {
  if (effect->recall) return false;
  static HalvingFactor fade;
  alpha -= static_cast<float>(1.0 - fade(usec, FADE_USEC / level));
  return alpha >= MIN_ALPHA;
}

int CandleParticle::pick_texture() { return base->get_texture(FLAME_TEXTURE); }

}  // namespace ec

ec_effect_handle* ec_add_candle_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                       float scale) {
  if (!ec_size_argument_ok("ec_add_candle_effect", "scale", scale)) return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    return new ec::CandleEffect(&ec_manager, &h.dead, &h.position, static_cast<uint16_t>(level_of_detail), hue,
                                saturation, scale);
  });
}
