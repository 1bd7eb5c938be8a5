// The campfire effect and its creation call. The glow is made once; the flames, cores and
// smoke are topped up towards 100 particles per level of detail (the glow counted), each
// further particle of a step made with a chance that grows with the step's length. Main
// thread only.
#include "eye_candy/effect_campfire.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "eye_candy/eye_candy_interface.h"

namespace ec {

namespace {
constexpr int GLOW_PARTICLES = 20;
constexpr int PARTICLES_PER_LEVEL = 100;
// The refill's chance per particle is set against steps of this length.
constexpr double REFILL_USEC = 80000.0;
// Refilling goes on while r^(level x k) is below this. At level 10 a 16 ms step has k = 0.2 and so
// an exponent of 2, which passes while r is under about 0.71; an 80 ms step passes while r is
// under about 0.93.
constexpr double REFILL_STOP = 0.5;
constexpr double REFILL_FLOOR = 1e-4;
constexpr double SMOKE_SHARE = 0.15;
constexpr TextureKind FLAME_TEXTURE = 1;
constexpr TextureKind SMOKE_TEXTURE = 4;
// The flames' fade over a step, the same for all of a step's particles of one level.
HalvingFactor flame_fade;

// Flames, cores and glow: a little redder than the fire's hue, almost its saturation, bright.
void flame_colour(Particle& p, float hue, float saturation) {
  hsv_to_rgb(wrapped_hue(hue + 0.03f + 0.1f * random_unit()), std::min(1.0f, saturation * 0.8f), 1.0f, p.color[0],
             p.color[1], p.color[2]);
}
}  // namespace

CampfireEffect::CampfireEffect(EffectManager* manager, bool* dead_flag, Vec3* position,
                               ObstructionList* obstruction_list, uint16_t level_of_detail, float hue_,
                               float saturation_, float scale_)
    : hue(hue_),
      saturation(saturation_),
      scale(scale_),
      scaled_size(static_cast<float>(0.7 * scale_)),
      root_size(std::sqrt(scaled_size)),
      flame_mover(this, 1.0f),
      glow_mover(this),
      spawner(0.15f * root_size) {
  base = manager;
  dead = dead_flag;
  pos = position;
  obstructions = obstruction_list;
  LOD = manager->last_forced_LOD;
  desired_LOD = level_of_detail;
  // The movers were made before base was set.
  flame_mover.base = glow_mover.base = manager;

  // The glow does not depend on the level, so a fire at level 0 still has it although step then
  // adds nothing.
  for (int i = 0; i < GLOW_PARTICLES; ++i) {
    Vec3 at = *pos;
    at += spawner.next_position() * 1.3f;
    at.y += 0.15f;
    if (!base->push_back_particle(
            new CampfireBigParticle(this, &glow_mover, at, Vec3(), LOD, hue, saturation, root_size)))
      break;
  }
}

// Without a recall this returns true even when no particles are left, so the fire does not burn
// out by itself. After a recall it lasts until its particles are gone.
bool CampfireEffect::step(Usec usec) {
  if (recall) return !particles.empty();
  const double k = static_cast<double>(usec) / REFILL_USEC;
  const uint16_t level = LOD;
  while (particles.size() < static_cast<size_t>(PARTICLES_PER_LEVEL * level)) {
    if (std::max(REFILL_FLOOR, std::pow(static_cast<double>(random_unit()), level * k)) >= REFILL_STOP) return true;
    // Asked before a particle is built, to spare the work when the manager is full; the push below
    // can still refuse.
    if (!base->has_room()) return true;
    Vec3 at = *pos;
    uint16_t kind_state;
    if (rand() & 1) {
      kind_state = CampfireParticle::CORE;
      at += spawner.next_position() * 0.3f;
      at.y += 0.12f;
    } else if (random_unit() < SMOKE_SHARE) {
      kind_state = CampfireParticle::SMOKE;
      at += spawner.next_position();
      at.y += 0.2f + 0.5f * random_unit();
    } else {
      kind_state = CampfireParticle::FLAME;
      at += spawner.next_position();
      at.y += 0.07f;
    }
    Vec3 velocity = random_direction(0.3f * root_size);
    // Halves the random vertical part and adds a steady rise, 0.14 at scale 1, so the particles
    // tend upward.
    velocity.y = velocity.y * 0.5f + 0.2f * scaled_size;
    if (kind_state == CampfireParticle::SMOKE) velocity = velocity * 1.5f;
    if (!base->push_back_particle(new CampfireParticle(this, &flame_mover, at, velocity, kind_state, hue, saturation,
                                                       scaled_size, root_size, level)))
      return true;
  }
  return true;
}

// The state is set first because colour, size and alpha all branch on it.
CampfireParticle::CampfireParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                   const Vec3& velocity_, uint16_t kind_state, float hue, float saturation,
                                   float size_cap_base, float size_base, uint16_t level_)
    : ParticleKind(effect_, mover_, position, velocity_, 1.0f), level(level_) {
  state = kind_state;
  if (state == SMOKE) {
    const float hue_r = random_unit();
    const float saturation_r = random_unit();
    const float value_r = random_unit();
    hsv_to_rgb(wrapped_hue(hue + 0.9f + 0.2f * hue_r), std::min(1.0f, saturation * 0.2f * saturation_r),
               0.2f * value_r, color[0], color[1], color[2]);
  } else {
    flame_colour(*this, hue, saturation);
  }
  size = static_cast<float>((1.0 + 4.0 * random_unit()) * size_base * 9.5 / (5 + level));
  size_cap = static_cast<float>(size_cap_base * 270.0 / (level + 10));
  // At level 10 this ranges from 0.5 to 1.0. At level 0 it can reach about 1.17, which the loop
  // below brings back under the limit.
  alpha = static_cast<float>(1.0 - (level + 20) / 60.0 + 0.5 * random_unit());
  if (state == SMOKE) {
    size *= 1.9f;
    alpha = std::min(static_cast<float>(1.0 - 0.07 * level), 2.0f * alpha);
  }
  // Trades excess alpha for size and keeps their product: an alpha of 1.1 becomes 0.77 while the
  // size grows by 1 / 0.7.
  while (alpha > 1.0f) {
    alpha *= 0.7f;
    size /= 0.7f;
  }
  // Larger particles move more slowly. This must follow the size changes above; the later cut for
  // cores and smoke deliberately leaves the speed alone.
  velocity = velocity / size;
  set_flare(*this, 1.5f, 0.3f, 5.0f);
  if (state != FLAME) size *= 0.7f;
}

bool CampfireParticle::step(Usec usec) {
  if (effect->recall) return false;
  // Higher levels let particles fade further before removal: the limit is 0.12 at level 0 and 0.02
  // at level 10.
  if (alpha < 0.12f - 0.01f * level) return false;
  const double half = flame_fade(usec, 3000000.0 - 200000.0 * level);
  const float f = static_cast<float>(half * half);
  // For f = 0.98 a flame keeps about 0.976 of its alpha, a core 0.98 and smoke 0.991, so flames go
  // first and smoke lingers.
  switch (state) {
    case FLAME:
      alpha *= 0.4f + 0.6f * f * f;
      break;
    case CORE:
      alpha *= f;
      break;
    default:
      alpha *= 0.55f + 0.45f * f;
      break;
  }
  // Flames and cores lose sideways speed but not their rise, which draws the fire into a column;
  // smoke keeps spreading.
  if (state != SMOKE) {
    velocity.x *= f;
    velocity.z *= f;
  }
  // Dividing by f makes the particle swell as it fades, by about 0.6 percent for f = 0.98, up to
  // its cap.
  size = std::min(size_cap, 0.7f * size + 0.3f * size / f);
  return true;
}

// Cores have the flame colours but are drawn with the smoke texture.
int CampfireParticle::pick_texture() { return base->get_texture(state == FLAME ? FLAME_TEXTURE : SMOKE_TEXTURE); }

CampfireBigParticle::CampfireBigParticle(Effect* effect_, ParticleMover* mover_, const Vec3& position,
                                         const Vec3& velocity_, uint16_t level, float hue, float saturation,
                                         float size_base)
    : ParticleKind(effect_, mover_, position, velocity_, 1.0f) {
  flame_colour(*this, hue, saturation);
  const float e = 3.0f * (2.0f + random_unit());
  // e lies between 6 and 9 and also sets the size, so a bigger glow is fainter: e = 7 at level 10
  // gives 1 / 6.
  alpha = std::min(1.0f, static_cast<float>(7.0 / e / (level / 10.0 + 5.0)));
  size = size_base * e;
  velocity = Vec3();
  set_flare(*this, 1.0f, 0.0f, 2.0f);
}

int CampfireBigParticle::pick_texture() { return base->get_texture(FLAME_TEXTURE); }

}  // namespace ec

ec_effect_handle* ec_add_campfire_effect(int level_of_detail, float x, float y, float z, float hue,
                                         float saturation, float scale) {
  // A refused scale returns null before any handle or effect exists. The effect made below points
  // into its handle, which must therefore outlive it.
  if (!ec_size_argument_ok("ec_add_campfire_effect", "scale", scale)) return nullptr;
  return ec_start_effect(ec_point_e(x, y, z), [&](ec_effect_handle& h) {
    return new ec::CampfireEffect(&ec_manager, &h.dead, &h.position, &ec_fire_obstructions,
                                  static_cast<uint16_t>(level_of_detail), hue, saturation, scale);
  });
}
