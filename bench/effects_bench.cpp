// The effect engine at its particle cap (15,000, as the client sets it without "poor_man"):
// one engine step without GL (culling, effect steps, level of detail, thinning, every
// particle moved by its mover and stepped) against a plain loop that only moves 15,000 points
// by their velocities, in the same run; the same step with every particle moved by a field
// mover under the obstructions of a busy scene (10 placed objects' boxes, the camera's and an
// actor's cylinders), against the same plain loop, also with the lamps and campfires of a town
// square among them, with a buffed crowd, with 20 spells travelling and bursting across it,
// with its fountains and chimney smoke, with three large mine explosions dying together, with
// ten swinging swords and volleys of missile trails, and with an area of wind blowing leaves
// round the camera;
// then, under an X display, the GL side: refilling every effect's vertex buffer and drawing
// the frame. Figures are nanoseconds per particle.
//
// The every-kind scene: all of the square's effects at once from a fixed seed (20 lamps, 5
// campfires, 2 fountains, chimney smoke, a mist bank, fireflies, buffed actors' auras, a fight,
// the area of wind round the 10 boxes) with the bursts of every spell, summon, mine and
// harvesting kind in turn, at the cap, measured against the plain loop moving 15,000 points
// in the same run (alternated within each iteration, thread processor time):
//   (a) the step, ns per particle, and its ratio to the plain loop (the goal: within 5x);
//   (b) the particles made and removed at each step, what the bursts' making costs per
//       particle made, and what a removal costs (from (d));
//   (c) under an X display, the vertex fill, ns per quad;
//   (d) the worst tick: the step in which thousands of particles die at once (the field
//       effects recalled), against an ordinary step and the plain loop.
// Measured 2026-12-18 (scripts/bench, g++ Release, medians of 5, a shared 8-processor machine
// at a load of about 9), the scene at 13,300 particles on average, level of detail 6:
//   (a) step 72.8 ns per particle, plain loop 1.48 ns per point: 49.8 times (the goal of 5
//       is not met; a repeat run gave 51.5, the other scenes at the cap 12 to 34 and the
//       bare engine 4.7 in it);
//   (b) 163 particles made and 166 removed per step; 527 ns per particle a burst makes,
//       130 ns per removal: about a tenth of the step;
//   (c) 86.8 ns per quad, 13,974 quads (the full engine's fill: 39.8 ns per particle); the
//       software GL's figure wanders (112 in the repeat run, 248 in a short run);
//   (d) worst tick 2.44 ms with 3,807 particles dying at once, against 1.96 ms for the
//       ordinary step before it (184 removed) in the same loop: 53 times the plain loop.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "../tests/eye_candy/settable_effect.h"
#include "config/string_utils.h"
#include "core/cache.h"
#include "eye_candy/bounding_ranges.h"
#include "eye_candy/effect_breath.h"
#include "eye_candy/effect_campfire.h"
#include "eye_candy/effect_cloud.h"
#include "eye_candy/effect_firefly.h"
#include "eye_candy/effect_fountain.h"
#include "eye_candy/effect_glow.h"
#include "eye_candy/effect_harvesting.h"
#include "eye_candy/effect_impact.h"
#include "eye_candy/effect_lamp.h"
#include "eye_candy/effect_mine.h"
#include "eye_candy/effect_missile.h"
#include "eye_candy/effect_ongoing.h"
#include "eye_candy/effect_selfmagic.h"
#include "eye_candy/effect_smoke.h"
#include "eye_candy/effect_summon.h"
#include "eye_candy/effect_sword.h"
#include "eye_candy/effect_targetmagic.h"
#include "eye_candy/effect_wind.h"
#include "eye_candy/eye_candy.h"
#include "eye_candy/movers.h"
#include "eye_candy/obstructions.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

namespace {

constexpr int CAP = 15000;
constexpr int EFFECTS = 30;  // 500 particles each, all near the camera centre
constexpr ec::Usec STEP = 25000;  // a step of 40 a second

void per_particle(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CAP);
  state.counters["ns_per_particle"] =
      benchmark::Counter(static_cast<double>(CAP), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

struct moving_point {
  float x, y, z;
  float vx, vy, vz;
};

std::vector<moving_point> make_points() {
  std::vector<moving_point> points(CAP);
  for (moving_point& p : points) p = {0, 0, 0, ec::random_unit(), ec::random_unit(), ec::random_unit()};
  return points;
}

// The plain loop: every point moved by its velocity over one step.
void move_points(std::vector<moving_point>& points) {
  const float seconds = static_cast<float>(STEP) / 1000000.0f;
  for (moving_point& p : points) {
    p.x += p.vx * seconds;
    p.y += p.vy * seconds;
    p.z += p.vz * seconds;
  }
  benchmark::DoNotOptimize(points.data());
  benchmark::ClobberMemory();
}

void BM_PlainLoopMovesPoints(benchmark::State& state) {
  std::vector<moving_point> points = make_points();
  for (auto _ : state) move_points(points);
  per_particle(state);
}
BENCHMARK(BM_PlainLoopMovesPoints);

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

void BM_EngineStepAtCap(benchmark::State& state) {
  full_engine engine;
  if (engine.manager.particle_list.size() != CAP) state.SkipWithError("the engine did not reach its cap");
  for (auto _ : state) engine.manager.advance();
  state.counters["level_of_detail"] = engine.manager.last_forced_LOD;
  per_particle(state);
}
BENCHMARK(BM_EngineStepAtCap);

// This thread's processor time: on a shared machine the wall clock also counts the slices
// other processes took while this one waited, which blur the ratio.
double thread_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The processor time `f` takes on this thread, in nanoseconds.
template <typename F>
double timed_ns(F f) {
  const double t0 = thread_ns();
  f();
  return thread_ns() - t0;
}

// A step and the plain loop side by side, alternating within each iteration, so that the
// ratio holds while the machine's load changes. `step` is one engine step with whatever the
// game does beside it; `after`, untimed, follows each step (to count what the step did).
template <typename Step, typename After>
void step_against_plain_loop(benchmark::State& state, Step step, After after) {
  std::vector<moving_point> points = make_points();
  double plain_ns = 0, step_ns = 0;
  for (auto _ : state) {
    plain_ns += timed_ns([&points] { move_points(points); });
    step_ns += timed_ns(step);
    after();
  }
  const double n = static_cast<double>(state.iterations()) * CAP;
  state.counters["plain_ns_per_point"] = plain_ns / n;
  state.counters["step_ns_per_particle"] = step_ns / n;
  state.counters["step_over_plain"] = step_ns / plain_ns;
}

template <typename Step>
void step_against_plain_loop(benchmark::State& state, Step step) {
  step_against_plain_loop(state, step, [] {});
}

void step_against_plain_loop(benchmark::State& state, ec::EffectManager& manager) {
  step_against_plain_loop(state, [&manager] { manager.advance(); });
}

void BM_StepAgainstPlainLoop(benchmark::State& state) {
  full_engine engine;
  step_against_plain_loop(state, engine.manager);
}
BENCHMARK(BM_StepAgainstPlainLoop);

// A particle of a field-moved effect: it rises or swirls, fades as it ages, and starts again
// near its effect's position when it has faded, so that the scene stays as it began; it dies
// once its effect is recalled.
class DriftingParticle final : public ec::ParticleKind<DriftingParticle> {
 public:
  DriftingParticle(ec_test::SettableEffect* effect, const ec::Vec3& position, const ec::Vec3& velocity)
      : ec::ParticleKind<DriftingParticle>(effect, effect->mover.get(), position, velocity, 0.5f) {
    color[0] = color[1] = color[2] = 1.0f;
    alpha = ec::random_unit();
  }
  bool step(ec::Usec usec) override {
    alpha -= static_cast<float>(usec) * 0.0000002f;
    if (alpha < 0.05f) {
      alpha = 1.0f;
      pos = *effect->pos + ec::random_direction(0.5f);
      velocity = ec::random_direction(0.3f);
    }
    return !effect->recall;  // a recalled effect's particles all go at once
  }
  int pick_texture() override { return base->get_texture(1); }
  float base_light() override { return 0.002f; }
};

// The obstructions of a busy scene around the camera centre, as the effect interface lists
// them: placed objects' boxes (turned, their origins at their bases), then an actor's and the
// camera's capped cylinders.
struct busy_scene {
  static constexpr int BOXES = 10;
  static constexpr int BOXES_AMONG_EFFECTS = 2;
  busy_scene() {
    for (int i = 0; i < BOXES; ++i) {
      // Two stand among the effects (a chimney over a fire, a wall beside a lamp); the rest
      // stand round about, within the 16 units of the active list.
      const float r = 4.0f + static_cast<float>(i);
      const float a = static_cast<float>(i) * 0.785f;
      object_positions[i] = i < BOXES_AMONG_EFFECTS ? ec::Vec3(i ? 1.0f : -1.5f, 0.0f, i ? 0.5f : -0.5f)
                                                    : ec::Vec3(r * std::cos(a), 0.0f, r * std::sin(a));
      const float ry = static_cast<float>(i) * 0.6f;
      float* t = turns[i];
      // rot: rx, rz, -ry; unrot: -rx, -rz, ry (sine, cosine each); only ry turns these.
      const float values[12] = {0, 1, 0, 1, std::sin(-ry), std::cos(-ry), 0, 1, 0, 1, std::sin(ry), std::cos(ry)};
      std::copy(values, values + 12, t);
      boxes.push_back(std::make_unique<ec::BoxObstruction>(ec::Vec3(-0.4f, 0.0f, -0.3f), ec::Vec3(0.4f, 1.5f, 0.3f),
                                                           &object_positions[i], 2.0f, &t[0], &t[1], &t[2], &t[3],
                                                           &t[4], &t[5], &t[6], &t[7], &t[8], &t[9], &t[10], &t[11]));
      list.push_back(boxes.back().get());
    }
    actor = std::make_unique<ec::CappedSimpleCylinderObstruction>(&actor_position, 0.55f, 3.0f, 0.0f, 0.9f);
    camera = std::make_unique<ec::CappedSimpleCylinderObstruction>(&camera_position, 0.45f, 3.0f, 0.0f, 0.9f);
    list.push_back(actor.get());
    list.push_back(camera.get());
  }
  ec::Vec3 object_positions[BOXES];
  float turns[BOXES][12];
  ec::Vec3 actor_position{1.25f, 0.0f, 0.75f};
  ec::Vec3 camera_position;
  std::vector<std::unique_ptr<ec::BoxObstruction>> boxes;
  std::unique_ptr<ec::CappedSimpleCylinderObstruction> actor;
  std::unique_ptr<ec::CappedSimpleCylinderObstruction> camera;
  ec::ObstructionList list;
};

// The engine at its cap with every effect's particles moved by a field mover (smoke, spiral
// and falling in turn), under the busy scene's obstructions or under none.
struct field_engine {
  explicit field_engine(bool obstructed) {
    manager.set_thresholds(CAP, 15.0f, 45.0f);
    manager.framerate = 60.0f;
    manager.time_diff = STEP;
    for (int e = 0; e < EFFECTS; ++e) {
      positions[e] = ec::Vec3(static_cast<float>(e % 6) - 3.0f, 0.2f, static_cast<float>(e / 6) - 2.5f);
      auto* effect = new ec_test::SettableEffect(&manager, &positions[e], &dead[e]);
      if (e % 3 == 0)
        effect->mover = std::make_unique<ec::SmokeMover>(effect, 1.0f);
      else if (e % 3 == 1)
        effect->mover = std::make_unique<ec::SpiralMover>(effect, &positions[e], 1.0f, 0.5f);
      else
        effect->mover = std::make_unique<ec::SimpleGravityMover>(effect);
      if (obstructed) effect->obstructions = &scene.list;
      manager.push_back_effect(effect);
      for (int i = 0; i < CAP / EFFECTS; ++i) {
        auto* p = new DriftingParticle(effect, positions[e] + ec::random_direction(0.5f), ec::random_direction(0.3f));
        manager.push_back_particle(p);
      }
    }
  }
  busy_scene scene;
  ec::EffectManager manager;
  ec::Vec3 positions[EFFECTS];
  bool dead[EFFECTS] = {};
};

// The goal: within five times the plain loop. The field step without obstructions shows
// what the obstructions add.
void BM_ObstructedFieldStepAgainstPlainLoop(benchmark::State& state) {
  field_engine engine(true);
  if (engine.manager.particle_list.size() != CAP) state.SkipWithError("the engine did not reach its cap");
  step_against_plain_loop(state, engine.manager);
}
BENCHMARK(BM_ObstructedFieldStepAgainstPlainLoop);

void BM_FieldStepAgainstPlainLoop(benchmark::State& state) {
  field_engine engine(false);
  step_against_plain_loop(state, engine.manager);
}
BENCHMARK(BM_FieldStepAgainstPlainLoop);

// The obstructed scene with the fires of a town square joined: 20 lamps and 5 campfires (the
// campfires under the scene's boxes, as under a chimney), the rest of the cap filled by the
// field-moved effects. The lamps and fires top themselves up, so the manager stays at its cap
// and refuses what they ask beyond it. The goal: within five times the plain loop.
struct square_engine {
  static constexpr int LAMPS = 20;
  static constexpr int FIRES = 5;
  static constexpr int FOUNTAINS = 2;
  static constexpr int SMOKES = 6;
  // With a buffed crowd: that many actors, each with both buff auras (ongoing kinds 0 and 1);
  // with the area effects: a mist bank over the square and a firefly swarm of density 1 by it;
  // the field effects fill the cap but for `room` particles. With water and smoke: two
  // fountains on the square and smoke over six chimneys, which make drops and puffs at every
  // step and are refused at the cap.
  explicit square_engine(int buffed_actors = 0, bool area_effects = false, int room = 0,
                         bool water_and_smoke = false) {
    manager.set_thresholds(CAP, 15.0f, 45.0f);
    manager.framerate = 60.0f;
    manager.time_diff = STEP;
    manager.last_forced_LOD = 10;
    for (int i = 0; i < LAMPS; ++i) {
      lamp_positions[i] = ec::Vec3(static_cast<float>(i % 5) - 2.0f, 1.5f, static_cast<float>(i / 5) - 1.5f);
      auto* lamp = new ec::LampEffect(&manager, &lamp_dead[i], &lamp_positions[i], i % 2 == 0, 10, 0.0f, 1.0f, 1.6f);
      manager.push_back_effect(lamp);
    }
    for (int i = 0; i < FIRES; ++i) {
      fire_positions[i] = ec::Vec3(static_cast<float>(i) * 1.5f - 3.0f, 0.0f, 2.0f);
      auto* fire = new ec::CampfireEffect(&manager, &fire_dead[i], &fire_positions[i], &scene.list, 10, 0.0f, 1.0f, 1.5f);
      manager.push_back_effect(fire);
    }
    for (int i = 0; i < buffed_actors && i < CROWD; ++i) {
      crowd_heads[i] = ec::Vec3(static_cast<float>(i % 5) * 0.8f - 2.0f, 1.8f, static_cast<float>(i / 5) * 0.8f + 0.5f);
      for (uint32_t kind = 0; kind < 2; ++kind)
        manager.push_back_effect(new ec::OngoingEffect(&manager, &crowd_dead[i][kind], &crowd_heads[i], kind, 10, 1.0f,
                                                       1.0f, 1.0f, kind == 0 ? 4 : 64));
    }
    for (int i = 0; water_and_smoke && i < FOUNTAINS; ++i) {
      fountain_positions[i] = ec::Vec3(static_cast<float>(i) * 3.0f - 1.5f, 0.2f, -2.5f);
      manager.push_back_effect(new ec::FountainEffect(&manager, &fountain_dead[i], &fountain_positions[i], false, 10,
                                                      0.0f, 1.0f, 0.0f, 1.0f));
    }
    for (int i = 0; water_and_smoke && i < SMOKES; ++i) {
      smoke_positions[i] = ec::Vec3(static_cast<float>(i) * 1.2f - 3.0f, 4.9f, 3.0f);
      manager.push_back_effect(
          new ec::SmokeEffect(&manager, &smoke_dead[i], &smoke_positions[i], 10, 0.0f, 1.0f, 1.1f));
    }
    if (area_effects) {
      cloud_bounds.elements.push_back(ec::SmoothPolygonElement{0.0f, 8.0f});
      swarm_bounds.elements.push_back(ec::SmoothPolygonElement{0.0f, 3.0f});
      cloud = new ec::CloudEffect(&manager, &cloud_dead, &cloud_position, &cloud_bounds, 10, 0.0f, 1.0f, 1.0f);
      manager.push_back_effect(cloud);
      swarm = new ec::FireflyEffect(&manager, &swarm_dead, &swarm_position, &scene.list, &swarm_bounds, 1.0f, 1.0f,
                                    1.0f, 1.0f);
      manager.push_back_effect(swarm);
    }
    // The lamps, fires, auras, fountains, smoke and area effects at their fill, then the field
    // effects up to the cap.
    for (int i = 0; i < 40; ++i) manager.advance();
    fill(static_cast<size_t>(CAP - room));
  }
  // The field effects' particles, spread over the field effects in turn, until `count`
  // particles are alive; a field effect that has ended is made again.
  void fill(size_t count) {
    for (int e = 0; manager.particle_list.size() < count; e = (e + 1) % EFFECTS) {
      if (!field_effects[e] || field_dead[e]) {
        field_dead[e] = false;
        field_positions[e] = ec::Vec3(static_cast<float>(e % 6) - 3.0f, 0.2f, static_cast<float>(e / 6) - 2.5f);
        field_effects[e] = new ec_test::SettableEffect(&manager, &field_positions[e], &field_dead[e]);
        field_effects[e]->mover = std::make_unique<ec::SmokeMover>(field_effects[e], 1.0f);
        field_effects[e]->obstructions = &scene.list;
        manager.push_back_effect(field_effects[e]);
      }
      manager.push_back_particle(new DriftingParticle(
          field_effects[e], field_positions[e] + ec::random_direction(0.5f), ec::random_direction(0.3f)));
    }
  }
  // Every field effect winds down: its particles all go at the next step, and it ends at the
  // step after.
  void recall_field() {
    for (int e = 0; e < EFFECTS; ++e)
      if (field_effects[e] && !field_dead[e]) field_effects[e]->recall = true;
  }
  // Whether every recalled field effect has ended (the thinning may have passed over a few of
  // their particles in the step that took the rest).
  bool field_ended() const {
    for (int e = 0; e < EFFECTS; ++e)
      if (field_effects[e] && !field_dead[e] && field_effects[e]->recall) return false;
    return true;
  }
  busy_scene scene;
  ec::EffectManager manager;
  ec::Vec3 lamp_positions[LAMPS];
  bool lamp_dead[LAMPS] = {};
  ec::Vec3 fire_positions[FIRES];
  bool fire_dead[FIRES] = {};
  static constexpr int CROWD = 20;
  ec::Vec3 crowd_heads[CROWD];
  bool crowd_dead[CROWD][2] = {};
  ec::Vec3 cloud_position{0.0f, 0.0f, 0.0f};
  ec::Vec3 swarm_position{2.0f, 1.0f, -2.0f};
  ec::SmoothPolygonBoundingRange cloud_bounds;
  ec::SmoothPolygonBoundingRange swarm_bounds;
  bool cloud_dead = false;
  bool swarm_dead = false;
  ec::CloudEffect* cloud = nullptr;
  ec::FireflyEffect* swarm = nullptr;
  ec::Vec3 fountain_positions[FOUNTAINS];
  bool fountain_dead[FOUNTAINS] = {};
  ec::Vec3 smoke_positions[SMOKES];
  bool smoke_dead[SMOKES] = {};
  ec_test::SettableEffect* field_effects[EFFECTS] = {};
  ec::Vec3 field_positions[EFFECTS];
  bool field_dead[EFFECTS] = {};
};

void BM_SquareWithFiresStepAgainstPlainLoop(benchmark::State& state) {
  square_engine engine;
  if (engine.manager.particle_list.size() != CAP) state.SkipWithError("the engine did not reach its cap");
  step_against_plain_loop(state, engine.manager);
  state.counters["level_of_detail"] = engine.manager.last_forced_LOD;
}
BENCHMARK(BM_SquareWithFiresStepAgainstPlainLoop);

// The square with a buffed crowd joined: 20 actors, each with both buff auras, which keep
// making particles at every step. The goal: within five times the plain loop.
void BM_BuffedCrowdStepAgainstPlainLoop(benchmark::State& state) {
  square_engine engine(square_engine::CROWD);
  if (engine.manager.particle_list.size() != CAP) state.SkipWithError("the engine did not reach its cap");
  step_against_plain_loop(state, engine.manager);
  state.counters["level_of_detail"] = engine.manager.last_forced_LOD;
}
BENCHMARK(BM_BuffedCrowdStepAgainstPlainLoop);

// The square with a fight joined: a breath stream and ten blood impacts, each made again as
// soon as it has ended, on top of the lamps, fires and field effects at the cap. The goal:
// within five times the plain loop.
struct fight_effects {
  static constexpr int IMPACTS = 10;
  void renew(ec::EffectManager& manager, ec::ObstructionList* obstructions) {
    if (breath_dead) {
      breath_dead = false;
      manager.push_back_effect(new ec::BreathEffect(&manager, &breath_dead, &mouth, &target, obstructions, 1.0f, 0, 10));
    }
    for (int i = 0; i < IMPACTS; ++i) {
      if (!impact_dead[i]) continue;
      impact_dead[i] = false;
      impact_at[i] = ec::Vec3(static_cast<float>(i % 5) * 0.6f - 1.2f, 1.0f, static_cast<float>(i / 5) - 0.5f);
      manager.push_back_effect(new ec::ImpactEffect(&manager, &impact_dead[i], &impact_at[i], ec::Vec3(0.05f, 0, 0),
                                                    ec::ImpactEffect::BLOOD, 1.5f, 10));
    }
  }
  ec::Vec3 mouth{0.0f, 1.6f, 0.0f}, target{1.5f, 1.0f, 0.0f};
  bool breath_dead = true;
  ec::Vec3 impact_at[IMPACTS];
  bool impact_dead[IMPACTS] = {true, true, true, true, true, true, true, true, true, true};
};

void BM_FightStepAgainstPlainLoop(benchmark::State& state) {
  fight_effects fight;  // first: the engine's manager sets its dead flags as it goes
  square_engine engine;
  step_against_plain_loop(state, [&] {
    fight.renew(engine.manager, &engine.scene.list);
    engine.manager.advance();
  });
  state.counters["level_of_detail"] = engine.manager.last_forced_LOD;
}
BENCHMARK(BM_FightStepAgainstPlainLoop);

// The square with a mist bank (597 particles at level 10) and a firefly swarm of density 1
// joined, the field effects filling the rest of the cap. The goal: within five times the plain
// loop.
void BM_SquareWithCloudAndFirefliesStepAgainstPlainLoop(benchmark::State& state) {
  square_engine engine(0, true);
  if (engine.manager.particle_list.size() != CAP) state.SkipWithError("the engine did not reach its cap");
  step_against_plain_loop(state, engine.manager);
  state.counters["cloud_particles"] = static_cast<double>(engine.cloud->particles.size());
  state.counters["fireflies"] = static_cast<double>(engine.swarm->particles.size());
}
BENCHMARK(BM_SquareWithCloudAndFirefliesStepAgainstPlainLoop);

// The cloud's own step per particle (its wander and the sampling of its neighbours) against
// the plain loop per point, in the same run. The goal: within five times.
void BM_CloudSamplingAgainstPlainLoop(benchmark::State& state) {
  // What the cloud points at outlives the manager that deletes it.
  ec::SmoothPolygonBoundingRange bounds;
  bounds.elements.push_back(ec::SmoothPolygonElement{0.0f, 8.0f});
  ec::Vec3 position;
  bool dead = false;
  ec::EffectManager manager;
  manager.set_thresholds(CAP, 15.0f, 45.0f);
  manager.framerate = 60.0f;
  manager.time_diff = STEP;
  auto* cloud = new ec::CloudEffect(&manager, &dead, &position, &bounds, 10, 0.0f, 1.0f, 1.0f);
  manager.push_back_effect(cloud);
  for (int i = 0; i < 40; ++i) manager.advance();  // every particle at its 20 neighbours
  std::vector<moving_point> points = make_points();
  double plain_ns = 0, step_ns = 0;
  for (auto _ : state) {
    const double t0 = thread_ns();
    move_points(points);
    const double t1 = thread_ns();
    manager.advance();
    const double t2 = thread_ns();
    plain_ns += t1 - t0;
    step_ns += t2 - t1;
  }
  const double particles = static_cast<double>(cloud->particles.size());
  state.counters["cloud_particles"] = particles;
  state.counters["plain_ns_per_point"] = plain_ns / (static_cast<double>(state.iterations()) * CAP);
  state.counters["cloud_ns_per_particle"] = step_ns / (static_cast<double>(state.iterations()) * particles);
  state.counters["cloud_over_plain"] = (step_ns / particles) / (plain_ns / CAP);
}
BENCHMARK(BM_CloudSamplingAgainstPlainLoop);

// The engine's clock in the spells' benchmark: one step of STEP per engine step, so that the
// spells age as they would at 40 steps a second whatever the machine's speed.
ec::Usec bench_now = 1000000000;
ec::Usec bench_clock() { return bench_now; }

// The square with 20 spells travelling among its fires: each flies from a caster to a target
// across the square and bursts there; a spell is recalled once its flight is over (1.5 s of
// age) and cast anew, of the next kind, once it and its bursts have ended. The field effects
// leave the spells 6,000 particles of the cap. The goal: within five times the plain loop.
struct spells_scene {
  static constexpr int SPELLS = 20;
  static constexpr int ROOM = 6000;
  static constexpr ec::Usec FLIGHT = 1500000;
  spells_scene() : square(0, false, ROOM) {
    for (int i = 0; i < SPELLS; ++i) {
      casters[i] = ec::Vec3(static_cast<float>(i % 5) - 2.0f, 1.0f, -2.5f);
      targets[i] = ec::Vec3(static_cast<float>(i % 4) - 1.5f, 1.0f, 2.5f);
      cast(i);
    }
  }
  void cast(int i) {
    dead[i] = false;
    spells[i] = new ec::TargetMagicEffect(&square.manager, &dead[i], &casters[i], &targets[i], next_kind++ % 8,
                                          &square.scene.list, 10);
    square.manager.push_back_effect(spells[i]);
  }
  // What the game does around an engine step: the clock moves, spells past their flight are
  // recalled and ended ones cast anew.
  void step() {
    bench_now += STEP;
    for (int i = 0; i < SPELLS; ++i) {
      if (dead[i]) {
        cast(i);
      } else if (bench_now - spells[i]->born > FLIGHT) {
        spells[i]->recall = true;
      }
    }
    square.manager.advance();
  }
  square_engine square;
  ec::Vec3 casters[SPELLS];
  ec::Vec3 targets[SPELLS];
  ec::TargetMagicEffect* spells[SPELLS] = {};
  bool dead[SPELLS] = {};
  int next_kind = 0;
};

void BM_SpellsStepAgainstPlainLoop(benchmark::State& state) {
  ec::set_time_source(bench_clock);
  {
    spells_scene scene;
    for (int i = 0; i < 80; ++i) scene.step();  // spells in every phase
    step_against_plain_loop(state, [&scene] { scene.step(); });
    state.counters["particles"] = static_cast<double>(scene.square.manager.particle_list.size());
    state.counters["level_of_detail"] = scene.square.manager.last_forced_LOD;
  }
  ec::set_time_source(nullptr);
}
BENCHMARK(BM_SpellsStepAgainstPlainLoop);

// The square with two fountains and six chimneys' smoke joined. The goal: within five times
// the plain loop.
void BM_SquareWithFountainsAndSmokeStepAgainstPlainLoop(benchmark::State& state) {
  square_engine engine(0, false, 0, true);
  if (engine.manager.particle_list.size() != CAP) state.SkipWithError("the engine did not reach its cap");
  step_against_plain_loop(state, engine.manager);
  state.counters["level_of_detail"] = engine.manager.last_forced_LOD;
}
BENCHMARK(BM_SquareWithFountainsAndSmokeStepAgainstPlainLoop);

// The square with three large mine explosions (kind 2) going off together, set off again
// once all three have ended: each makes 2,000 fire and 640 smoke particles at once, which all
// fade and die within the same few ticks, the worst ticks of the burst. The field effects
// leave the explosions ROOM particles of the cap. The goal: within five times the plain loop.
struct explosions_scene {
  static constexpr int EXPLOSIONS = 3;
  static constexpr int ROOM = 8000;
  explosions_scene() : square(0, false, ROOM) { set_off(); }
  void set_off() {
    for (int i = 0; i < EXPLOSIONS; ++i) {
      dead[i] = false;
      at[i] = ec::Vec3(static_cast<float>(i) * 2.0f - 2.0f, 0.0f, 1.0f);
      square.manager.push_back_effect(new ec::MineEffect(&square.manager, &dead[i], &at[i], 2, 10));
    }
  }
  void step() {
    bench_now += STEP;
    if (std::all_of(std::begin(dead), std::end(dead), [](bool d) { return d; })) set_off();
    square.manager.advance();
  }
  square_engine square;
  ec::Vec3 at[EXPLOSIONS];
  bool dead[EXPLOSIONS] = {};
};

void BM_ExplosionsStepAgainstPlainLoop(benchmark::State& state) {
  ec::set_time_source(bench_clock);
  {
    explosions_scene scene;
    step_against_plain_loop(state, [&scene] { scene.step(); });
    state.counters["particles"] = static_cast<double>(scene.square.manager.particle_list.size());
    state.counters["level_of_detail"] = scene.square.manager.last_forced_LOD;
  }
  ec::set_time_source(nullptr);
}
BENCHMARK(BM_ExplosionsStepAgainstPlainLoop);

// The square with four summons (kinds 0, 12, 27 and 35: three- to nine-element patterns, the
// sinusoidal and swirl ones among them) going on together, started again once all four have
// ended: each makes its cloud of 50 at once and 333 sparks a second for its first second. The
// field effects leave the summons ROOM particles of the cap. The goal: within five times the
// plain loop.
struct summons_scene {
  static constexpr int SUMMONS = 4;
  static constexpr int KINDS[SUMMONS] = {0, 12, 27, 35};
  static constexpr int ROOM = 2000;
  summons_scene() : square(0, false, ROOM) { start(); }
  void start() {
    for (int i = 0; i < SUMMONS; ++i) {
      dead[i] = false;
      at[i] = ec::Vec3(static_cast<float>(i) * 2.0f - 3.0f, 0.0f, -1.0f);
      square.manager.push_back_effect(new ec::SummonEffect(&square.manager, &dead[i], &at[i], KINDS[i], 10));
    }
  }
  void step() {
    bench_now += STEP;
    if (std::all_of(std::begin(dead), std::end(dead), [](bool d) { return d; })) start();
    square.manager.advance();
  }
  square_engine square;
  ec::Vec3 at[SUMMONS];
  bool dead[SUMMONS] = {};
};

void BM_SummonsStepAgainstPlainLoop(benchmark::State& state) {
  ec::set_time_source(bench_clock);
  {
    summons_scene scene;
    step_against_plain_loop(state, [&scene] { scene.step(); });
    state.counters["particles"] = static_cast<double>(scene.square.manager.particle_list.size());
    state.counters["level_of_detail"] = scene.square.manager.last_forced_LOD;
  }
  ec::set_time_source(nullptr);
}
BENCHMARK(BM_SummonsStepAgainstPlainLoop);

// The square with the 23 glow looks at once, as a character that rises in every skill shows
// them, each on a point of its own; all are made again once all have ended (7.5 s). The field
// effects leave the glows ROOM particles of the cap. The goal: within five times the plain
// loop.
struct glows_scene {
  static constexpr int GLOWS = ec::GLOW_LAST_TYPE + 1;
  static constexpr int ROOM = 8000;
  glows_scene() : square(0, false, ROOM) { make_all(); }
  void make_all() {
    for (int i = 0; i < GLOWS; ++i) {
      dead[i] = false;
      at[i] = ec::Vec3(static_cast<float>(i % 6) - 2.5f, 1.0f + 0.1f * static_cast<float>(i / 6), -1.0f);
      square.manager.push_back_effect(new ec::GlowEffect(&square.manager, &dead[i], &at[i], i, 10));
    }
  }
  void step() {
    bench_now += STEP;
    if (std::all_of(std::begin(dead), std::end(dead), [](bool d) { return d; })) make_all();
    // The anchors sway, so that the glows' centres move and carry their particles.
    for (int i = 0; i < GLOWS; ++i) at[i].x += (bench_now / STEP) % 2 ? 0.01f : -0.01f;
    square.manager.advance();
  }
  square_engine square;
  ec::Vec3 at[GLOWS];
  bool dead[GLOWS] = {};
};

void BM_GlowsStepAgainstPlainLoop(benchmark::State& state) {
  ec::set_time_source(bench_clock);
  {
    glows_scene scene;
    step_against_plain_loop(state, [&scene] { scene.step(); });
    state.counters["particles"] = static_cast<double>(scene.square.manager.particle_list.size());
    state.counters["level_of_detail"] = scene.square.manager.last_forced_LOD;
  }
  ec::set_time_source(nullptr);
}
BENCHMARK(BM_GlowsStepAgainstPlainLoop);

// The square with ten knights swinging their swords (kinds 1 to 9 and 7 again, each tip
// sweeping to and fro at 4 units a second) and volleys of twelve missiles (the four trail
// types, hits and critical hits among misses) flying 10 units at 8 units a second and then
// stopping, a new volley once the last trail has faded. The field effects leave them ROOM
// particles of the cap. The goal: within five times the plain loop.
struct weapons_scene {
  static constexpr int SWORDS = 10;
  static constexpr int SWORD_KINDS[SWORDS] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 7};
  static constexpr int MISSILES = 12;
  static constexpr float FLIGHT = 10.0f;
  static constexpr float MISSILE_SPEED = 8.0f;
  static constexpr float SWING = 0.1f;  // units a step of 25 ms
  static constexpr int ROOM = 4000;
  weapons_scene() : square(0, false, ROOM) {
    for (int i = 0; i < SWORDS; ++i) {
      blade_start[i] = ec::Vec3(static_cast<float>(i) * 0.6f - 3.0f, 1.0f, 1.5f);
      blade_end[i] = ec::Vec3(blade_start[i].x, 1.5f, 1.5f);
      square.manager.push_back_effect(
          new ec::SwordEffect(&square.manager, &sword_dead[i], &blade_start[i], &blade_end[i], SWORD_KINDS[i], 10));
    }
    shoot();
  }
  void shoot() {
    for (int i = 0; i < MISSILES; ++i) {
      missile_dead[i] = false;
      flown[i] = 0.0f;
      missile_points[i] = ec::Vec3(-5.0f, 1.2f, static_cast<float>(i) * 0.3f - 2.0f);
      square.manager.push_back_effect(
          new ec::MissileEffect(&square.manager, &missile_dead[i], &missile_points[i], i % 4, 10, i % 3));
    }
  }
  void step() {
    bench_now += STEP;
    const float swing = (bench_now / STEP) % 2 ? SWING : -SWING;
    for (ec::Vec3& tip : blade_end) tip.x += swing;
    for (int i = 0; i < MISSILES; ++i) {
      const float move = std::min(MISSILE_SPEED * static_cast<float>(STEP) * 1e-6f, FLIGHT - flown[i]);
      missile_points[i].x += move;
      flown[i] += move;
    }
    if (std::all_of(std::begin(missile_dead), std::end(missile_dead), [](bool d) { return d; })) shoot();
    square.manager.advance();
  }
  // What the effects point at outlives the manager that deletes them.
  ec::Vec3 blade_start[SWORDS], blade_end[SWORDS];
  bool sword_dead[SWORDS] = {};
  ec::Vec3 missile_points[MISSILES];
  float flown[MISSILES] = {};
  bool missile_dead[MISSILES] = {};
  square_engine square;
};

void BM_WeaponsAndMissilesStepAgainstPlainLoop(benchmark::State& state) {
  ec::set_time_source(bench_clock);
  {
    weapons_scene scene;
    for (int i = 0; i < 40; ++i) scene.step();  // trails of every age
    step_against_plain_loop(state, [&scene] { scene.step(); });
    state.counters["particles"] = static_cast<double>(scene.square.manager.particle_list.size());
    state.counters["level_of_detail"] = scene.square.manager.last_forced_LOD;
  }
  ec::set_time_source(nullptr);
}
BENCHMARK(BM_WeaponsAndMissilesStepAgainstPlainLoop);

// An area of wind of density 1 (kind 0: 1,440 leaves at level 10) round the camera centre,
// its leaves pushed round the square's 10 boxes and two cylinders. What the leaves point at
// lives here: it is declared before the square whose manager deletes them.
struct wind_area {
  static constexpr int LEAVES_ROOM = 1441;  // the leaves, and the one over their count a step may make
  void start(square_engine& square) {
    bounds.elements.push_back(ec::SmoothPolygonElement{0.0f, 30.0f});  // the whole camera circle
    wind = new ec::WindEffect(&square.manager, &dead, &position, &square.scene.list, &bounds, 0.1f, 1.0f, 1.0f, 1.0f,
                              0, ec::Vec3(1.0f, 0.0f, -0.25f));
    square.manager.push_back_effect(wind);
  }
  ec::Vec3 position;
  ec::SmoothPolygonBoundingRange bounds;
  bool dead = false;
  ec::WindEffect* wind = nullptr;
};

// The square with the area of wind joined; the field effects leave the leaves their room of
// the cap. The goal: within five times the plain loop.
struct wind_scene {
  wind_scene() : square(0, false, wind_area::LEAVES_ROOM) {
    area.start(square);
    for (int i = 0; i < 4; ++i) square.manager.advance();
    // The engine's level of detail at the cap asks fewer leaves than the room left: the field
    // effects fill up the rest again.
    square.fill(CAP);
  }
  wind_area area;
  square_engine square;
};

void BM_SquareWithWindStepAgainstPlainLoop(benchmark::State& state) {
  wind_scene scene;
  if (scene.square.manager.particle_list.size() != CAP) state.SkipWithError("the engine did not reach its cap");
  step_against_plain_loop(state, scene.square.manager);
  state.counters["leaves"] = static_cast<double>(scene.area.wind->particles.size());
}
BENCHMARK(BM_SquareWithWindStepAgainstPlainLoop);

// One burst of every spell kind (self magic 0 to 10, target magic 0 to 7), summon kind (0 to
// 35), mine kind (0 to 9) and harvesting kind (0 to 7, the last between two points) in turn,
// SLOTS of them at once on the square: a slot whose burst has ended starts the next kind.
// The bursts end as the game's do: each kind's expiry recalls it, or it ends by itself. What
// they point at lives here: it is declared before the square whose manager deletes them.
struct burst_kinds {
  static constexpr int SLOTS = 8;
  static constexpr int SELFMAGIC = ec::SELFMAGIC_LAST_KIND + 1;
  static constexpr int TARGETMAGIC = ec::TARGETMAGIC_LAST_KIND + 1;
  static constexpr int MINES = static_cast<int>(ec::MINE_LAST_KIND) + 1;
  static constexpr int HARVESTING = ec::HARVESTING_RING_KIND + 1;
  static constexpr int KINDS = SELFMAGIC + TARGETMAGIC + ec::SUMMON_KINDS + MINES + HARVESTING;
  burst_kinds() {
    for (int s = 0; s < SLOTS; ++s) {
      at[s] = ec::Vec3(static_cast<float>(s % 4) * 1.5f - 2.25f, 0.5f, static_cast<float>(s / 4) * 2.0f - 1.0f);
      target[s] = at[s] + ec::Vec3(1.0f, 0.5f, 1.5f);
      dead[s] = true;
    }
  }
  bool any_ended() const { return std::any_of(std::begin(dead), std::end(dead), [](bool d) { return d; }); }
  void renew(ec::EffectManager& manager, ec::ObstructionList* obstructions) {
    for (int s = 0; s < SLOTS; ++s) {
      if (!dead[s]) continue;
      dead[s] = false;
      manager.push_back_effect(make(manager, s, next_kind, obstructions));
      next_kind = (next_kind + 1) % KINDS;
    }
  }
  ec::Effect* make(ec::EffectManager& manager, int s, int k, ec::ObstructionList* obstructions) {
    if (k < SELFMAGIC) return new ec::SelfMagicEffect(&manager, &dead[s], &at[s], k, 10);
    k -= SELFMAGIC;
    if (k < TARGETMAGIC)
      return new ec::TargetMagicEffect(&manager, &dead[s], &at[s], &target[s], k, obstructions, 10);
    k -= TARGETMAGIC;
    if (k < ec::SUMMON_KINDS) return new ec::SummonEffect(&manager, &dead[s], &at[s], k, 10);
    k -= ec::SUMMON_KINDS;
    if (k < MINES) return new ec::MineEffect(&manager, &dead[s], &at[s], static_cast<uint32_t>(k), 10);
    k -= MINES;
    if (k < ec::HARVESTING_RING_KIND) return new ec::HarvestingEffect(&manager, &dead[s], &at[s], k, 10);
    return new ec::HarvestingEffect(&manager, &dead[s], &at[s], &target[s], ec::HARVESTING_RING_KIND, 10);
  }
  ec::Vec3 at[SLOTS], target[SLOTS];
  bool dead[SLOTS];
  int next_kind = 0;
};

// The same start for every run: the random source's seed and the clock. The engine's clock
// stays the benchmark's while the scene lives (it is declared first, so it goes last).
struct fixed_start {
  explicit fixed_start(unsigned seed) {
    std::srand(seed);
    bench_now = 1000000000;
    ec::set_time_source(bench_clock);
  }
  ~fixed_start() { ec::set_time_source(nullptr); }
};

// Every effect kind at the cap, from a fixed seed: the square's 20 lamps and 5 campfires
// under its 10 boxes, its 2 fountains and six chimneys' smoke, its mist bank and firefly
// swarm, five buffed actors' auras, the area of wind round the boxes, a fight's breath and
// blood impacts, and the bursts of every spell, summon, mine and harvesting kind in turn. The
// field effects fill the cap but ROOM, what the leaves and the bursts take. Besides the step
// it counts the particles made and removed at each step, and times the bursts' making.
struct every_kind_scene {
  static constexpr unsigned SEED = 107;
  static constexpr int ROOM = wind_area::LEAVES_ROOM + 4000;
  static constexpr int BUFFED = 5;        // actors with both buff auras
  static constexpr int WARM_STEPS = 120;  // bursts of several kinds in every phase
  every_kind_scene() : square(BUFFED, true, ROOM, true) {
    wind.start(square);
    for (int i = 0; i < WARM_STEPS; ++i) step();
    made = removed = 0;
    burst_made = 0;
    burst_ns = 0;
    steps = 0;
    mark();
  }
  // One step of the game: the clock moves, ended bursts and fight effects start anew, then
  // the engine steps.
  void step() {
    bench_now += STEP;
    if (bursts.any_ended()) {
      const size_t before = square.manager.particle_count();
      burst_ns += timed_ns([this] { bursts.renew(square.manager, &square.scene.list); });
      burst_made += static_cast<double>(square.manager.particle_count() - before);
    }
    fight.renew(square.manager, &square.scene.list);
    square.manager.advance();
  }
  // After a step: the particles it made (born at its time) and those it removed are added
  // to the counts; returns those removed.
  size_t count_churn() {
    const std::vector<ec::Particle*>& list = square.manager.particle_list;
    const auto born_now = static_cast<size_t>(
        std::count_if(list.begin(), list.end(), [](const ec::Particle* p) { return p->born == bench_now; }));
    const size_t after = square.manager.particle_count();
    const size_t gone = last_count + born_now - after;
    made += static_cast<double>(born_now);
    removed += static_cast<double>(gone);
    particles += static_cast<double>(after);
    ++steps;
    last_count = after;
    return gone;
  }
  // The particle count the next count_churn starts from.
  void mark() { last_count = square.manager.particle_count(); }

  fixed_start start{SEED};
  fight_effects fight;
  wind_area wind;
  burst_kinds bursts;
  square_engine square;
  size_t last_count = 0;
  double made = 0, removed = 0, particles = 0, steps = 0;
  double burst_made = 0, burst_ns = 0;
};

// (a) and (b): the every-kind scene's step against the plain loop in the same run, and the
// particles made and removed at each step; the bursts' making per particle made.
void BM_EveryKindStepAgainstPlainLoop(benchmark::State& state) {
  every_kind_scene scene;
  step_against_plain_loop(
      state, [&scene] { scene.step(); }, [&scene] { scene.count_churn(); });
  state.counters["particles"] = scene.particles / scene.steps;
  state.counters["made_per_step"] = scene.made / scene.steps;
  state.counters["removed_per_step"] = scene.removed / scene.steps;
  state.counters["burst_make_ns_per_particle"] = scene.burst_ns / std::max(1.0, scene.burst_made);
  state.counters["level_of_detail"] = scene.square.manager.last_forced_LOD;
}
BENCHMARK(BM_EveryKindStepAgainstPlainLoop);

// (d) The worst tick: in each iteration the plain loop, an ordinary step of the every-kind
// scene, then the step in which the field effects, recalled, lose all their particles at
// once (thousands); then, untimed, the recalled field effects end and the field fills the cap
// again. What the worst tick costs over the ordinary one, per particle removed beyond the
// ordinary removals, is the price of a removal.
void BM_EveryKindWorstTickAgainstPlainLoop(benchmark::State& state) {
  every_kind_scene scene;
  std::vector<moving_point> points = make_points();
  double plain_ns = 0, ordinary_ns = 0, worst_ns = 0, ordinary_removed = 0, worst_removed = 0;
  const auto step = [&scene] { scene.step(); };
  for (auto _ : state) {
    plain_ns += timed_ns([&points] { move_points(points); });
    ordinary_ns += timed_ns(step);
    ordinary_removed += static_cast<double>(scene.count_churn());
    const size_t full = scene.square.manager.particle_count();
    scene.square.recall_field();
    worst_ns += timed_ns(step);
    worst_removed += static_cast<double>(scene.count_churn());
    while (!scene.square.field_ended()) scene.step();
    scene.square.fill(full);
    scene.mark();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_us"] = plain_ns / n / 1000.0;
  state.counters["ordinary_tick_us"] = ordinary_ns / n / 1000.0;
  state.counters["worst_tick_us"] = worst_ns / n / 1000.0;
  state.counters["worst_tick_removed"] = worst_removed / n;
  state.counters["ordinary_tick_removed"] = ordinary_removed / n;
  state.counters["worst_over_plain"] = worst_ns / plain_ns;
  state.counters["remove_ns_per_particle"] =
      (worst_ns - ordinary_ns) / std::max(1.0, worst_removed - ordinary_removed);
}
BENCHMARK(BM_EveryKindWorstTickAgainstPlainLoop);

// A hidden window with Mesa's GL and the generated effect textures.
class gl_setup {
 public:
  gl_setup() {
    if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window_ = SDL_CreateWindow("effects", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) return;
    read_gl_extensions();
    strcpy_capped(data_dir, ORVANE_BENCH_DATA "/", sizeof(data_dir));
    init_zip_table();
    cache_setup_top(16);
    init_texture_system();
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-8, 8, -6, 6, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30, 1, 0, 0);
  }
  ~gl_setup() {
    if (context_) {
      free_texture_cache();
      cache_delete(cache_system);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
  }
  bool ready() const { return context_ != nullptr; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

ec::EffectManager& manager_of(full_engine& engine) { return engine.manager; }
ec::EffectManager& manager_of(every_kind_scene& scene) { return scene.square.manager; }

// Runs `body` on the manager of a `Scene` whose textures are loaded and whose quads face the
// camera.
template <typename Scene, typename Body>
void with_gl_engine(benchmark::State& state, Body body) {
  gl_setup gl;
  if (!gl.ready()) {
    state.SkipWithError("needs an X display with GL");
    return;
  }
  Scene scene;
  ec::EffectManager& manager = manager_of(scene);
  manager.load_textures();
  manager.draw();  // the camera-facing corners
  manager.fill_vertex_buffers();
  for (auto _ : state) body(manager);
  manager.clear();  // its buffers go while the context lives
}

void BM_EngineFillAtCap(benchmark::State& state) {
  with_gl_engine<full_engine>(state, [](ec::EffectManager& manager) { manager.fill_vertex_buffers(); });
  per_particle(state);
}
BENCHMARK(BM_EngineFillAtCap)->Unit(benchmark::kMicrosecond);

// (c) The every-kind scene's vertex fill, per quad written (trails give some particles
// several).
void BM_EveryKindFillPerQuad(benchmark::State& state) {
  double quads = 0;
  with_gl_engine<every_kind_scene>(state, [&quads](ec::EffectManager& manager) {
    manager.fill_vertex_buffers();
    // Every fill writes the same quads: counted once.
    if (quads == 0)
      for (const ec::Effect* e : manager.effects) quads += e->active ? e->quad_count : 0;
  });
  state.counters["quads"] = quads;
  state.counters["ns_per_quad"] =
      benchmark::Counter(quads, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EveryKindFillPerQuad)->Unit(benchmark::kMicrosecond);

void BM_EngineDrawAtCap(benchmark::State& state) {
  with_gl_engine<full_engine>(state, [](ec::EffectManager& manager) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    manager.draw();
    glFinish();
  });
  per_particle(state);
}
BENCHMARK(BM_EngineDrawAtCap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
