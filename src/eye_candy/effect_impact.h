// The impact: a one-off burst thrown from a point against a direction, stronger
// for a stronger hit, that fades out by itself within a few seconds. Blood
// (kind 4) falls under gravity; the sprays, sparks and splash of kinds 0 to 3
// fly straight. Every particle is made by the constructor. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"

namespace ec {

class ImpactEffect : public Effect {
 public:
  enum : uint32_t { PINK_SPRAY = 0, PALE_SPRAY = 1, SPARKS = 2, GREEN_SPLASH = 3, BLOOD = 4 };
  // The burst's speed and count come from the strength and the manager's last
  // forced level, whatever the desired level; a kind above 4 makes nothing.
  ImpactEffect(EffectManager *manager, bool *dead_flag, Vec3 *position, const Vec3 &direction, uint32_t impact_kind,
               float strength, uint16_t level_of_detail);
  int kind() const override { return EC_IMPACT; }
  bool step(Usec) override { return !particles.empty(); }
  Usec expiry_time() override;

  std::unique_ptr<ParticleMover> mover;
  Vec3 center;
  Vec3 velocity;
  uint32_t impact_kind;
  float strength;
};

class ImpactParticle final : public ParticleKind<ImpactParticle> {
 public:
  // state: 1 draws without burn (large splash and blood), 0 with full burn.
  ImpactParticle(Effect *effect, ParticleMover *mover, const Vec3 &position, const Vec3 &velocity,
                 TextureKind texture_kind, float size_factor, float alpha, float red, float green, float blue,
                 uint16_t level, int impact_kind);
  bool step(Usec usec) override;
  int pick_texture() override { return base->get_texture(texture_kind); }
  float base_light() override;
  float burn_amount() override { return state == 1 ? 0.0f : 1.0f; }

  TextureKind texture_kind;
  uint16_t level;
  int impact_kind;
};

}  // namespace ec
