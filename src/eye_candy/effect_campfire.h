// The campfire: a burning fire that lasts until it is recalled. Twenty large still glow
// particles that the manager never thins out, and a steady flow of flames, flame cores and
// smoke that rise on a smoke mover and are pushed around objects standing over fires. Main
// thread only.
#pragma once

#include <cstdint>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class CampfireEffect : public Effect {
 public:
  CampfireEffect(EffectManager* manager, bool* dead_flag, Vec3* position, ObstructionList* obstruction_list,
                 uint16_t level_of_detail, float hue_, float saturation_, float scale);
  int kind() const override { return EC_CAMPFIRE; }
  bool step(Usec usec) override;

  float hue;
  float saturation;
  float scale;  // as asked
  float scaled_size;
  float root_size;
  SmokeMover flame_mover;
  ParticleMover glow_mover;
  FilledSphereSpawner spawner;
};

// Flame (state 0), flame core (1) or smoke (2).
class CampfireParticle final : public ParticleKind<CampfireParticle> {
 public:
  enum : uint16_t { FLAME = 0, CORE = 1, SMOKE = 2 };
  CampfireParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                   uint16_t kind_state, float hue, float saturation, float size_cap_base, float size_base,
                   uint16_t level);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.003f; }
  float burn_amount() override { return state == FLAME ? 1.0f : 0.0f; }
  float size_cap;
  uint16_t level;
};

// A glow particle: still, never thinned out, gone only on recall.
class CampfireBigParticle final : public ParticleKind<CampfireBigParticle> {
 public:
  CampfireBigParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                      uint16_t level, float hue, float saturation, float size_base);
  bool step(Usec) override { return !effect->recall; }
  int pick_texture() override;
  float base_light() override { return 0.003f; }
  bool removable() override { return false; }
};

}  // namespace ec
