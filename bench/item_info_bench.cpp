// The description of the item under the mouse, asked every frame: a window that shows it
// first counts the records matching the item (it shows a description only for an exact
// match), then takes the description. With the one-entry caches the same question again
// costs no table scan; the second benchmark asks the same questions with the caches
// forgotten before each, so every query scans the 5,000 records. Goal: the cached queries at
// least 20 times faster than the scanning ones, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "items/item_info.h"

namespace {

constexpr int RECORDS = 5000;
// Image ids repeat as a game's data has them: several items share a picture.
constexpr int IMAGE_IDS = 900;
// Every this many records is a book (a knowledge id below 1024), so descriptions carry tags.
constexpr int BOOK_EVERY = 17;
// The items hovered, by record number: early, middle and late in the file.
constexpr int HOVERED[] = {120, 2600, 4870};

void load_table() {
  cleanup_item_info();
  std::string info, knowledge = "1\n";
  for (int n = 0; n < RECORDS; ++n) {
    info += std::to_string(n) + "|" + std::to_string(n % IMAGE_IDS) + "|" + std::to_string(n % 4) +
            "|  Item number " + std::to_string(n) + " of the game's data  \n";
    if (n % BOOK_EVERY == 0) knowledge += std::to_string(n % 1024) + "|" + std::to_string(n) + "|Book\n";
  }
  read_item_info_text(info.data(), info.size());
  read_item_knowledge_info_text(knowledge.data(), knowledge.size(), "item_knowledge_info.txt");
}

// One frame's questions about the hovered item; `forget` clears the caches first.
size_t ask(int record, bool forget) {
  const int image_id = record % IMAGE_IDS;
  if (forget) forget_item_info_queries();
  size_t length = 0;
  if (count_item_info_matches(record, image_id) == 1) {
    if (forget) forget_item_info_queries();
    length = strlen(get_item_description(record, image_id));
  }
  return length;
}

void run(benchmark::State& state, bool forget) {
  load_table();
  const int record = HOVERED[state.range(0)];
  size_t total = 0;
  for (auto _ : state) total += ask(record, forget);
  benchmark::DoNotOptimize(total);
  if (total == 0) state.SkipWithError("the hovered item was not found");
  state.SetItemsProcessed(state.iterations());
  cleanup_item_info();
}

void BM_DescriptionWithCaches(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_DescriptionWithCaches)->DenseRange(0, 2);

void BM_DescriptionCachesCleared(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_DescriptionCachesCleared)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
