// The lamp: the small steady fire of a torch, lantern or lamp. A tongue of little flames, a
// soft orange glow of a few large still particles that keeps between 4 and 7 per level of
// detail, and, while "use_lamp_halo" is on, one fixed halo above the flame. Runs until it is
// recalled. Main thread only.
#pragma once

#include <cstdint>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class LampEffect : public Effect {
 public:
  LampEffect(EffectManager* manager, bool* dead_flag, Vec3* position, bool with_halo, uint16_t level_of_detail,
             float hue_, float saturation_, float scale_);
  int kind() const override { return EC_LAMP; }
  bool step(Usec usec) override;

  SmokeMover flame_mover;
  SmokeMover glow_mover;
  ParticleMover halo_mover;
  FilledSphereSpawner spawner;
  float hue;
  float saturation;
  // Live glow particles the manager took; each one's destructor takes itself off again.
  int glow_count = 0;
  float scale;
  float flame_scale;  // larger without the halo, which otherwise carries the light
  float root_size;
  bool halo;

 private:
  // One glow particle at pos + offset; false when the manager refused it.
  bool add_glow(const Vec3& offset);
};

// A flame.
class LampParticle final : public ParticleKind<LampParticle> {
 public:
  LampParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, uint16_t level,
               float hue, float saturation, float flame_scale);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  uint16_t level;
};

// A glow particle; state 1 draws it without burn.
class LampBigParticle final : public ParticleKind<LampBigParticle> {
 public:
  LampBigParticle(LampEffect* effect, ParticleMover* mover, const Vec3& position, uint16_t level, float saturation,
                  float flame_scale);
  ~LampBigParticle() override;
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  float burn_amount() override { return state != 0 ? 0.0f : 1.0f; }
  uint16_t level;
  // Set once the manager took the particle and the lamp counted it: a refused particle is
  // deleted at once and must not lower a count it never raised.
  bool counted = false;
};

// The halo: never thinned out, gone only on recall.
class LampFlareParticle final : public ParticleKind<LampFlareParticle> {
 public:
  LampFlareParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                    float halo_size);
  bool step(Usec) override { return !effect->recall; }
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  bool removable() override { return false; }
};

}  // namespace ec

// The tick's halo refresh: every lamp of the player's cluster (or of none) whose halo no
// longer matches "use_lamp_halo" is recalled and a lamp of the same place, level of detail,
// colour and scale with the current halo takes its place.
void ec_refresh_lamp_halos(int player_cluster);
