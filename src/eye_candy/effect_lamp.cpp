// The lamp effect and its creation call. The flames are topped up towards 15 particles per
// level of detail (glow and halo counted), the glow towards 7 per level and never below 4
// per level; both refills grow with the step's length and with the shortfall, and fall with
// the square of the level. Main thread only.
#include "eye_candy/effect_lamp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
// Particles per level of detail: flames with everything else counted, and the glow's bounds.
constexpr int FLAMES_PER_LEVEL = 15;
constexpr int GLOW_MAX_PER_LEVEL = 7;
constexpr int GLOW_MIN_PER_LEVEL = 4;
// Microseconds that set how fast each refill answers its shortfall.
constexpr float FLAME_REFILL_USEC = 20000.0f;
constexpr float GLOW_REFILL_USEC = 9000.0f;
// A refill pass goes on while U^p stays below this; the floor keeps a zero U from counting.
constexpr float REFILL_STOP = 0.5f;
constexpr float REFILL_FLOOR = 0.0001f;
// Texture kinds of the atlas.
constexpr TextureKind FLAME_TEXTURE = 1;
constexpr TextureKind HALO_TEXTURE = 6;
// A flame's alpha halves every 0.4 s; below this it is gone.
constexpr double FLAME_HALF_LIFE_USEC = 400000.0;
constexpr float FLAME_MIN_ALPHA = 0.02f;
constexpr double GLOW_FADE_USEC = 32000000.0;
constexpr float GLOW_MIN_ALPHA = 0.03f;
// The flames' and the glow's fades over a step, the same for all of a step's particles.
HalvingFactor flame_fade;
HalvingFactor glow_fade;

// c = max(floor, U^p): a pass makes a particle while c stays below REFILL_STOP.
bool refill_goes_on(float p) { return std::max(REFILL_FLOOR, std::pow(random_unit(), p)) < REFILL_STOP; }

// The flame's base size b; U1 is drawn before U2.
float flame_size(uint16_t level) {
  const double u1 = random_unit();
  const double u2 = random_unit();
  return static_cast<float>((u2 * (u1 * 2.3) + 0.15) * 4.0 / (level + 2));
}

}  // namespace

LampEffect::LampEffect(EffectManager* manager, bool* dead_flag, Vec3* position, bool with_halo,
                       uint16_t level_of_detail, float hue_, float saturation_, float scale_)
    : flame_mover(this, 1.0f),
      glow_mover(this, 1.2f),
      halo_mover(this),
      spawner(0.0f),
      hue(hue_),
      saturation(saturation_),
      scale(scale_),
      flame_scale(with_halo ? scale_ : scale_ * 1.25f),
      root_size(std::sqrt(flame_scale)),
      halo(with_halo) {
  base = manager;
  dead = dead_flag;
  pos = position;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  // The movers were made before base was set.
  flame_mover.base = glow_mover.base = halo_mover.base = manager;
  spawner.radius = static_cast<float>(0.065 * root_size);

  for (int i = 1; LOD * 0.5f > static_cast<float>(i - 1); ++i) {
    Vec3 offset = spawner.next_position();
    offset.x *= 0.5f;
    offset.z *= 0.5f;
    offset.y = static_cast<float>(offset.y + 0.1 * root_size);
    if (!add_glow(offset)) break;
  }
  if (halo) {
    Vec3 at = *pos;
    at += Vec3(0.0f, 0.15f * root_size, 0.0f);
    base->push_back_particle(
        new LampFlareParticle(this, &halo_mover, at, Vec3(), static_cast<float>(0.65 * root_size)));
  }
}

bool LampEffect::add_glow(const Vec3& offset) {
  if (!base->has_room()) return false;
  Vec3 at = *pos;
  at += offset;
  auto* glow = new LampBigParticle(this, &glow_mover, at, LOD, saturation, flame_scale);
  if (!base->push_back_particle(glow)) return false;
  glow->counted = true;
  ++glow_count;
  return true;
}

bool LampEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  const float t = static_cast<float>(usec);
  const int level = LOD;
  const float level_squared = static_cast<float>(level * level);

  while (particles.size() < static_cast<size_t>(FLAMES_PER_LEVEL * level)) {
    const float p = static_cast<float>(FLAMES_PER_LEVEL * level - static_cast<int>(particles.size())) * t /
                    FLAME_REFILL_USEC / level_squared;
    if (!refill_goes_on(p) || !base->has_room()) break;
    Vec3 at = *pos;
    Vec3 offset = spawner.next_position();
    offset.y = static_cast<float>(offset.y + 0.11 * root_size);
    at += offset;
    const Vec3 velocity = random_direction(0.01f * root_size);
    if (!base->push_back_particle(
            new LampParticle(this, &flame_mover, at, velocity, LOD, hue, saturation, flame_scale)))
      break;
  }

  while (glow_count < GLOW_MAX_PER_LEVEL * level) {
    const float p = static_cast<float>(GLOW_MAX_PER_LEVEL * level - glow_count) * t / GLOW_REFILL_USEC / level_squared;
    // Below the least glow a particle is made whatever the draw says.
    if (!refill_goes_on(p) && glow_count >= GLOW_MIN_PER_LEVEL * level) return true;
    Vec3 offset = spawner.next_position();
    offset.y = static_cast<float>(offset.y * 1.6f + 0.1 * root_size);
    if (!add_glow(offset)) return true;
  }
  return true;
}

LampParticle::LampParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position, const Vec3& velocity_,
                           uint16_t level_, float hue, float saturation, float flame_scale)
    : ParticleKind(effect_, mover_, position, velocity_, flame_size(level_)), level(level_) {
  const float b = size;
  hsv_to_rgb(wrapped_hue(hue + (0.04f + 0.09f * random_unit())), std::min(1.0f, saturation * 0.4f), 1.0f, color[0],
             color[1], color[2]);
  alpha = std::min(1.0f, 7.0f / b);
  velocity = velocity / b;
  size = flame_scale * b;
  set_flare(*this, 1.0f, 0.0f, 2.0f);
}

bool LampParticle::step(Usec usec) {
  if (effect->recall || alpha < FLAME_MIN_ALPHA) return false;
  alpha = static_cast<float>(alpha * flame_fade(usec, FLAME_HALF_LIFE_USEC));
  return true;
}

int LampParticle::pick_texture() { return base->get_texture(FLAME_TEXTURE); }

LampBigParticle::LampBigParticle(LampEffect* effect_, ParticleMover* mover_, const Vec3& position, uint16_t level_,
                                 float saturation, float flame_scale)
    : ParticleKind(effect_, mover_, position, Vec3(), 1.0f), level(level_) {
  // The glow keeps its own orange whatever the flame's hue.
  hsv_to_rgb(0.02f + 0.07f * random_unit(), std::min(1.0f, saturation * 0.7f), 1.0f, color[0], color[1], color[2]);
  const float e = static_cast<float>((random_unit() + 2.0) * 9.0 / (level + 2));
  alpha = std::min(1.0f, 7.0f / e / static_cast<float>(level + 2));
  size = flame_scale * e;
  velocity = Vec3();
  set_flare(*this, 1.0f, 0.0f, 2.0f);
  state = (rand() % 3 == 0) ? 1 : 0;
}

LampBigParticle::~LampBigParticle() {
  if (counted) --static_cast<LampEffect*>(effect)->glow_count;
}

bool LampBigParticle::step(Usec usec) {
  if (effect->recall) return false;
  alpha = static_cast<float>(alpha - (1.0 - glow_fade(Usec{level} * usec, GLOW_FADE_USEC)));
  return alpha >= GLOW_MIN_ALPHA;
}

int LampBigParticle::pick_texture() { return base->get_texture(FLAME_TEXTURE); }

LampFlareParticle::LampFlareParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                     const Vec3& velocity_, float halo_size)
    : ParticleKind(effect_, mover_, position, velocity_, 9.5f * halo_size) {
  color[0] = 1.0f;
  color[1] = 0.5f;
  color[2] = 0.1f;
  alpha = 1.0f;
  velocity = Vec3();
  set_flare(*this, 1.2f, 0.5f, 0.01f);
}

int LampFlareParticle::pick_texture() { return base->get_texture(HALO_TEXTURE); }

}  // namespace ec

ec_effect_handle* ec_add_lamp_effect(int level_of_detail, float x, float y, float z, float hue, float saturation,
                                     float scale) {
  if (!ec_size_argument_ok("ec_add_lamp_effect", "scale", scale)) return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    return new ec::LampEffect(&ec_manager, &h.dead, &h.position, use_lamp_halo != 0,
                              static_cast<uint16_t>(level_of_detail), hue, saturation, scale);
  });
}

void ec_refresh_lamp_halos(int player_cluster) {
  const bool halo = use_lamp_halo != 0;
  // By index: the new lamps join the end of the list, and need no refresh.
  const size_t count = references.size();
  for (size_t i = 0; i < count; ++i) {
    ec_effect_handle& h = *references[i];
    if (h.dead || !h.effect || h.effect->kind() != ec::EC_LAMP || h.effect->recall) continue;
    // Only a lamp of this file carries a halo flag to compare.
    auto* lamp = dynamic_cast<ec::LampEffect*>(h.effect);
    if (!lamp || lamp->halo == halo) continue;
    const int cluster = ec::effect_cluster(lamp);
    if (cluster != 0 && cluster != player_cluster) continue;
    // The old lamp's colour is kept: a lamp of a map code may be of any hue.
    const ec::Vec3 at = h.position;
    ec_add_lamp_effect(lamp->LOD, at.x, -at.z, at.y, lamp->hue, lamp->saturation, lamp->scale);
    lamp->recall = true;
    ec_cleanup_pending = true;
  }
}
