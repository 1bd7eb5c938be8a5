// Motes that drip from the tip of a magic staff: the faster the tip moves, the more it sheds;
// each mote sinks slowly and fades, now and then with a white spark. Two staff kinds differ in
// colour, texture and size. The effect interface moves the tip with the staff bone; the effect
// never expires and ends once recalled and its motes are gone. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/effect_sword.h"
#include "eye_candy/eye_candy.h"

namespace ec {

constexpr int STAFF_KINDS = 2;

class StaffEffect : public Effect {
 public:
  // A type outside 0 .. STAFF_KINDS - 1 has no colour and no size.
  StaffEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int type_, uint16_t level_of_detail);
  int kind() const override { return EC_STAFF; }
  bool step(Usec usec) override;
  void set_detail_level(float level) override;

  std::unique_ptr<ParticleMover> mover;
  Vec3 old_pos;  // the tip at the previous step
  float particle_size = 0.0f;
  float color[3] = {0.0f, 0.0f, 0.0f};
  TextureKind texture = 0;
  int type;
};

// A mote: a weapon spark that flares slowly.
class StaffParticle final : public WeaponSpark<StaffParticle> {
 public:
  StaffParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, TextureKind texture,
                float size, float alpha, const float color[3])
      : WeaponSpark(effect, mover, position, velocity, texture, size, alpha, color, {2.5f, 0.5f, 0.05f}) {}
};

}  // namespace ec
