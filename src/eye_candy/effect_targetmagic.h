// Target magic: a spell that travels from a caster to its target. Its particles gather at the
// caster for half a second, then fly to the target ever faster and arrive within 1.2 s of
// their birth; each arrival becomes a small burst of sparkles at the target that follows it.
// Eight looks by kind 0..7: a green bolt of four shots (0), teal drops (1), light columns at
// both ends (2), embers hurled up and dropped on the target (3), a red drain (4), a green
// spread over several targets (5), shards dropped on several targets (6) and a violet drain
// (7). The drains (4, 7) run the other way: their flyers leave the target for the caster.
//
// A burst borrows its parent's spawner and mover, so the travelling effect never ends while
// one of its bursts lives (`live_bursts`); bursts have no handle and no expiry.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

// Kinds 0..TARGETMAGIC_LAST_KIND have a look; a higher kind makes an effect with no particles.
constexpr int TARGETMAGIC_LAST_KIND = 7;
// Every travelling effect is recalled this long after its birth.
constexpr Usec TARGETMAGIC_LIFETIME_USEC = 6000000;
// Particles gather this long before they fly.
constexpr Usec TARGETMAGIC_GATHER_USEC = 500000;
// A flyer that has not passed its aim point by this age arrives all the same.
constexpr Usec TARGETMAGIC_ARRIVAL_USEC = 1200000;

class TargetMagicEffect : public Effect {
 public:
  TargetMagicEffect(EffectManager* manager, bool* dead_flag, Vec3* position, Vec3* target, int kind,
                    ObstructionList* obstruction_list, uint16_t level_of_detail);
  // Kinds 5 and 6: one group of flyers per target, in the list's order.
  TargetMagicEffect(EffectManager* manager, bool* dead_flag, Vec3* position, const std::vector<Vec3*>& target_list,
                    int kind, ObstructionList* obstruction_list, uint16_t level_of_detail);
  ~TargetMagicEffect() override;
  int kind() const override { return EC_TARGETMAGIC; }
  bool step(Usec usec) override;
  // Draws the light columns (only while the manager draws shapes).
  void pre_draw(Usec usec) override;
  Usec expiry_time() override { return born + TARGETMAGIC_LIFETIME_USEC; }

  std::unique_ptr<ParticleSpawner> spawner;
  std::unique_ptr<ParticleMover> mover;
  std::unique_ptr<ParticleSpawner> spawner2;
  std::unique_ptr<ParticleMover> mover2;
  std::vector<Vec3*> targets;  // the owner's target points
  std::vector<Vec3> centers;   // sized once: movers and flyers point into it
  Vec3 first_target;           // kinds 4 and 7: the caster's point, where their glows stay
  uint16_t live_bursts = 0;
  int type;
  std::vector<std::unique_ptr<CaplessCylinder>> columns;  // kind 2: caster's half, then target's
  int stage = 0;  // kind 0: shots fired

 private:
  // Builds the kind's particles; a refusal ends a group, a later group still starts.
  void make_particles();
  // Kind 0's shot k (1 at construction, up to 4): false when the manager refused it.
  bool fire_shot(int k, const Vec3& from);
  // n, the unit vector from the followed point to the first target.
  Vec3 heading() const;
};

// The burst an arriving particle makes at its target; it owns only its particles.
class TargetMagicEffect2 : public Effect {
 public:
  TargetMagicEffect2(EffectManager* manager, TargetMagicEffect* parent, Vec3* target, int kind,
                     ParticleSpawner* spawner, ParticleMover* mover, uint16_t target_index);
  int kind() const override { return EC_TARGETMAGIC; }
  bool step(Usec usec) override;
  // How long a burst is meant to last; the engine never asks.
  virtual Usec lifetime_usec() { return TARGETMAGIC_LIFETIME_USEC; }

  TargetMagicEffect* parent;
  ParticleSpawner* spawner;  // the parent's
  ParticleMover* mover;      // the parent's
  Vec3 center;               // follows the target sideways, rises on its own
  Vec3 shift;                // the target's sideways move of the last step; y always 0
  uint16_t burst_LOD;
  int type;
  uint16_t target_index;
  bool dead_flag = false;  // `dead` points here: a burst has no handle
};

// state 0 gathers and flies; 1 and 2 fade where they are.
class TargetMagicParticle final : public ParticleKind<TargetMagicParticle> {
 public:
  TargetMagicParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity,
                      int texture_kind, float size_factor, float alpha, float red, float green, float blue,
                      uint16_t level, int kind, ParticleSpawner* burst_spawner, ParticleMover* burst_mover,
                      Vec3* target, uint16_t target_index, uint16_t state);
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.002f; }
  float burn_amount() override;

  int texture_kind;
  uint16_t LOD;
  int type;
  ParticleSpawner* burst_spawner;
  ParticleMover* burst_mover;
  Vec3* target;
  uint16_t target_index;

 private:
  // The flight of a state 0 particle past its gathering; false once it has arrived.
  bool fly(Usec age, float seconds);
  // A fading particle; false once it has faded.
  bool fade(Usec usec, float seconds);

  TargetMagicEffect2* burst_;  // the burst that made it, or null
};

}  // namespace ec
