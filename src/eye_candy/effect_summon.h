// Where a creature is summoned: for a second bright sparks rise from a flat pattern on the
// ground (the kind's iterated function system), while a cloud of large faint particles, made
// at once, is pulled toward a slowly rising centre, holds 1.2 s and fades. 36 kinds differ in
// colour, the cloud's texture, the ground pattern and two size numbers. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

constexpr int SUMMON_KINDS = 36;

class SummonEffect : public Effect {
 public:
  // summon_type_ must be 0 .. SUMMON_KINDS - 1 (the creation calls check it).
  SummonEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int summon_type_, uint16_t level_of_detail);
  int kind() const override { return EC_SUMMON; }
  bool step(Usec usec) override;
  void set_detail_level(float level) override;

  SierpinskiIFSParticleSpawner inner_spawner;  // the cloud's start points
  IFSParticleSpawner outer_spawner;            // the kind's ground pattern
  std::unique_ptr<SmokeMover> outer_mover;
  std::unique_ptr<GravityMover> inner_mover;  // pulls toward center
  Vec3 center;
  float outer_size = 0.0f;
  float outer_radius = 0.0f;
  float inner_size = 0.0f;
  float outer_alpha = 1.0f;
  float inner_alpha = 0.0f;
  float outer_color[3] = {0.0f, 0.0f, 0.0f};
  float inner_color[3] = {0.0f, 0.0f, 0.0f};
  TextureKind inner_texture = 0;
  int64_t emit_time = 0;        // microseconds of ground-pattern emission still owed
  uint32_t emit_interval = 0;  // microseconds per outer particle
  int summon_type;
  // The fades of the sparks and of the cloud, worked once a step for all of them.
  HalvingFactor spark_fade;
  HalvingFactor cloud_fade;

 private:
  // Makes the cloud at once: 5 per level, until the manager refuses one.
  void make_inner_cloud();
  // One spark of the ground pattern; false when the manager refused it.
  bool emit_outer_particle();
};

// A spark of the ground pattern: halves its alpha every 0.1 s, dies below 0.03.
class OuterSummonParticle final : public ParticleKind<OuterSummonParticle> {
 public:
  OuterSummonParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, float size,
                      float alpha, const float color[3], uint16_t LOD);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.002f; }

  uint16_t LOD;
};

// A particle of the cloud: holds (state 0) for 1.2 s, then fades (state 1) with a half-life of
// 0.5 s and dies below 0.015. Never thinned.
class InnerSummonParticle final : public ParticleKind<InnerSummonParticle> {
 public:
  InnerSummonParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                      TextureKind texture, float size, float alpha, const float color[3], uint16_t LOD);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.002f; }
  bool removable() override { return false; }
  // Six seconds after its birth; the particle's own life rules do not use it.
  Usec expiry_time() const { return born + 6000000; }

  TextureKind texture;
  uint16_t LOD;
};

}  // namespace ec
