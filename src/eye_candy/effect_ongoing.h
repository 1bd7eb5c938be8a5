// Ongoing effects: auras that keep making particles around a point until they are recalled (a
// breathing ring, a bobbing ring, a glowing cloud, a rising spiral, the golden sparks of
// harvesting). Each step makes a number of particles drawn by chance that grows with the
// step's length, the level of detail and the scale, with no cap but the manager's. Once
// recalled the effect makes nothing more and ends when its last particle has faded.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

// Kinds 0..ONGOING_LAST_KIND have a look; a higher kind makes nothing.
constexpr uint32_t ONGOING_LAST_KIND = 4;

class OngoingEffect : public Effect {
 public:
  OngoingEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint32_t ongoing_kind,
                uint16_t level_of_detail, float hue_, float saturation_, float scale_, int32_t buff_bit_);
  int kind() const override { return EC_ONGOING; }
  bool step(Usec usec) override;

  std::unique_ptr<ParticleSpawner> spawner;
  std::unique_ptr<ParticleMover> mover;
  float hue;
  float saturation;
  Vec3 center;  // the effect's position, taken up at every step
  uint32_t type;
  float scale;  // multiplies the rate at which particles are made
  int32_t buff_bit;  // the buff the effect shows; kept for its owner, unread here

 private:
  // One pass of the step's loop: the kind's particle(s) at a fresh offset; false on refusal.
  bool add_particles(float age_seconds);
};

// state 1: an ongoing kind 3 particle drawn without burn.
class OngoingParticle final : public ParticleKind<OngoingParticle> {
 public:
  OngoingParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                  int texture_kind, float hue, float saturation, float size, float alpha, float hue_shift,
                  float saturation_factor, float value, uint16_t level, int ongoing_kind, float angle = 0.0f);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.002f; }
  float burn_amount() override { return type == 3 && state == 1 ? 0.0f : 1.0f; }

  int texture_kind;
  uint16_t level;
  int type;
  float angle;  // radians; where a kind 4 particle starts on its circle
  Vec3 start;   // where the particle was made
};

}  // namespace ec
