// The smoke: a chimney-like column of faint puffs that rise, grow to their cap and wander
// until the effect is recalled. Fewer, larger and denser puffs at lower levels of detail.
// Main thread only.
#pragma once

#include <cstdint>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class SmokeEffect : public Effect {
 public:
  // level_of_detail (the desired level) must be at least 1: the interval divides by it.
  SmokeEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint16_t level_of_detail, float hue_,
              float saturation_, float scale_);
  int kind() const override { return EC_SMOKE; }
  bool step(Usec usec) override;
  // Sizes and opacity from the requested level itself (not the rounded one), with 6.5 where
  // the constructor has 5.5: new puffs then come larger and denser than a fresh effect's.
  void set_detail_level(float level) override;

  GradientMover mover;  // no field: straight on at the puff's velocity
  FilledDiscSpawner spawner;
  float hue;
  float saturation;
  float count = 0.0f;  // microseconds the spawn clock is owed
  float scale;
  float root_scale;
  float max_size;
  float size_scalar;   // base size of new puffs
  float alpha_scalar;  // base opacity of new puffs
  uint32_t interval;   // microseconds, 500,000 / level
};

class SmokeParticle final : public ParticleKind<SmokeParticle> {
 public:
  SmokeParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, float hue,
                float saturation, float root_scale_, float max_size_, float size_scalar, float alpha_scalar);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  float burn_amount() override { return 0.0f; }

  float root_scale;
  float max_size;
};

}  // namespace ec
