// The candle: a small steady flame that burns until it is recalled, a thin column of short-
// lived glowing particles rising from a tiny sphere above the wick. Main thread only.
#pragma once

#include <cstdint>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class CandleEffect : public Effect {
 public:
  CandleEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint16_t level_of_detail, float hue_,
               float saturation_, float scale_);
  int kind() const override { return EC_CANDLE; }
  bool step(Usec usec) override;

  float hue;
  float saturation;
  float scale;
  float root_size;
  SmokeMover mover;
  FilledSphereSpawner spawner;
};

// Its state is the no-burn flag: 1 for about a third of the particles.
class CandleParticle final : public ParticleKind<CandleParticle> {
 public:
  CandleParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, uint16_t level_,
                 float hue, float saturation, float scale);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  float burn_amount() override { return state ? 0.0f : 1.0f; }

  uint16_t level;  // the effect's level of detail when the particle was made
};

}  // namespace ec
