// The effect engine at its particle cap (15,000, as the client sets it without "poor_man"):
// one engine step without GL (culling, effect steps, level of detail, thinning, every
// particle moved by its mover and stepped) against a plain loop that only moves 15,000 points
// by their velocities, in the same run; the same step with every particle moved by a field
// mover under the obstructions of a busy scene (10 placed objects' boxes, the camera's and an
// actor's cylinders), against the same plain loop, also with the lamps and campfires of a town
// square among them, with a buffed crowd, with 20 spells travelling and bursting across it,
// with its fountains and chimney smoke, with three large mine explosions dying together, with
// ten swinging swords and volleys of missile trails, and with an area of wind blowing leaves
// round the camera; the floors of the engine's own step (its particles' objects walked as the
// step walks them, with nothing else), of the field scenes and of the square with fires (the
// same particles in arrays, stepped by nothing but their own arithmetic);
// then, under an X display, the GL side: refilling every effect's vertex buffer and drawing
// the frame. Figures are nanoseconds per particle.
//
// A step and the plain loop alternate within each iteration, timed on this thread's
// processor clock, so that the ratio holds while the machine's load changes. The plain loop
// is timed on its own: an untimed run before its timed one brings its points back to where
// a loop running alone finds them (the step between evicts them), and the clock's own cost
// (a system call of about 2 us in a virtual machine, a sixth of the loop) is taken off every
// timed interval. The goals: the engine's own step (BM_StepAgainstPlainLoop) within 4 times
// the plain loop, the every-kind scene within 10 times, its worst tick reported.
//
// The every-kind scene: all of the square's effects at once from a fixed seed (20 lamps, 5
// campfires, 2 fountains, chimney smoke, a mist bank, fireflies, buffed actors' auras, a fight,
// the area of wind round the 10 boxes) with the bursts of every spell, summon, mine and
// harvesting kind in turn, at the cap:
//   (a) the step, ns per particle, and its ratio to the plain loop;
//   (b) the particles made and removed at each step, what the bursts' making costs per
//       particle made, and what a removal costs (from (d));
//   (c) under an X display, the vertex fill, ns per quad;
//   (d) the worst tick: the step in which thousands of particles die at once (the field
//       effects recalled), against an ordinary step and the plain loop.
// Measured 2026-12-18 (scripts/bench, g++ Release, medians of 5; three runs of everything at
// a load of 50 to 58 from other builds and tests on a shared 8-processor machine, and two of
// the goals' benchmarks at a load of 30), the plain loop at 0.78 to 0.86 ns per point:
//   engine's step: 4.7 to 5.5 times the plain loop, median 5.1 (5.3 to 5.4 before its
//       straight mover moved a particle in one register, in runs of the same programs just
//       before); its floor 3.9 to 4.3 times (below);
//   (a) every-kind step 53 to 57 ns per particle at 13,300 particles: 65 to 70 times (68 to
//       70 before);
//   (b) 139 to 148 particles made and removed per step; 380 to 450 ns per particle a burst
//       makes, 75 to 93 ns per removal;
//   (c) 70 to 85 ns per quad, about 14,000 quads;
//   (d) worst tick 1.2 to 2.2 ms with 3,650 to 3,860 particles dying at once, 97 to 122
//       times the plain loop (median 99; about 100 before), against 0.94 to 1.9 ms for the
//       ordinary step before it.
// Neither goal is met, and neither can be while each particle is an object of its kind's
// class:
//   - The engine's own step. Its floor (BM_ObjectWalkFloorAgainstPlainLoop: each particle
//     reached through its pointer, moved, faded and its pointer written on, nothing else) is
//     already 3.9 to 4.3 times the plain loop: every step reads and writes back the first
//     cache line of each of the 15,000 particles, about a megabyte, where the plain loop
//     reads a third of that from arrays; the step stays within 1.1 to 1.3 times its floor
//     (thinning, the effects' runs, the kinds' own steps). Arrays per field (the floor of
//     the field scenes below) would be a second data model beside the particle objects,
//     whose fields every kind's step reads and writes, not a faster step.
//   - The every-kind scene. The field scenes' floors alone (the arithmetic the movers and
//     obstructions ask for, in arrays) are 8.5 and 14.3 times the plain loop, the square
//     with fires' 12.3 times (below). A profile of the step (perf, the same build) puts
//     about 12 per cent in the C library's rand (the process-wide generator the engine
//     shares with the client, whose draws the effect tests count and seed), 8 per cent in
//     the wind's six sines a leaf (in double precision, as its field is defined), 5 per cent
//     in the ordered maps of the effects' particles (a removal is a tree erase), 8 per cent
//     in the mist's neighbour sampling, 16 per cent in the movers and obstructions; the
//     calls in double precision whose precision is free (the glows' colour sines, fades'
//     powers of 2) are under 1 per cent together, and the arc tangents and powers are in
//     single precision already.
//
// The floor: what the scenes' particles cost with nothing of the engine around them (the
// *FloorAgainstPlainLoop benchmarks; how below, at floor_of). A scene at its cap is copied
// into arrays, and each particle gets only the arithmetic its mover, obstructions and kind
// ask for, four at a time: the field's pull, the speed cap's test, the test of each
// obstruction that can reach its chunk of 64 (and the push of those it is inside), the turn
// that keeps the speed and the move, the kind's fade with the step's shared factors worked
// out once. Measured as above, ns per particle and the ratio to the plain loop, beside the
// engine's step of the same scene:
//                       floor                      engine step
//   field scene         6.4-6.7 ns,  8.5-8.6x      12.2-13.2 ns, 15.5-16.0x
//   obstructed field    11.0-11.3 ns, 14.3-14.4x   17.5-18.5 ns, 22.7-23.4x
//                       (3.3 obstruction tests a particle)
//   square with fires   9.5-9.7 ns, 12.3-12.5x     16.7-18.1 ns, 22.3-22.5x
//                       (1.76 obstruction tests a particle)
// The turn that keeps the speed (for every particle, pushed or not, the square root of a
// quotient in double, as the movers define it, and three divisions) is the largest part of
// the field's floor: its square root and quotient alone are about 3 ns of it (measured by
// leaving them out, in an earlier run); the obstruction tests add about 2 ns each. The
// engine's step stays within 1.6 to 2 times its floor; the rest is reaching each particle
// through its pointer in the manager's list (scattered objects of two cache lines, where the
// floor reads arrays) and sorting the runs by effect, kind and mover.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "../tests/eye_candy/engine_at_cap.h"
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
#include "eye_candy/lanes.h"
#include "eye_candy/movers.h"
#include "eye_candy/obstructions.h"
#include "gfx/extensions.h"
#include "gfx/textures.h"
#include "io/ovfilewrapper.h"
#include "io/ovpathwrapper.h"

namespace {

using namespace ec_test;


void per_particle(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CAP);
  state.counters["ns_per_particle"] =
      benchmark::Counter(static_cast<double>(CAP), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}


void BM_PlainLoopMovesPoints(benchmark::State& state) {
  std::vector<moving_point> points = make_points();
  for (auto _ : state) move_points(points);
  per_particle(state);
}
BENCHMARK(BM_PlainLoopMovesPoints);


void BM_EngineStepAtCap(benchmark::State& state) {
  full_engine engine;
  if (engine.manager.particle_list.size() != CAP) state.SkipWithError("the engine did not reach its cap");
  for (auto _ : state) engine.manager.advance();
  state.counters["level_of_detail"] = engine.manager.last_forced_LOD;
  per_particle(state);
}
BENCHMARK(BM_EngineStepAtCap);


// What reading this thread's clock adds to an interval timed by it: in a virtual machine the
// reading is a system call of a microsecond or two, a tenth of the plain loop's time. The
// median of many back-to-back readings.
double clock_cost_ns() {
  static const double cost = [] {
    std::vector<double> costs;
    for (int i = 0; i < 101; ++i) {
      const double t0 = thread_ns();
      costs.push_back(thread_ns() - t0);
    }
    std::nth_element(costs.begin(), costs.begin() + 50, costs.end());
    return costs[50];
  }();
  return cost;
}

// The processor time `f` takes on this thread, in nanoseconds, the clock's own cost taken off.
template <typename F>
double timed_ns(F f) {
  const double t0 = thread_ns();
  f();
  return std::max(0.0, thread_ns() - t0 - clock_cost_ns());
}

// The plain loop timed on its own: a first, untimed run brings its points back from wherever
// the step before it left them, to where a loop running alone finds them.
double plain_loop_alone_ns(std::vector<moving_point>& points) {
  move_points(points);
  return timed_ns([&points] { move_points(points); });
}

// A step and the plain loop side by side, alternating within each iteration, so that the
// ratio holds while the machine's load changes; the plain loop timed on its own. `step` is one
// engine step with whatever the game does beside it; `after`, untimed, follows each step (to
// count what the step did).
template <typename Step, typename After>
void step_against_plain_loop(benchmark::State& state, Step step, After after) {
  std::vector<moving_point> points = make_points();
  double plain_ns = 0, step_ns = 0;
  for (auto _ : state) {
    plain_ns += plain_loop_alone_ns(points);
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

// The floor of the engine's own step at the cap: its particles reached as the step reaches
// them, through the pointers of the manager's list, each moved by the straight mover (as the
// step moves it) and faded as FadingParticle fades, and its pointer written to the list the
// next step reads; nothing else of the step (no effects, culling, thinning, runs of a kind).
// What the particles' objects cost on their own: every step reads and writes back one cache
// line of each of the 15,000 particles, about a megabyte, where the plain loop's points are a
// third of that in arrays.
void BM_ObjectWalkFloorAgainstPlainLoop(benchmark::State& state) {
  full_engine engine;
  std::vector<ec::Particle*> list = engine.manager.particle_list;
  std::vector<ec::Particle*> next(list.size());
  const float seconds = ec::usec_to_seconds(STEP);
  const float fade = static_cast<float>(STEP) * 0.0000002f;
  step_against_plain_loop(state, [&] {
    ec::move_straight(list.data(), list.size(), seconds);
    for (size_t i = 0; i < list.size(); ++i) {
      ec::Particle* const p = list[i];
      p->alpha -= fade;
      if (p->alpha < 0.05f) p->alpha = 1.0f;
      next[i] = p;
    }
    list.swap(next);
  });
}
BENCHMARK(BM_ObjectWalkFloorAgainstPlainLoop);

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

// --- the floor ------------------------------------------------------------------------------
// What the scenes' particles cannot do without, measured apart from the engine: the same
// particles (copied from a scene at its cap, grouped by effect, mover and kind) in arrays,
// each stepped by the arithmetic the movers, obstructions and particle kinds ask of it and
// nothing else, four at a time: the field's pull, the speed cap's test, the tests of the
// obstructions that can reach the particle (those whose reach meets the box of its chunk of
// 64, as the engine's movers pass the rest over), the push of those it is inside, the turn
// that keeps the speed (a square root of a quotient in double and three divisions) and the
// move, then the kind's own fade. The factors a step shares among a kind's particles (the
// fades' powers of 2) are worked out once a group. No virtual call, no pointer chase, no list
// or map, no thinning: the ratio to the plain loop is the least the scenes' particles cost as
// the effects ask for them. (Checked once against the engine: after a step without thinning
// every particle of the field scene that did not start again has the engine's position and
// velocity to the bit; the lamps' fades differ by a rounding, the engine's product being in
// double.)
namespace floor_of {

using namespace ec::lanes;

// How a group's particles move and fade.
enum class motion { FIELD, STRAIGHT };
enum class fade { DRIFT, LAMP_FLAME, LAMP_GLOW, CAMPFIRE, NONE };

// An obstruction's numbers, read once for the arrays.
struct box_numbers {
  ec::Vec3 start, end, midpoint, size, center;
  float reach_squared, force;
  float r1s, r1c, r2s, r2c, r3s, r3c, u1s, u1c, u2s, u2c, u3s, u3c;
  ec::PositionBox reach;
};
struct column_numbers {
  ec::Vec3 center;
  float reach_squared, force, bottom, top;
  ec::PositionBox reach;
};

struct group {
  size_t first = 0, count = 0;
  motion how = motion::STRAIGHT;
  fade kind = fade::NONE;
  // The field: the same everywhere (g), or the spiral's about a centre.
  bool spiral = false;
  ec::Vec3 g, spiral_center;
  float spiral_speed = 0.0f, pinch = 0.0f;
  bool obstructed = false;
  uint16_t level = 10;  // the kinds' fades that depend on the level at birth
};

// One entry per particle, the groups' particles side by side, each group padded to whole
// lanes.
struct particles {
  std::vector<float> x, y, z, vx, vy, vz, alpha, size, size_cap;
  // What each particle started with: one that dies is made again as it began, so that the
  // arrays stay at the cap and the scene as it was, as the effects keep theirs.
  std::vector<float> start_x, start_y, start_z, start_vx, start_vy, start_vz, start_alpha, start_size;
  std::vector<uint16_t> state;
  std::vector<group> groups;
  std::vector<box_numbers> boxes;
  std::vector<column_numbers> columns;
  size_t live = 0;  // particles, without the padding
  size_t deaths = 0;
  size_t tests = 0;   // obstruction tests made, one a particle and obstruction
  size_t pushes = 0;  // of those, the particles found inside

  void push(float px, float py, float pz, const ec::Vec3& v, float a, float s, float cap, uint16_t st) {
    x.push_back(px), y.push_back(py), z.push_back(pz);
    vx.push_back(v.x), vy.push_back(v.y), vz.push_back(v.z);
    alpha.push_back(a), size.push_back(s), size_cap.push_back(cap), state.push_back(st);
    start_x.push_back(px), start_y.push_back(py), start_z.push_back(pz);
    start_vx.push_back(v.x), start_vy.push_back(v.y), start_vz.push_back(v.z);
    start_alpha.push_back(a), start_size.push_back(s);
  }
  // Particle i died: it is made again as it began.
  void renew(size_t i) {
    x[i] = start_x[i], y[i] = start_y[i], z[i] = start_z[i];
    vx[i] = start_vx[i], vy[i] = start_vy[i], vz[i] = start_vz[i];
    alpha[i] = start_alpha[i], size[i] = start_size[i];
    ++deaths;
  }
};

// The group of particle `p` of the scene: its motion, its kind's fade and its level.
bool classify(ec::Particle* p, group& g) {
  if (auto* mover = dynamic_cast<ec::SmokeMover*>(p->mover)) {
    g.how = motion::FIELD;
    g.g = mover->field_gradient(p);
  } else if (auto* spiral = dynamic_cast<ec::SpiralMover*>(p->mover)) {
    g.how = motion::FIELD;
    g.spiral = true;
    g.spiral_center = *spiral->center;
    g.spiral_speed = spiral->spiral_speed;
    g.pinch = spiral->pinch_rate;
  } else if (auto* gravity = dynamic_cast<ec::SimpleGravityMover*>(p->mover)) {
    g.how = motion::FIELD;
    g.g = gravity->field_gradient(p);
  } else if (p->mover && typeid(*p->mover) == typeid(ec::ParticleMover)) {
    g.how = motion::STRAIGHT;
  } else {
    return false;  // a mover the floor does not know
  }
  g.obstructed = g.how == motion::FIELD && p->effect->obstructions && !p->effect->obstructions->empty();
  if (dynamic_cast<DriftingParticle*>(p)) {
    g.kind = fade::DRIFT;
  } else if (auto* flame = dynamic_cast<ec::LampParticle*>(p)) {
    g.kind = fade::LAMP_FLAME;
    g.level = flame->level;
  } else if (auto* glow = dynamic_cast<ec::LampBigParticle*>(p)) {
    g.kind = fade::LAMP_GLOW;
    g.level = glow->level;
  } else if (auto* fire = dynamic_cast<ec::CampfireParticle*>(p)) {
    g.kind = fade::CAMPFIRE;
    g.level = fire->level;
  } else if (dynamic_cast<ec::LampFlareParticle*>(p) || dynamic_cast<ec::CampfireBigParticle*>(p)) {
    g.kind = fade::NONE;
  } else {
    return false;
  }
  return true;
}

bool same_group(const group& a, const group& b) {
  return a.how == b.how && a.kind == b.kind && a.spiral == b.spiral && a.g.x == b.g.x && a.g.y == b.g.y &&
         a.g.z == b.g.z && a.spiral_center.x == b.spiral_center.x && a.spiral_center.z == b.spiral_center.z &&
         a.obstructed == b.obstructed && a.level == b.level;
}

// The scene's particles, effect by effect, in groups; the obstructions of `scene_list` (the
// only list the scenes' obstructed effects share; its boxes come before its cylinders, the
// order the pushes add up in). Answers the particles and obstructions the floor does not know
// (none in the scenes it is made for).
size_t copy_scene(ec::EffectManager& manager, const ec::ObstructionList& scene_list, particles& out) {
  size_t unknown = 0;
  for (ec::Obstruction* o : scene_list) {
    if (auto* b = dynamic_cast<ec::BoxObstruction*>(o)) {
      box_numbers n{b->start, b->end, b->midpoint, b->size, *b->center, b->bounding_range_squared, b->force,
                    *b->rot1_sin, *b->rot1_cos, *b->rot2_sin, *b->rot2_cos, *b->rot3_sin, *b->rot3_cos,
                    *b->unrot1_sin, *b->unrot1_cos, *b->unrot2_sin, *b->unrot2_cos, *b->unrot3_sin, *b->unrot3_cos,
                    {}};
      b->reach_box(n.reach);
      out.boxes.push_back(n);
    } else if (auto* c = dynamic_cast<ec::CappedSimpleCylinderObstruction*>(o)) {
      column_numbers n{*c->center, c->max_distance_squared, c->force, c->bottom, c->top, {}};
      c->reach_box(n.reach);
      out.columns.push_back(n);
    } else {
      ++unknown;
    }
  }
  for (ec::Effect* e : manager.effects) {
    std::vector<std::pair<group, std::vector<ec::Particle*>>> kinds;
    for (const auto& entry : e->particles) {
      group g;
      if (!classify(entry.first, g)) {
        ++unknown;
        continue;
      }
      auto it = std::find_if(kinds.begin(), kinds.end(), [&g](const auto& k) { return same_group(k.first, g); });
      if (it == kinds.end()) it = kinds.insert(kinds.end(), {g, {}});
      it->second.push_back(entry.first);
    }
    for (auto& [g, members] : kinds) {
      g.first = out.x.size();
      g.count = members.size();
      for (ec::Particle* p : members) {
        float cap = 0.0f;
        if (auto* fire = dynamic_cast<ec::CampfireParticle*>(p)) cap = fire->size_cap;
        out.push(p->pos.x, p->pos.y, p->pos.z, p->velocity, p->alpha, p->size, cap, p->state);
        if (g.kind == fade::DRIFT) out.start_alpha.back() = 1.0f;  // as the drifting particle starts again
      }
      // Padding: the first particle again, never read back.
      while (out.x.size() % WIDTH) {
        ec::Particle* p = members[0];
        out.push(p->pos.x, p->pos.y, p->pos.z, p->velocity, p->alpha, p->size, 0.0f, p->state);
      }
      out.live += g.count;
      out.groups.push_back(g);
    }
  }
  return unknown;
}

// k = force / (d^2 + 0.0001), in double, rounded to float.
float push_factor(float force, float d2) {
  return static_cast<float>(static_cast<double>(force) / (static_cast<double>(d2) + 0.0001));
}

// The push of the obstructions a particle is inside, and its move back: the rare path.
void push_box(particles& a, size_t i, const box_numbers& b, float seconds, float vx0, float vy0, float vz0,
              float& ox, float& oy, float& oz) {
  const float sx = a.x[i] - b.center.x, sy = a.y[i] - b.center.y, sz = a.z[i] - b.center.z;
  const float u = sz * b.r2c - sx * b.r2s, w = sz * b.r2s + sx * b.r2c;
  const float v = sy * b.r1c - u * b.r1s, bz = sy * b.r1s + u * b.r1c;
  const float bx = w * b.r3c - v * b.r3s, by = w * b.r3s + v * b.r3c;
  a.x[i] -= vx0 * seconds * 0.5f, a.y[i] -= vy0 * seconds * 0.5f, a.z[i] -= vz0 * seconds * 0.5f;
  ++a.pushes;
  const float g = b.force * 3.0f;
  const float fx = (bx - b.midpoint.x) * g / b.size.x;
  const double lift = static_cast<double>(b.size.y) + 0.7;
  const auto fy = static_cast<float>(static_cast<double>((by - b.start.y) * g) / (lift * lift));
  const float fz = (bz - b.midpoint.z) * g / b.size.z;
  const float p = fx * b.u3c - fy * b.u3s, q = fx * b.u3s + fy * b.u3c, r = q * b.u1s + fz * b.u1c;
  ox += r * b.u2s + p * b.u2c, oy += q * b.u1c - fz * b.u1s, oz += r * b.u2c - p * b.u2s;
}

void push_column(particles& a, size_t i, const column_numbers& c, float seconds, float vx0, float vy0, float vz0,
                 float& ox, float& oy, float& oz) {
  const float sx = a.x[i] - c.center.x, sy = a.y[i] - c.center.y, sz = a.z[i] - c.center.z;
  a.x[i] -= vx0 * seconds * 0.5f, a.y[i] -= vy0 * seconds * 0.5f, a.z[i] -= vz0 * seconds * 0.5f;
  ++a.pushes;
  const float k = push_factor(c.force, sx * sx + sz * sz);
  ox += sx * k, oy += sy * k, oz += sz * k;
}

// The particles moved together, as the engine's movers take them: the field's pull of a
// chunk first, then each obstruction that can reach the chunk's positions tests them all,
// then the turns and moves.
constexpr size_t CHUNK = 64;

// The field's pull on the chunk [i0, i1) of group g into nv (the old velocities stay for the
// push-backs); answers the box of the positions.
ec::PositionBox pull(particles& a, const group& g, size_t i0, size_t i1, float t, float* nvx, float* nvy,
                     float* nvz) {
  const float* X = a.x.data();
  const float* Y = a.y.data();
  const float* Z = a.z.data();
  floats lx = load(X + i0), ly = load(Y + i0), lz = load(Z + i0);
  floats hx = lx, hy = ly, hz = lz;
  for (size_t i = i0; i < i1; i += WIDTH) {
    const floats x = load(X + i), y = load(Y + i), z = load(Z + i);
    lx = min(lx, x), ly = min(ly, y), lz = min(lz, z), hx = max(hx, x), hy = max(hy, y), hz = max(hz, z);
    floats fx = splat(g.g.x), fy = splat(g.g.y), fz = splat(g.g.z);
    if (g.spiral) {
      floats sx = x - g.spiral_center.x, sz = z - g.spiral_center.z;
      const mask ok = all_finite(sx, y - g.spiral_center.y, sz);  // the guarded offset
      sx = select(ok, sx, floats{}), sz = select(ok, sz, floats{});
      fx = sz * g.spiral_speed - sx * g.pinch;
      fy = floats{};
      fz = sx * g.spiral_speed - sz * g.pinch;
    }
    floats vx = load(a.vx.data() + i) + fx * t, vy = load(a.vy.data() + i) + fy * t,
           vz = load(a.vz.data() + i) + fz * t;
    const mask ok = all_finite(vx, vy, vz);
    vx = select(ok, vx, floats{}), vy = select(ok, vy, floats{}), vz = select(ok, vz, floats{});
    // The speed cap: seldom over, its square root only then.
    const floats v2 = vx * vx + vy * vy + vz * vz;
    if (any(v2 > 10000.0f))
      for (size_t k = 0; k < WIDTH; ++k) {
        if (!(v2[k] > 10000.0f)) continue;
        const float f = 100.0f / std::sqrt(v2[k]);
        vx[k] *= f, vy[k] *= f, vz[k] *= f;
      }
    store(nvx + (i - i0), vx), store(nvy + (i - i0), vy), store(nvz + (i - i0), vz);
  }
  ec::PositionBox box{{lx[0], ly[0], lz[0]}, {hx[0], hy[0], hz[0]}};
  for (size_t k = 1; k < WIDTH; ++k) {
    box.include(ec::Vec3(lx[k], ly[k], lz[k]));
    box.include(ec::Vec3(hx[k], hy[k], hz[k]));
  }
  return box;
}

// Each obstruction that can reach the chunk tests every position of it; those inside are
// pushed (into ox, oy, oz) and moved back.
void obstruct(particles& a, const ec::PositionBox& box, size_t i0, size_t i1, float t, float* ox, float* oy,
              float* oz) {
  const float* X = a.x.data();
  const float* Y = a.y.data();
  const float* Z = a.z.data();
  for (const box_numbers& held : a.boxes) {
    if (held.reach.apart(box)) continue;
    const box_numbers b = held;  // in registers, whatever the stores alias
    a.tests += i1 - i0;
    for (size_t i = i0; i < i1; i += WIDTH) {
      const floats sx = load(X + i) - b.center.x, sy = load(Y + i) - b.center.y, sz = load(Z + i) - b.center.z;
      const floats u = sz * b.r2c - sx * b.r2s, w = sz * b.r2s + sx * b.r2c;
      const floats v = sy * b.r1c - u * b.r1s, bz = sy * b.r1s + u * b.r1c;
      const floats bx = w * b.r3c - v * b.r3s, by = w * b.r3s + v * b.r3c;
      const mask inside = ~(sx * sx + sy * sy + sz * sz >= b.reach_squared) & ~(b.start.x > bx) & ~(b.start.y > by) &
                          ~(b.start.z > bz) & ~(bx > b.end.x) & ~(by > b.end.y) & ~(bz > b.end.z);
      if (!any(inside)) continue;
      for (size_t k = 0; k < WIDTH && i + k < i1; ++k)
        if (inside[k]) {
          const size_t j = i + k;
          push_box(a, j, b, t, a.vx[j], a.vy[j], a.vz[j], ox[j - i0], oy[j - i0], oz[j - i0]);
        }
    }
  }
  for (const column_numbers& held : a.columns) {
    if (held.reach.apart(box)) continue;
    const column_numbers c = held;
    a.tests += i1 - i0;
    for (size_t i = i0; i < i1; i += WIDTH) {
      const floats y = load(Y + i), sx = load(X + i) - c.center.x, sz = load(Z + i) - c.center.z;
      const mask inside = ~(c.bottom > y) & ~(y > c.top) & (c.reach_squared > sx * sx + sz * sz);
      if (!any(inside)) continue;
      for (size_t k = 0; k < WIDTH && i + k < i1; ++k)
        if (inside[k]) {
          const size_t j = i + k;
          push_column(a, j, c, t, a.vx[j], a.vy[j], a.vz[j], ox[j - i0], oy[j - i0], oz[j - i0]);
        }
    }
  }
}

// The turn that keeps the speed of nv under the pushes o, and the move by it.
void turn_and_move(particles& a, size_t i0, size_t i1, float t, const float* nvx, const float* nvy,
                   const float* nvz, const float* ox, const float* oy, const float* oz) {
  for (size_t i = i0; i < i1; i += WIDTH) {
    const size_t c = i - i0;
    const floats vx = load(nvx + c), vy = load(nvy + c), vz = load(nvz + c);
    floats wx = vx + load(ox + c) * t, wy = vy + load(oy + c) * t, wz = vz + load(oz + c) * t;
    const mask w_ok = all_finite(wx, wy, wz);
    wx = select(w_ok, wx, floats{}), wy = select(w_ok, wy, floats{}), wz = select(w_ok, wz, floats{});
    const mask moving = (abs(wx) + abs(wy) + abs(wz)) != 0.0f;
    const floats ratio = sqrt_quotient(wx * wx + wy * wy + wz * wz, vx * vx + vy * vy + vz * vz, 0.000001);
    const floats rx = wx / ratio, ry = wy / ratio, rz = wz / ratio;
    const mask turned_ok = all_finite(rx, ry, rz);
    const floats nx = select(moving, select(turned_ok, rx, floats{}), wx);
    const floats ny = select(moving, select(turned_ok, ry, floats{}), wy);
    const floats nz = select(moving, select(turned_ok, rz, floats{}), wz);
    const floats px = load(a.x.data() + i), py = load(a.y.data() + i), pz = load(a.z.data() + i);
    const floats mx = px + nx * t, my = py + ny * t, mz = pz + nz * t;
    const mask moved_ok = all_finite(mx, my, mz);
    store(a.vx.data() + i, nx), store(a.vy.data() + i, ny), store(a.vz.data() + i, nz);
    store(a.x.data() + i, select(moved_ok, mx, px)), store(a.y.data() + i, select(moved_ok, my, py)),
        store(a.z.data() + i, select(moved_ok, mz, pz));
  }
}

// Each alpha of [first, end) becomes next(alpha); a particle whose alpha falls below
// `dies_below` is made again.
template <typename Next>
void fade_alphas(particles& a, size_t first, size_t end, float dies_below, Next next) {
  float* const A = a.alpha.data();
  for (size_t i = first; i < end; i += WIDTH) {
    const floats left = next(load(A + i));
    store(A + i, left);
    if (any(left < dies_below))
      for (size_t k = 0; k < WIDTH; ++k)
        if (left[k] < dies_below) a.renew(i + k);
  }
}

// One step of every particle of the arrays by usec.
void step(particles& a, ec::Usec usec) {
  const float t = ec::usec_to_seconds(usec);
  const float T = static_cast<float>(usec);
  alignas(16) float nvx[CHUNK], nvy[CHUNK], nvz[CHUNK], ox[CHUNK], oy[CHUNK], oz[CHUNK];
  alignas(16) static const float none[CHUNK] = {};  // the pushes on a group nothing obstructs
  for (const group& g : a.groups) {
    const size_t end = g.first + padded(g.count);
    float* const VX = a.vx.data();
    float* const VZ = a.vz.data();
    if (g.how == motion::STRAIGHT) {
      float* const X = a.x.data();
      float* const Y = a.y.data();
      float* const Z = a.z.data();
      for (size_t i = g.first; i < end; i += WIDTH) {
        const floats x0 = load(X + i), y0 = load(Y + i), z0 = load(Z + i);
        const floats x = x0 + load(VX + i) * t, y = y0 + load(a.vy.data() + i) * t, z = z0 + load(VZ + i) * t;
        const mask ok = all_finite(x, y, z);
        store(X + i, select(ok, x, x0)), store(Y + i, select(ok, y, y0)), store(Z + i, select(ok, z, z0));
      }
    } else {
      for (size_t i0 = g.first; i0 < end; i0 += CHUNK) {
        const size_t i1 = std::min(end, i0 + CHUNK);
        const ec::PositionBox box = pull(a, g, i0, i1, t, nvx, nvy, nvz);
        if (!g.obstructed) {
          turn_and_move(a, i0, i1, t, nvx, nvy, nvz, none, none, none);
          continue;
        }
        std::fill(ox, ox + CHUNK, 0.0f), std::fill(oy, oy + CHUNK, 0.0f), std::fill(oz, oz + CHUNK, 0.0f);
        obstruct(a, box, i0, i1, t, ox, oy, oz);
        turn_and_move(a, i0, i1, t, nvx, nvy, nvz, ox, oy, oz);
      }
    }
    // The kind's fade: the step's factors once for the group, then every particle.
    float* const A = a.alpha.data();
    float* const S = a.size.data();
    switch (g.kind) {
      case fade::DRIFT: {
        const float loss = T * 0.0000002f;
        fade_alphas(a, g.first, end, 0.05f, [loss](floats alpha) { return alpha - loss; });
        break;
      }
      case fade::LAMP_FLAME: {
        const auto f = static_cast<float>(std::exp2(-static_cast<double>(usec) / 400000.0));
        fade_alphas(a, g.first, end, 0.02f, [f](floats alpha) { return alpha * f; });
        break;
      }
      case fade::LAMP_GLOW: {
        const auto loss = static_cast<float>(1.0 - std::exp2(-static_cast<double>(g.level) * usec / 32000000.0));
        fade_alphas(a, g.first, end, 0.03f, [loss](floats alpha) { return alpha - loss; });
        break;
      }
      case fade::CAMPFIRE: {
        const double half = std::exp2(-static_cast<double>(usec) / (3000000.0 - 200000.0 * g.level));
        const auto f = static_cast<float>(half * half);
        const float dies_below = 0.12f - 0.01f * g.level;
        const float flame = 0.4f + 0.6f * f * f, smoke = 0.55f + 0.45f * f;
        for (size_t i = g.first; i < end; i += WIDTH) {
          // The state picks the alpha's factor and whether the sideways speed slows.
          const mask is_flame = mask{a.state[i], a.state[i + 1], a.state[i + 2], a.state[i + 3]} == 0;
          const mask is_smoke = mask{a.state[i], a.state[i + 1], a.state[i + 2], a.state[i + 3]} == 2;
          const floats alpha = load(A + i);
          const floats left = alpha * select(is_flame, splat(flame), select(is_smoke, splat(smoke), splat(f)));
          store(A + i, left);
          store(VX + i, select(is_smoke, load(VX + i), load(VX + i) * f));
          store(VZ + i, select(is_smoke, load(VZ + i), load(VZ + i) * f));
          const floats s = load(S + i);
          store(S + i, min(load(a.size_cap.data() + i), 0.7f * s + 0.3f * s / f));
          if (any(alpha < dies_below))
            for (size_t k = 0; k < WIDTH; ++k)
              if (alpha[k] < dies_below) a.renew(i + k);
        }
        break;
      }
      case fade::NONE:
        break;
    }
  }
}

}  // namespace floor_of

// The floor of a scene: its particles copied into arrays at the cap, stepped by their movers'
// and kinds' own arithmetic against the plain loop in the same run.
void floor_against_plain_loop(benchmark::State& state, ec::EffectManager& manager, ec::ObstructionList& list) {
  floor_of::particles arrays;
  const size_t unknown = floor_of::copy_scene(manager, list, arrays);
  if (unknown) state.SkipWithError("the scene has particles or obstructions the floor does not know");
  if (arrays.live != CAP) state.SkipWithError("the floor's copy is not at the cap");
  step_against_plain_loop(state, [&arrays] { floor_of::step(arrays, STEP); });
  state.counters["groups"] = static_cast<double>(arrays.groups.size());
  state.counters["boxes"] = static_cast<double>(arrays.boxes.size());
  const auto steps = static_cast<double>(state.iterations());
  state.counters["deaths_per_step"] = static_cast<double>(arrays.deaths) / steps;
  state.counters["obstruction_tests_per_particle"] = static_cast<double>(arrays.tests) / steps / CAP;
  state.counters["pushes_per_step"] = static_cast<double>(arrays.pushes) / steps;
}

// The floor of the obstructed field scene.
void BM_ObstructedFieldFloorAgainstPlainLoop(benchmark::State& state) {
  field_engine engine(true);
  floor_against_plain_loop(state, engine.manager, engine.scene.list);
}
BENCHMARK(BM_ObstructedFieldFloorAgainstPlainLoop);

// The floor of the field scene without obstructions.
void BM_FieldFloorAgainstPlainLoop(benchmark::State& state) {
  field_engine engine(false);
  floor_against_plain_loop(state, engine.manager, engine.scene.list);
}
BENCHMARK(BM_FieldFloorAgainstPlainLoop);

// The floor of the square with fires.
void BM_SquareWithFiresFloorAgainstPlainLoop(benchmark::State& state) {
  square_engine engine;
  floor_against_plain_loop(state, engine.manager, engine.scene.list);
}
BENCHMARK(BM_SquareWithFiresFloorAgainstPlainLoop);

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
    plain_ns += plain_loop_alone_ns(points);
    step_ns += timed_ns([&manager] { manager.advance(); });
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
    plain_ns += plain_loop_alone_ns(points);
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
