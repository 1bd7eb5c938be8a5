// The breath: a cone blown from a source point (a mouth) toward a target point,
// a dense puff at once and then a stream for a little over a second, in six
// kinds: flame-like orange that leaves smoke, blue, green then pale yellow,
// many-coloured, white with spark streaks, and fast faint white gusts. The
// particles drift on a smoke mover and are pushed by the obstructions the
// creator passes. Main thread only.
#pragma once

#include <cstdint>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class BreathEffect : public Effect {
 public:
  BreathEffect(EffectManager *manager, bool *dead_flag, Vec3 *position, Vec3 *target, ObstructionList *obstruction_list,
               float scale, int breath_kind, uint16_t level_of_detail);
  int kind() const override { return EC_BREATH; }
  bool step(Usec usec) override;
  void set_detail_level(float level) override;
  Usec expiry_time() override;

  // Makes one particle of the kind's stream (or first puff); false when the
  // manager refused it.
  bool make_particle(bool first_puff);

  Vec3 *target;
  int breath_kind;
  float scale;
  float spawn_time = 0.0f;  // microseconds of stream not yet made into particles
  float spawn_interval;     // 3000 / level, in integers
  float particle_size;      // sqrt(level) x scale / sqrt(10)
  FilledSphereSpawner spawner;
  SmokeMover mover;
};

// A breath particle burns (state 0), then fades (1) and, faint enough, has
// faded (2).
class BreathParticle final : public ParticleKind<BreathParticle> {
 public:
  enum : uint16_t { BURNING = 0, FADING = 1, FADED = 2 };
  BreathParticle(Effect *effect, ParticleMover *mover, const Vec3 &position, const Vec3 &velocity,
                 TextureKind texture_kind, float size_factor, float alpha_factor, float red, float green, float blue,
                 uint16_t level, int breath_kind);
  bool step(Usec usec) override;
  int pick_texture() override { return base->get_texture(texture_kind); }
  float base_light() override { return 0.002f; }

  TextureKind texture_kind;
  uint16_t level;
  int breath_kind;

 private:
  bool step_flame(Usec usec, float dt);
  bool step_sparkling(Usec usec, float dt);
  bool step_gust(Usec usec, float dt);
};

// The smoke a fading breath particle of kinds 0 and 5 may leave: it thickens
// (state 0) to 0.4, then thins (1).
class BreathSmokeParticle final : public ParticleKind<BreathSmokeParticle> {
 public:
  BreathSmokeParticle(Effect *effect, ParticleMover *mover, const Vec3 &position, const Vec3 &velocity,
                      TextureKind texture_kind, float size_factor, float alpha, uint16_t level, int breath_kind);
  bool step(Usec usec) override;
  int pick_texture() override { return base->get_texture(texture_kind); }
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  float burn_amount() override { return 0.0f; }

  TextureKind texture_kind;
  int breath_kind;
};

}  // namespace ec
