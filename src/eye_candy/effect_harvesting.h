// The harvesting bursts: what shows for a moment when something happens to a player while
// harvesting, in eight kinds: 0 a yellow-green cloud pulled in, then brown dust; 1 large grey
// chunks falling from high up; 2 pale sparks spiralling upward; 3 many-coloured sparkles at
// random heights; 4 a few orange motes drifting and flickering for seconds; 5 a bright core
// with orange sparks pulled into it; 6 faint sparks and two large glows of slowly changing
// colour; 7 a flat ring of grey puffs spreading out and sinking (between two points). Every
// particle is made by the constructor; the manager recalls the effect after five seconds.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

// The kinds the one-point constructor makes; the two-point constructor makes only the last.
constexpr int HARVESTING_LAST_POINT_KIND = 6;
constexpr int HARVESTING_RING_KIND = 7;
// Every harvesting effect is recalled this long after its birth.
constexpr Usec HARVESTING_LIFETIME_USEC = 5000000;

class HarvestingEffect : public Effect {
 public:
  // Kinds 0 to 6; any other kind gives an effect without particles that ends at its first step.
  HarvestingEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int harvesting_kind,
                   uint16_t level_of_detail);
  // Kind 7 only, centred halfway between the two points (the second is read once); any other
  // kind gives an empty effect.
  HarvestingEffect(EffectManager* manager, bool* dead_flag, Vec3* position, const Vec3* second_position,
                   int harvesting_kind, uint16_t level_of_detail);
  int kind() const override { return EC_HARVESTING; }
  bool step(Usec usec) override;
  Usec expiry_time() override { return born + HARVESTING_LIFETIME_USEC; }

  Vec3 center;  // where particles appear and what kinds 0, 4 and 5 pull toward
  int harvesting_kind;
  std::unique_ptr<ParticleSpawner> spawner;  // none for an empty effect
  std::unique_ptr<ParticleMover> mover;
  Vec3 drift;  // kind 4: the motes' sideways wander; its height is redrawn after a second

 private:
  void start(Vec3* position, int kind, uint16_t level_of_detail);
  void make_particles();
  // Hands one particle to the manager; false when refused (the particle is gone).
  bool add(const Vec3& position, const Vec3& velocity, int texture_kind, float size_factor, float alpha, float red,
           float green, float blue, uint16_t state = 0);
};

// state: which of a kind's two batches the particle belongs to (kinds 0, 5 and 6).
class HarvestingParticle final : public ParticleKind<HarvestingParticle> {
 public:
  HarvestingParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                     TextureKind texture_kind, float size_factor, float alpha, float red, float green, float blue,
                     uint16_t level, int harvesting_kind);
  bool step(Usec usec) override;
  int pick_texture() override { return base->get_texture(texture_kind); }
  float base_light() override { return 0.0015f; }
  float light_strength() override { return burns() ? alpha * size / 1500.0f : 0.0f; }
  float burn_amount() override { return burns() ? 1.0f : 0.0f; }

  TextureKind texture_kind;
  uint16_t level;
  int harvesting_kind;

 private:
  // The sparks of kinds 2, 3 and 6 and the bright batch of kinds 0 and 5 burn and light.
  bool burns() const {
    return harvesting_kind == 2 || harvesting_kind == 3 || harvesting_kind == 6 ||
           ((harvesting_kind == 0 || harvesting_kind == 5) && state == 0);
  }
};

}  // namespace ec
