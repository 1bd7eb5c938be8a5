// The older particle systems' step: update_particles over 500 systems of 2000 particles each
// (fires that fade and are spawned again, so every step moves, recolours, frees and remakes
// particles, as in a crowded map), against a plain loop that moves as many points by their
// velocities, in the same run. The goal is a step within 4 times the plain loop. A second
// pair does the same with rising teleporter clouds, which draw from the spread distribution.
//
// The two alternate within each iteration, on this thread's processor time, so that the ratio
// holds while the machine's load changes. The plain loop is timed on its own: it runs once
// untimed before its timed run, so that its points are where a loop running alone finds them
// rather than wherever the step's 40 MB of particles left them.
//
// Measured 2026-12-18 (scripts/bench, g++ Release, medians of 5, eight runs on a shared
// 8-processor machine at a load of 30 to 58 from other builds): fires 3.7 to 4.2 times the
// plain loop (median 3.9), teleporters 3.1 to 3.3 (median 3.25); before the systems' particles were stepped four at a time and made
// again within the step's own pass, 9.3 to 9.9 and 6.8 to 7.1 in runs of the same benchmark.
// About a quarter of the fires' step is making again the 3 to 5 per cent of their particles
// that die at each step (a draw of the start circle, its velocity and colour for each); the
// rest reads 41 bytes a particle and writes 29 back, where the plain loop reads and writes 24.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/string_utils.h"
#include "world/particles.h"

namespace {

constexpr int SYSTEMS = MAX_PARTICLE_SYSTEMS;
constexpr int PARTICLES = MAX_PARTICLES_PER_SYSTEM;
// Temporary systems are stepped whether seen or not; this one lasts the whole run.
constexpr int LONG_LIFE = 1 << 30;
// Steps before measuring: the first clouds have given way to spawned particles by then. A
// smoke run (ORVANE_BENCH_SMOKE, set by the test script, which only checks that the benchmark
// still runs, in a sanitised build) takes a few.
constexpr int WARM_STEPS = 120;
constexpr int SMOKE_WARM_STEPS = 3;

int warm_steps() { return std::getenv("ORVANE_BENCH_SMOKE") ? SMOKE_WARM_STEPS : WARM_STEPS; }

particle_definition cloud(int kind) {
  particle_definition d{};
  strcpy_capped(d.file_name, "./particles/bench.part", sizeof(d.file_name));
  d.kind = kind;
  d.blend_source = 0x302;
  d.blend_destination = 1;
  d.particle_count = PARTICLES;
  d.time_to_live = LONG_LIFE;
  d.size = 1.0f;
  d.random_mode = kind == TELEPORTER_PARTICLE_SYS;
  d.constraint = 0.04f;
  for (int i = 0; i < 2; ++i) {
    d.position_min[i] = -0.2f;
    d.position_max[i] = 0.2f;
    d.velocity_min[i] = -0.002f;
    d.velocity_max[i] = 0.002f;
    d.acceleration_min[i] = -0.0005f;
    d.acceleration_max[i] = 0.0005f;
  }
  d.velocity_min[2] = 0.01f;
  d.velocity_max[2] = 0.03f;
  d.acceleration_max[2] = 0.001f;
  const float colour_min[4] = {0.9f, 0.3f, 0.05f, 0.8f}, colour_max[4] = {1.0f, 0.6f, 0.15f, 1.0f};
  memcpy(d.colour_min, colour_min, sizeof(colour_min));
  memcpy(d.colour_max, colour_max, sizeof(colour_max));
  const float change_min[4] = {-0.01f, -0.02f, 0, -0.05f}, change_max[4] = {0, -0.005f, 0, -0.01f};
  memcpy(d.colour_change_min, change_min, sizeof(change_min));
  memcpy(d.colour_change_max, change_max, sizeof(change_max));
  return d;
}

// Fills the table with systems of the definition spread over a map, and warms them up.
void fill(const particle_definition& d) {
  destroy_all_particles();
  seed_particle_random(42);
  for (int i = 0; i < SYSTEMS; ++i)
    if (create_particle_sys(&d, 1, 10.0f + (i % 25) * 4.0f, 10.0f + (i / 25) * 4.0f, 0.0f) != i) abort();
  for (int step = warm_steps(); step > 0; --step) update_particles();
}

struct point {
  float x, y, z;
  float vx, vy, vz;
};

// The plain loop: every point moved by its velocity.
void move_points(std::vector<point>& points) {
  for (point& p : points) {
    p.x += p.vx;
    p.y += p.vy;
    p.z += p.vz;
  }
  benchmark::DoNotOptimize(points.data());
  benchmark::ClobberMemory();
}

// This thread's processor time: on a shared machine the wall clock also counts the slices
// other processes took while this one waited.
double thread_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void BM_StepAgainstPlainLoop(benchmark::State& state, int kind) {
  const particle_definition d = cloud(kind);
  fill(d);
  std::vector<point> points(static_cast<size_t>(SYSTEMS) * PARTICLES);
  for (size_t i = 0; i < points.size(); ++i) points[i] = {0, 0, 0, 0.001f * (i % 7), 0.002f, 0.01f};
  double plain_ms = 0, step_ms = 0;
  for (auto _ : state) {
    move_points(points);  // untimed: the loop's points back where it left them
    const double t0 = thread_ms();
    move_points(points);
    const double t1 = thread_ms();
    update_particles();
    const double t2 = thread_ms();
    plain_ms += t1 - t0;
    step_ms += t2 - t1;
  }
  int alive = 0;
  for (const particle_system* sys : particle_systems) alive += sys ? sys->alive : 0;
  const auto n = static_cast<double>(state.iterations());
  state.counters["alive"] = alive;
  state.counters["plain_ms"] = plain_ms / n;
  state.counters["step_ms"] = step_ms / n;
  state.counters["step_over_plain"] = step_ms / plain_ms;
  destroy_all_particles();
}

BENCHMARK_CAPTURE(BM_StepAgainstPlainLoop, fires, FIRE_PARTICLE_SYS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StepAgainstPlainLoop, teleporters, TELEPORTER_PARTICLE_SYS)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
