// One step of the falling weather: nine kinds at 10000 drops each, every drop drawing three
// numbers from the weather's table for its velocity, falling, wrapping into the box around the
// camera and trailing its tail, against a plain loop that moves 90000 points by one velocity
// in the same run. The goal is a step within three times the plain loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/main_loop.h"
#include "world/particles.h"
#include "world/precipitation.h"
#include "world/weather.h"

namespace {

constexpr int KINDS = WEATHER_KINDS - 1;
constexpr int POINTS = KINDS * MAX_DROPS_PER_KIND;

// Every kind full: density 1 at weight 1/9 each would give 1111 drops, so the weights are
// set by hand to 1, as the step reads them, and the definitions fall at rain's speed with a
// little wind.
void fill_every_kind() {
  static const bool ready = [] {
    seed_weather_random(1);
    setup_precipitation();
    return true;
  }();
  (void)ready;
  particles_percentage = 100;
  wind = {10, 200, 0, 0};
  for (int k = 1; k < WEATHER_KINDS; ++k) {
    weather_definitions[k] = {k % 2, 1.0f, {1, 1, 1, 1}, 1.0f, 10.0f + k, 0.01f, TEXTURE_NONE};
    weather_weights[k] = 1.0f;
    precipitation_drop_count[k] = 0;
    update_precipitation_drops(k, 0, 0.0f, 0.0f, 0.0f);
  }
}

void weather_step(benchmark::State& state) {
  fill_every_kind();
  for (auto _ : state) {
    for (int k = 1; k < WEATHER_KINDS; ++k) update_precipitation_drops(k, 16, 0.0f, 0.0f, 0.0f);
    benchmark::DoNotOptimize(precipitation_drops[1][0].p0[2]);
  }
  state.SetItemsProcessed(state.iterations() * POINTS);
}

void plain_move(benchmark::State& state) {
  std::vector<float> points(static_cast<size_t>(POINTS) * 3, 5.0f);
  const float v[3] = {0.02f, -0.01f, -0.16f};
  for (auto _ : state) {
    for (int i = 0; i < POINTS; ++i) {
      float* p = &points[static_cast<size_t>(i) * 3];
      p[0] += v[0];
      p[1] += v[1];
      p[2] += v[2];
    }
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * POINTS);
}

}  // namespace

BENCHMARK(plain_move);
BENCHMARK(weather_step);
BENCHMARK_MAIN();
