// The fountain: a steady jet of drops shot up from a small sphere, falling back and splashing
// out sideways once they drop below the basin's surface, where they fade fast. Runs until it
// is recalled. Main thread only.
#pragma once

#include <cstdint>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class FountainEffect : public Effect {
 public:
  // level_of_detail (the desired level) must be at least 1: the spawn interval divides by it.
  FountainEffect(EffectManager* manager, bool* dead_flag, Vec3* position, bool base_flag_, uint16_t level_of_detail,
                 float hue_, float saturation_, float elevation, float scale_);
  int kind() const override { return EC_FOUNTAIN; }
  bool step(Usec usec) override;
  // Drop sizes from the requested level itself (not the rounded one), with 6 where the
  // constructor has 4.5.
  void set_detail_level(float level) override;

  float hue;
  float saturation;
  bool base_flag;       // drops nine times fainter, and burning
  float splash_height;  // engine y below which drops splash
  float scale;
  float root;
  float spawn_time = 0.0f;  // microseconds of stream not yet turned into drops
  uint32_t spawn_interval;  // microseconds, 15000 / level in 16-bit integers
  float drop_size_cap;
  float drop_size_base;
  SimpleGravityMover mover;
  FilledSphereSpawner spawner;
};

// Its state is 0 while the drop flies and 1 once it has splashed.
class FountainParticle final : public ParticleKind<FountainParticle> {
 public:
  enum : uint16_t { FLYING = 0, SPLASHED = 1 };
  FountainParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, bool base_flag_,
                   float hue, float saturation, float splash_height_, float splash_speed_, float size_cap_,
                   float size_base);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  float burn_amount() override { return base_flag ? 1.0f : 0.0f; }

  float splash_height;
  bool base_flag;
  float splash_speed;
  float size_cap;
};

}  // namespace ec
