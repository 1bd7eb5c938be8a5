// Self magic: the glow of a spell that stays around one place or one actor for four seconds.
// Eleven looks by kind 0..10: clouds and rings of sparkles that gather around the caster and
// thin out (0-6, 9, 10), a short fountain of sparks that burst in the air (7), and the
// teleport flash, a swarm under a column of light that may outlast the four seconds by a few
// tenths (8). The gathering point follows its owner sideways and rises slowly on its own.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

// Kinds 0..SELFMAGIC_LAST_KIND have a look; a higher kind makes an effect with no particles.
constexpr int SELFMAGIC_LAST_KIND = 10;
// Every self-magic effect is recalled this long after its birth.
constexpr Usec SELFMAGIC_LIFETIME_USEC = 4000000;

class SelfMagicEffect : public Effect {
 public:
  SelfMagicEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int kind, uint16_t level_of_detail);
  int kind() const override { return EC_SELFMAGIC; }
  bool step(Usec usec) override;
  // Draws the light column, if any, at its own alpha (only while the manager draws shapes).
  void pre_draw(Usec usec) override;
  Usec expiry_time() override { return born + SELFMAGIC_LIFETIME_USEC; }

  // One particle of kind 7's stream at the effect's current level; false when refused.
  bool add_stream_particle();

  std::unique_ptr<ParticleSpawner> spawner;
  std::unique_ptr<ParticleMover> mover;
  std::unique_ptr<ParticleSpawner> spawner2;  // the ring group's
  std::unique_ptr<ParticleMover> mover2;
  Vec3 center;  // what the movers attract to or swirl around
  Vec3 shift;   // the followed point's sideways move of the last step; y always 0
  int64_t spawn_debt = 0;     // microseconds, kind 7
  uint64_t spawn_interval = 0;  // microseconds between stream particles, kind 7
  int type;
  std::unique_ptr<CylinderMesh> light_column;  // kind 8 only
  float light_column_alpha = 1.0f;

 private:
  void make_particles();
};

// Kind 8's light column at a point for level of detail L: 4L nested open cylinders, the
// outermost 10 units tall, each inner one taller and thinner; none below level 1.
std::vector<CylinderMesh::Item> selfmagic_light_column(const Vec3& center, uint16_t level);

// state 0 rising, 1 fading.
class SelfMagicParticle final : public ParticleKind<SelfMagicParticle> {
 public:
  SelfMagicParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                    int texture_kind, float size_factor, float alpha, float red, float green, float blue,
                    uint16_t level, int kind);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.002f; }

  int texture_kind;
  uint16_t LOD;
  int type;

 private:
  // A kind 7 particle that starts to fade bursts into sparks; false always (it goes).
  bool burst();
};

}  // namespace ec
