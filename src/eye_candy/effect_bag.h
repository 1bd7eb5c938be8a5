// A short burst of warm sparkles where a ground bag lands or goes: they start on a small
// sphere round the bag, fly out and are pulled back toward its centre, which drifts down for
// a landing bag and up for a leaving one. Over after two seconds. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class BagEffect : public Effect {
 public:
  BagEffect(EffectManager* manager, bool* dead_flag, Vec3* position, bool vanish_, uint16_t level_of_detail);
  int kind() const override { return EC_BAG; }
  bool step(Usec usec) override;
  Usec expiry_time() override { return born + 2000000; }

  std::unique_ptr<GravityMover> mover;  // pulls toward center
  HollowSphereSpawner spawner;
  Vec3 center;
  bool vanish;
  HalvingFactor fade;  // the sparkles' fade, worked once a step for all of them
};

// A sparkle: keeps its alpha of 0.75 for 220 ms, then fades to a third every second and dies
// below 0.01.
class BagParticle final : public ParticleKind<BagParticle> {
 public:
  BagParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, float size);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  float burn_amount() override { return 0.0f; }
};

}  // namespace ec
