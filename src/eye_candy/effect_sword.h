// The glow of a magic weapon: coloured sparks leave the blade, mostly near its tip, drift a
// little towards the tip and fade; the faster the tip moves, the more of them. Ten sword kinds
// differ in colour, texture and size. The effect interface moves the blade's two points with
// the weapon bone; the effect never expires and ends one step after its recall (the weapon
// taken off, the actor gone). Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

constexpr int SWORD_KINDS = 10;

class SwordEffect : public Effect {
 public:
  // start and end are the blade's base and tip, kept by the creator; a sword kind outside
  // 0 .. SWORD_KINDS - 1 has no colour and no size.
  SwordEffect(EffectManager* manager, bool* dead_flag, Vec3* start_, Vec3* end_, int sword_kind_,
              uint16_t level_of_detail);
  int kind() const override { return EC_SWORD; }
  bool step(Usec usec) override;
  void set_detail_level(float level) override;

  std::unique_ptr<ParticleMover> mover;
  Vec3* start;  // the same point as pos
  Vec3* end;
  Vec3 old_end;  // the tip at the previous step
  float size_base = 0.0f;
  float color[3] = {0.0f, 0.0f, 0.0f};
  TextureKind texture = 0;
  int sword_kind;
};

// The sparks of the weapon kinds (sword and staff): made with a size of (U + 0.2) x the size
// factor capped at 1, the given colour tinted, the velocity divided by the size (bigger ones
// drift slower); each halves its alpha every 0.6 s and dies below 0.01, or at once when its
// effect is recalled.
template <typename Kind>
class WeaponSpark : public ParticleKind<Kind> {
 public:
  struct Flare {
    float max, exponent, frequency;
  };
  WeaponSpark(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, TextureKind texture_,
              float size_factor, float alpha_, const float color_[3], Flare flare)
      : ParticleKind<Kind>(effect, mover, position, velocity, std::min(1.0f, (random_unit() + 0.2f) * size_factor)),
        texture(texture_) {
    set_tinted_colour(*this, color_[0], color_[1], color_[2]);
    this->alpha = alpha_;
    this->velocity = this->velocity / this->size;
    set_flare(*this, flare.max, flare.exponent, flare.frequency);
  }
  bool step(Usec usec) override {
    if (this->effect->recall || this->alpha < 0.01f) return false;
    this->alpha *= static_cast<float>(fade_(usec, 600000.0));  // sqrt(2^(-usec / 300,000))
    return true;
  }
  int pick_texture() override { return this->base->get_texture(texture); }
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }

  TextureKind texture;

 private:
  // One for all sparks: the step asks the same power for every one of them.
  static inline HalvingFactor fade_;
};

class SwordParticle final : public WeaponSpark<SwordParticle> {
 public:
  SwordParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, TextureKind texture,
                float size_factor, float alpha, const float color[3], uint16_t level_)
      : WeaponSpark(effect, mover, position, velocity, texture, size_factor, alpha, color, {1.6f, 0.2f, 2.0f}),
        level(level_) {}

  uint16_t level;
};

}  // namespace ec
