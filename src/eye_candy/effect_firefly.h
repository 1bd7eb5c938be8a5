// Fireflies: a swarm that hovers inside an area of the map close to the effect's height. Each
// firefly wanders with small kicks between a least and a greatest speed, is held in a thin
// height band, and now and then blinks out for good; the effect makes a new one. The swarm's
// size comes from its density alone, never from the level of detail, and the manager never
// thins it. It runs until it is recalled. Main thread only.
#pragma once

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class FireflyEffect : public Effect {
 public:
  // bounds and the obstruction list belong to the creator and must outlive the effect.
  FireflyEffect(EffectManager* manager, bool* dead_flag, Vec3* position, ObstructionList* obstruction_list,
                BoundingRange* bounding_range, float hue_, float saturation_, float density_, float scale_);
  int kind() const override { return EC_FIREFLY; }
  bool step(Usec usec) override;

  Vec3 center;  // the position at construction
  float hue;
  float saturation;
  float density;  // as asked
  float scale;    // as asked
  float firefly_size;
  int firefly_count;  // kept at construction; the refill keeps one more
  BoundingMover mover;
  NoncheckingFilledBoundingSpawner spawner;

 private:
  // One firefly within spread of the centre's height, its band within band of it; false when
  // the manager refused it.
  bool add_firefly(float spread, float band);
};

class FireflyParticle final : public ParticleKind<FireflyParticle> {
 public:
  FireflyParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, float hue,
                  float saturation, float size, float min_height_, float max_height_);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  bool removable() override { return false; }

  float min_height;
  float max_height;
};

}  // namespace ec
