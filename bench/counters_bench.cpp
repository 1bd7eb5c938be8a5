// Counting the server's kill lines, each of a creature not killed before, into empty counters:
// 1,000, 10,000 and 30,000 names, against the same number of lines of one creature's kills
// (a name found at once, the least a line costs). Goal: linear time, so a server naming a new
// creature in every line never slows the client down: a line of new names costs at 10,000
// names at most 2 times what it costs at 1,000, and at every size at most 10 times a line of
// the one name. Past the 10,000 names a category takes, lines of new names are refused
// (logged once), which costs no more. (Searched and grown one entry at a time, a line cost 10
// times as much at 10,000 names as at 1,000, and 30,000 names took over a second.)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "items/counters.h"

namespace {

std::vector<std::string> kill_lines(int n, bool one_name) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) lines.push_back("You killed Creature" + std::to_string(one_name ? 0 : i));
  return lines;
}

void count_lines(benchmark::State& state, bool one_name) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> lines = kill_lines(n, one_name);
  for (auto _ : state) {
    state.PauseTiming();
    cleanup_counters();
    state.ResumeTiming();
    for (const std::string& line : lines) benchmark::DoNotOptimize(count_kill_or_death_text(line.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["names"] = counter_entry_count(KILLS_COUNTER);
  cleanup_counters();
}

void BM_KillLinesOfNewNames(benchmark::State& state) { count_lines(state, false); }
BENCHMARK(BM_KillLinesOfNewNames)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_KillLinesOfOneName(benchmark::State& state) { count_lines(state, true); }
BENCHMARK(BM_KillLinesOfOneName)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
