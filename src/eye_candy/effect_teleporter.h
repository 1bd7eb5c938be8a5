// The standing teleporter: a column of nested light cylinders over the teleporter's point and
// a trickle of pale sparkles that appear at random heights inside it and drift slowly. It
// never ends by itself; it lives until it is recalled (a map change). Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/spawners.h"

namespace ec {

class TeleporterEffect : public Effect {
 public:
  TeleporterEffect(EffectManager* manager, bool* dead_flag, Vec3* position, uint16_t level_of_detail, float hue_,
                   float saturation_, float scale_);
  int kind() const override { return EC_TELEPORTER; }
  bool step(Usec usec) override;
  // Draws the light column, unless the manager's draw_shapes is off.
  void pre_draw(Usec usec) override;
  // A change below 1.5 levels keeps the column; a bigger one rebuilds it for the new level.
  void set_detail_level(float level) override;

  ParticleMover mover;
  FilledDiscSpawner spawner;
  std::unique_ptr<CylinderMesh> light_column;  // none at level 0
  float hue;
  float saturation;
  float sqrt_LOD;
  float size_scalar;  // 15 div (LOD + 5): 2 at levels 1 and 2, else 1
  float column_radius;
  float scale;
  float color[3];  // of the column

 private:
  void set_level_values();
  void build_light_column();
};

// A sparkle: fades with a half-life of 0.8 s and dies below alpha 0.03.
class TeleporterParticle final : public ParticleKind<TeleporterParticle> {
 public:
  TeleporterParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, float hue,
                     float saturation, float size_factor);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
};

}  // namespace ec
