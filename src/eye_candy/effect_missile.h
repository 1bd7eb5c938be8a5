// The glowing trail behind a flying missile: each step fills the stretch its position
// travelled with particles, spaced by the shot kind (closer for a hit, closer still for a
// critical hit), so the trail's density follows the distance flown and not the frame rate.
// Four trail types by the missile's effect word; type 0 adds random-coloured sparks. Once the
// missile has ended its position stops, the trail fades and the effect ends with its last
// particle. The manager never culls it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_interface.h"

namespace ec {

constexpr int MISSILE_TRAIL_TYPES = 4;

class MissileEffect : public Effect {
 public:
  // A type outside 0 .. MISSILE_TRAIL_TYPES - 1 has no colour; the shot kind must be 0 (miss),
  // 1 (hit) or 2 (critical hit): the creation call refuses any other.
  MissileEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int type_, uint16_t level_of_detail,
                int shot_kind_);
  int kind() const override { return EC_MISSILE; }
  bool step(Usec usec) override;
  void set_detail_level(float level) override;

  std::unique_ptr<ParticleMover> mover;
  Vec3 old_pos;  // where the trail was last extended to
  float particle_size = 0.0f;
  float particle_alpha = 0.0f;
  float color[3] = {0.0f, 0.0f, 0.0f};
  TextureKind texture = 0;
  int type;
  int shot_kind;
};

// A trail particle or spark: never smaller than 1 nor fainter than 0.25 when made, drifting
// slower the bigger it is; fades at random, slows down and sinks; dies below 0.03, or at once
// when the effect is recalled.
class MissileParticle final : public ParticleKind<MissileParticle> {
 public:
  MissileParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                  TextureKind texture, float size, float alpha, float red, float green, float blue);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }

  TextureKind texture;
};

}  // namespace ec
