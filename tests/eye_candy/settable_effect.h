// A settable effect and particle for the engine's tests and benchmark: the smallest kinds that
// plug into the manager, with every answer the manager asks for settable.
#pragma once

#include <memory>

#include "eye_candy/eye_candy.h"

namespace ec_test {

class SettableEffect : public ec::Effect {
 public:
  SettableEffect(ec::EffectManager* manager, ec::Vec3* position, bool* dead_flag, int kind_number = ec::EC_LAMP)
      : kind_number_(kind_number) {
    base = manager;
    pos = position;
    dead = dead_flag;
    LOD = manager->last_forced_LOD;
    mover = std::make_unique<ec::ParticleMover>(this);
  }
  int kind() const override { return kind_number_; }
  // Winds down like every kind: once recalled, ends when its particles are gone.
  bool step(ec::Usec) override {
    ++steps;
    return !(recall && particles.empty());
  }
  ec::Usec expiry_time() override { return expiry; }

  std::unique_ptr<ec::ParticleMover> mover;
  ec::Usec expiry = ec::Usec{1} << 63;
  int steps = 0;

 private:
  int kind_number_;
};

class SettableParticle : public ec::Particle {
 public:
  SettableParticle(SettableEffect* effect, const ec::Vec3& position, const ec::Vec3& velocity = ec::Vec3(),
                float particle_size = 1.0f)
      : ec::Particle(effect, effect->mover.get(), position, velocity, particle_size) {
    color[0] = color[1] = color[2] = 1.0f;
    alpha = 1.0f;
    ++alive;
  }
  ~SettableParticle() override { --alive; }
  bool step(ec::Usec) override {
    ++steps;
    return lives;
  }
  int pick_texture() override { return base->get_texture(texture_kind); }
  float base_light() override { return light; }
  bool removable() override { return can_remove; }
  float burn_amount() override { return burn; }

  int steps = 0;
  bool lives = true;
  bool can_remove = true;
  float light = 0.002f;
  float burn = 1.0f;
  int texture_kind = 4;  // one cell (13): draws are repeatable
  static inline int alive = 0;
};

// Gives the client's one manager back the view, limits and switches it had when the program
// began, for the tests after one that ticked it through the effect interface.
inline void restore_manager_defaults(ec::EffectManager& manager) {
  const ec::EffectManager fresh;
  manager.set_thresholds(fresh.max_particles, fresh.framerate_thresholds[0], fresh.framerate_thresholds[9]);
  manager.center = fresh.center;
  manager.time_diff = fresh.time_diff;
  manager.framerate = fresh.framerate;
  manager.use_lights = fresh.use_lights;
  manager.draw_shapes = fresh.draw_shapes;
  manager.last_forced_LOD = fresh.last_forced_LOD;
}

}  // namespace ec_test
