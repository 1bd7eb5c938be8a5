// The cloud: a bank of mist over an area of the map, a few hundred very large, faint
// billboards that wander slowly inside the area and a band 20 units high. Each particle keeps
// its nearest fellows (at most 20, refreshed by random sampling) as neighbours; a particle
// that strays beyond 24 units of the camera centre unlinks itself and goes, and the effect
// makes new ones. Runs until it is recalled. Main thread only.
//
// Invariants: for every particle A, each entry B in A's neighbours is matched by one entry A
// in B's watchers, and the other way round (both lists change together); no list names a
// particle that has unlinked itself or is gone; `members` holds exactly the linked particles
// of `particles`, in its order. On recall the particles go without unlinking: nothing reads
// the lists any more.
#pragma once

#include <cstdint>
#include <vector>

#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/spawners.h"

namespace ec {

class CloudParticle;

class CloudEffect : public Effect {
 public:
  // The bounds belong to the creator and must outlive the effect.
  CloudEffect(EffectManager* manager, bool* dead_flag, Vec3* position, BoundingRange* bounding_range,
              uint16_t level_of_detail, float hue_, float saturation_, float density);
  int kind() const override { return EC_CLOUD; }
  bool step(Usec usec) override;

  // A linked particle at random (index rand() mod count in the order of `particles`) other
  // than `not_this`: the next one in that order when the draw hits it. Null without another.
  CloudParticle* random_other(const CloudParticle* not_this) const;
  // Takes the particle off every list that names it; a watcher left without neighbours gets a
  // random one while three particles or more remain. The particle is no longer a member.
  void unlink(CloudParticle* p);
  // Called by a particle's destructor: it is no longer a member.
  void forget(const CloudParticle* p);

  Vec3 center;  // the position at construction: its y is the band's floor
  float hue;
  float saturation;
  float particle_alpha;
  float particle_size_base;
  int particle_count;
  BoundingMover mover;
  NoncheckingFilledBoundingSpawner spawner;
  // The linked particles, sorted by address as `particles` is: the random picks index it.
  std::vector<CloudParticle*> members;

 private:
  // One particle handed to the manager: null when it was refused.
  CloudParticle* make_particle();
  // Each member gets the next as a neighbour, the last the first.
  void link_ring();
};

class CloudParticle final : public ParticleKind<CloudParticle> {
 public:
  CloudParticle(Effect* effect, ParticleMover* mover, const Vec3& position, const Vec3& velocity, float hue,
                float saturation, float min_height_, float max_height_, float size, float alpha_);
  ~CloudParticle() override;
  bool step(Usec usec) override;
  int pick_texture() override;
  float base_light() override { return 0.0f; }
  float light_strength() override { return 0.0f; }
  bool removable() override { return false; }
  float burn_amount() override { return 0.0f; }

  // A link from this particle to n, with its reverse entry.
  void link_to(CloudParticle* n);

  float min_height;
  float max_height;
  std::vector<CloudParticle*> neighbours;  // in rising distance, at most 20 after a step
  std::vector<CloudParticle*> watchers;    // those that have this one among their neighbours

 private:
  // Refreshes the neighbours from the present ones and random picks (steps 9 to 11).
  void resample();
};

// Most neighbours a particle keeps, and most random picks of one step.
constexpr size_t CLOUD_NEIGHBOURS = 20;
constexpr int CLOUD_PICKS = 40;

}  // namespace ec
