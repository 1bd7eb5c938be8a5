// The effect engine filled to its particle cap with particles of one plain kind, and the plain
// loop it is measured against (as many points moved by their velocities over one step): the
// effects benchmark times the two side by side, and a test checks that the engine's step
// stays within a gross bound of the loop.
#pragma once

#include <time.h>

#include <vector>

#include "eye_candy/eye_candy.h"
#include "settable_effect.h"

namespace ec_test {

inline constexpr int CAP = 15000;
inline constexpr int EFFECTS = 30;  // 500 particles each, all near the camera centre
inline constexpr ec::Usec STEP = 25000;  // a step of 40 a second

struct moving_point {
  float x, y, z;
  float vx, vy, vz;
};

inline std::vector<moving_point> make_points() {
  std::vector<moving_point> points(CAP);
  for (moving_point& p : points) p = {0, 0, 0, ec::random_unit(), ec::random_unit(), ec::random_unit()};
  return points;
}

// The plain loop: every point moved by its velocity over one step.
inline void move_points(std::vector<moving_point>& points) {
  const float seconds = static_cast<float>(STEP) / 1000000.0f;
  for (moving_point& p : points) {
    p.x += p.vx * seconds;
    p.y += p.vy * seconds;
    p.z += p.vz * seconds;
  }
  // The points are used: the compiler keeps every store.
  asm volatile("" : : "g"(points.data()) : "memory");
}

// A particle as the effect kinds make them (a class of its own, stepped in batches): it fades
// as it ages and comes back bright, so the engine stays at its cap.
class FadingParticle final : public ec::ParticleKind<FadingParticle> {
 public:
  FadingParticle(ec_test::SettableEffect* effect, const ec::Vec3& position, const ec::Vec3& velocity)
      : ec::ParticleKind<FadingParticle>(effect, effect->mover.get(), position, velocity, 0.5f) {
    color[0] = color[1] = color[2] = 1.0f;
    alpha = ec::random_unit();
  }
  bool step(ec::Usec usec) override {
    alpha -= static_cast<float>(usec) * 0.0000002f;
    if (alpha < 0.05f) alpha = 1.0f;
    return true;
  }
  int pick_texture() override { return base->get_texture(1); }
  float base_light() override { return 0.002f; }
};

// The engine filled to its cap with settable effects around the centre.
struct full_engine {
  full_engine() {
    manager.set_thresholds(CAP, 15.0f, 45.0f);
    manager.framerate = 60.0f;
    manager.time_diff = STEP;
    for (int e = 0; e < EFFECTS; ++e) {
      positions[e] = ec::Vec3(static_cast<float>(e % 6) - 3.0f, 0.0f, static_cast<float>(e / 6) - 2.5f);
      auto* effect = new ec_test::SettableEffect(&manager, &positions[e], &dead[e]);
      manager.push_back_effect(effect);
      for (int i = 0; i < CAP / EFFECTS; ++i) {
        auto* p = new FadingParticle(effect, positions[e] + ec::random_direction(0.5f), ec::random_direction(0.1f));
        manager.push_back_particle(p);
      }
    }
  }
  ec::EffectManager manager;
  ec::Vec3 positions[EFFECTS];
  bool dead[EFFECTS] = {};
};

// This thread's processor time: on a shared machine the wall clock also counts the slices
// other processes took while this one waited, which blur the ratio.
inline double thread_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

}  // namespace ec_test
