// The mine bursts: the short show of a mine going off, in ten kinds: 0 to 2 an explosion of
// fire and smoke (scale 0.75, 1.25, 2.0), 3 sparkles circling the mine and changing colour,
// 4 and 5 a rising greyish-brown or greenish puff, 6 a pink ring spray falling away, 7 a pink
// swarm pulled to the rising centre, 8 white sparks rising from a ring, 9 a white column
// rising. Every particle is made by the constructor; afterwards the centre follows the effect
// sideways and climbs, and the effect ends with its last particle. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

constexpr uint32_t MINE_LAST_KIND = 9;
// Kinds up to this one are the explosions of fire and smoke.
constexpr uint32_t MINE_LAST_EXPLOSION = 2;
// Every mine effect is recalled this long after its birth.
constexpr Usec MINE_LIFETIME_USEC = 5000000;

// The mine kind a mine type shows, or -1 for a type that shows none (6, and any beyond 10).
int mine_kind_of_type(int mine_type);

class MineEffect : public Effect {
 public:
  // A kind above MINE_LAST_KIND makes nothing and ends at its first step.
  MineEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint32_t mine_kind, uint16_t level_of_detail);
  int kind() const override { return EC_MINE; }
  bool step(Usec usec) override;
  Usec expiry_time() override { return born + MINE_LIFETIME_USEC; }

  std::unique_ptr<ParticleSpawner> spawner;
  std::unique_ptr<ParticleMover> mover;  // shared by all particles
  Vec3 center;  // the position lifted by the kind's lift; follows and climbs
  uint32_t mine_kind;
  float ground;  // the position's height when the mine went off: kind 3's sparkles settle above it

 private:
  void explode(float scale);
};

// The particles of kinds 3 to 9.
class MineParticle final : public ParticleKind<MineParticle> {
 public:
  MineParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
               TextureKind texture_kind, float size_factor, float alpha, float red, float green, float blue,
               uint16_t level, int mine_kind);
  bool step(Usec usec) override;
  int pick_texture() override { return base->get_texture(texture_kind); }
  float base_light() override { return 0.0015f; }
  float light_strength() override;
  float burn_amount() override;

  TextureKind texture_kind;
  uint16_t level;
  int mine_kind;
};

// The fire of an explosion: it slows each tick and vanishes between 1.5 and 2.5 seconds.
class MineParticleFire final : public ParticleKind<MineParticleFire> {
 public:
  MineParticleFire(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                   TextureKind texture_kind, float size, float alpha, float red, float green, float blue,
                   uint16_t level);
  bool step(Usec usec) override;
  int pick_texture() override { return base->get_texture(texture_kind); }
  float base_light() override { return 0.0015f; }

  TextureKind texture_kind;
  uint16_t level;
};

// The smoke of an explosion: fades in (state 0) for a quarter second, then jumps to a random
// alpha and fades out (state 1).
class MineParticleSmoke final : public ParticleKind<MineParticleSmoke> {
 public:
  MineParticleSmoke(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                    TextureKind texture_kind, float size, float alpha, float red, float green, float blue,
                    uint16_t level);
  bool step(Usec usec) override;
  int pick_texture() override { return base->get_texture(texture_kind); }
  float base_light() override { return 0.0015f; }
  float burn_amount() override { return 0.0f; }

  TextureKind texture_kind;
  uint16_t level;
};

}  // namespace ec
