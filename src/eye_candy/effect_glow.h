// Glows: a short-lived glow on an actor's bone in 23 looks (0 to 22): bursts with two white
// flashes (0-2), auras that gather and hold (3-6), falling motes (7), sparkle fountains in
// pairs for the two hands (8, 9, 11, 12, 14-21), a spray of sparks (10), a ring spiral (13)
// and a small red figure (22). Most looks make their particles at once; the sparkles and the
// ring keep adding for their first four seconds. The manager recalls a glow 7.5 s after its
// birth; its particles then die at their next step. Every particle is carried along with
// the glow's centre, which follows the anchor sideways (and upward for some looks).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

// Looks 0..GLOW_LAST_TYPE exist; a higher one makes an empty effect that ends at its first
// step.
constexpr int GLOW_LAST_TYPE = 22;
// The manager recalls a glow this long after its birth.
constexpr Usec GLOW_LIFETIME_USEC = 7500000;
// The sparkle looks and the ring spiral add particles while they are at most this old.
constexpr Usec GLOW_FEED_LAST_AGE_USEC = 3999999;

class GlowEffect : public Effect {
 public:
  GlowEffect(EffectManager* manager, bool* dead_flag, Vec3* position, int look, uint16_t level_of_detail);
  int kind() const override { return EC_GLOW; }
  bool step(Usec usec) override;
  Usec expiry_time() override { return born + GLOW_LIFETIME_USEC; }

  std::unique_ptr<ParticleSpawner> spawner;
  std::unique_ptr<ParticleSpawner> spawner2;
  std::unique_ptr<ParticleSpawner> spawner3;
  std::unique_ptr<ParticleMover> mover;
  std::unique_ptr<ParticleMover> mover2;
  std::unique_ptr<ParticleMover> mover3;
  Vec3 center;  // the glow's own centre; the movers that take a centre point at it
  int type;
  Vec3 shift;      // how far center moved during the last step
  float color[3];  // base colour of the sparkle looks

 private:
  void make_particles();
  // One sparkle burst of 4 L (the sparkle looks, at construction and while feeding).
  void sparkle_burst();
  // The ring spiral's particles of one step that took usec.
  void feed_ring(Usec usec);
};

// Whether a look is one of the sparkle looks (8, 9, 11, 12, 14 to 21).
bool glow_type_sparkles(int type);

class GlowParticle final : public ParticleKind<GlowParticle> {
 public:
  GlowParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, int texture_kind,
               float size, float alpha, float red, float green, float blue, uint16_t level, int look);
  bool step(Usec usec) override;
  int pick_texture() override { return base->get_texture(texture); }
  float base_light() override { return 0.0015f; }

  int texture;
  int type;

 private:
  // Look 4's half turn a second about the anchor, and its pull back within 1.25 units.
  void turn_about_anchor(float t);
};

}  // namespace ec
