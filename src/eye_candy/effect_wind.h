// The wind: flakes carried through an area of the map, only where the area lies within 24
// units of the camera centre. Flakes are born around the camera a little above the effect's
// height (their floor), follow a gusty local wind field, settle and bounce on the floor, are
// pushed round the objects near the camera, and rise away and vanish once they are old, far
// behind the camera or outside the area. Runs until it is recalled. Main thread only.
//
// Kinds: 0 broad darkish flakes in three shapes, 1 small muted flakes (three times as many),
// 2 tiny pale flakes (eight times as many). A flake's phase in the wind field and whether it
// bounces come from a hash of its own number: its step draws nothing from the process-wide
// rand(), whose sequence the rest of the client shares.
#pragma once

#include <cstdint>

#include "eye_candy/eye_candy.h"
#include "eye_candy/eye_candy_interface.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class WindEffect : public Effect {
 public:
  // The position, the obstruction list and the bounds belong to the creator and must outlive
  // the effect. The prevailing wind is in engine space, units per second.
  WindEffect(EffectManager* manager, bool* dead_flag, Vec3* position, ObstructionList* obstruction_list,
             BoundingRange* bounding_range, float hue_, float saturation_, float scale_, float density,
             int wind_kind, const Vec3& prevailing);
  int kind() const override { return EC_WIND; }
  bool step(Usec usec) override;
  void set_detail_level(float level) override;

  // The kind's multiple of flakes (1, 3, 8); 1 for a kind outside the table.
  int flake_factor() const;
  // The wind at a point now, for a flake whose phase in the field is `phase` ([0, 0.5)).
  Vec3 local_wind(const Vec3& at, float phase, Usec now) const;

  GradientMover mover;
  FilledBoundingSpawner spawner;
  int32_t wind_kind;
  Vec3 center;  // the position, refreshed at every step
  float hue;
  float saturation;
  float scale;
  Vec3 prevailing_wind;
  float max_adjust;  // the gusts' strength: |prevailing| / 2 + 0.2
  Vec3 adjust;       // the slow drift away from the prevailing wind
  Vec3 overall_wind;
  int32_t density_count;  // flakes a level of detail, about 144.8 a unit of density
  int32_t max_particles;  // the flakes the effect aims at
  // 2^(-usec / delay) for the flakes' take-up of the local wind: the same for all of a step.
  HalvingFactor delay_factor;
};

class WindParticle final : public ParticleKind<WindParticle> {
 public:
  WindParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, int wind_kind_,
               float hue, float saturation, float scale, float min_height_, float max_height_);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  float burn_amount() override { return 0.0f; }

  float min_height;  // the floor
  float max_height;  // above it the flake is pulled down
  int32_t wind_kind;
  int8_t shape = 0;   // kind 0: 0 to 2
  float phase;        // [0, 0.5), fixed for the flake's life
  bool bounces;       // one flake in three bounces off the floor, at every landing
};

// Flakes a wind effect aims at per level of detail for a density: trunc(2 density 576 pi) / 25
// (the 24-unit circle's area), held to what an int counts.
int32_t wind_density_count(float density);
// Most places a wind effect's step tries for new flakes: points off the area cost a try each,
// and a dense code over an area off the camera's circle would try millions a step.
constexpr int WIND_ATTEMPTS_PER_STEP = 4096;

}  // namespace ec
