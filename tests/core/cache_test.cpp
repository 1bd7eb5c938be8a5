// The named caches: ordering, the lookup shortcut, size accounting in the top-level cache,
// the periodic sweep under a clock the test moves, and deletion of the whole tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cache.h"
#include "core/main_loop.h"

namespace {

constexpr int program_cache_expiry = 300000;

// Records what the callbacks were given; a shrink frees what the test says it holds.
std::vector<void*> freed_items;
std::vector<void*> shrunk_items;
size_t shrink_result = 0;

void record_free(void* data) { freed_items.push_back(data); }
size_t record_shrink(void* data) {
  shrunk_items.push_back(data);
  return shrink_result;
}

class CacheTest : public testing::Test {
 protected:
  void SetUp() override {
    freed_items.clear();
    shrunk_items.clear();
    shrink_result = 0;
    loop_time_ms = 1000;
    cache_setup_top(32);
    ASSERT_NE(cache_system, nullptr);
  }
  void TearDown() override {
    cache_delete(cache_system);
    loop_time_ms = 0;
  }
  // The size the top-level cache records for a named cache.
  static int recorded_total(named_cache* cache) {
    for (int i = 0; i < cache_system->count; ++i)
      if (cache_system->entries[i]->data == cache) return cache_system->entries[i]->size;
    return -1;
  }
  static std::vector<std::string> names(const named_cache* cache) {
    std::vector<std::string> out;
    for (int i = 0; i < cache->count; ++i) out.emplace_back(cache->entries[i]->name);
    return out;
  }
  int items[8] = {};
};

TEST_F(CacheTest, KeepsEntriesInNameOrderAndRefusesWhenFull) {
  named_cache* cache = cache_new_named("small", 3, nullptr);
  ASSERT_NE(cache, nullptr);
  ASSERT_NE(cache_insert_entry(cache, "b", &items[0], 1), nullptr);
  ASSERT_NE(cache_insert_entry(cache, "c", &items[1], 1), nullptr);
  // An equal name goes in front of the one already there.
  named_cache_entry* second_b = cache_insert_entry(cache, "b", &items[2], 1);
  ASSERT_NE(second_b, nullptr);
  EXPECT_EQ(names(cache), (std::vector<std::string>{"b", "b", "c"}));
  EXPECT_EQ(cache->entries[0], second_b);

  int total_before = recorded_total(cache);
  EXPECT_EQ(cache_insert_entry(cache, "a", &items[3], 50), nullptr);
  EXPECT_EQ(cache->count, 3);
  EXPECT_EQ(names(cache), (std::vector<std::string>{"b", "b", "c"}));
  EXPECT_EQ(recorded_total(cache), total_before);

  EXPECT_EQ(cache_lookup_data(cache, "c"), &items[1]);
  EXPECT_EQ(cache_lookup_data(cache, "a"), nullptr);
  EXPECT_EQ(cache_lookup_data(cache, "d"), nullptr);
}

TEST_F(CacheTest, RepeatedLookupUsesTheShortcutAndCountsEveryHit) {
  named_cache* cache = cache_new_named("shortcut", 8, nullptr);
  const char* keys[] = {"grass", "rock", "tree", "water"};
  for (int i = 0; i < 4; ++i) cache_insert_entry(cache, keys[i], &items[i], 10);
  loop_time_ms = 5000;
  named_cache_entry* rock = cache_find_entry_by_name(cache, "rock");
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(cache->last_hit, rock);
  loop_time_ms = 6000;
  EXPECT_EQ(cache_find_entry_by_name(cache, "rock"), rock);
  EXPECT_EQ(rock->hits, 3);  // one from the insert, two lookups
  EXPECT_EQ(rock->last_used, 6000u);

  EXPECT_EQ(cache_find_entry_by_data(cache, &items[3]), cache->entries[3]);
  EXPECT_EQ(cache->last_hit, cache->entries[3]);
  EXPECT_EQ(cache_find_entry_by_data(cache, &items[7]), nullptr);
}

TEST_F(CacheTest, TopLevelCacheFollowsEverySizeChange) {
  named_cache* textures = cache_new_named("texture cache", 8192, nullptr);
  EXPECT_EQ(recorded_total(textures), 65584);

  cache_insert_entry(textures, "sky", &items[0], 1000);
  named_cache_entry* ground = cache_insert_entry(textures, "ground", &items[1], 500);
  EXPECT_EQ(recorded_total(textures), 65584 + 1500);

  loop_time_ms = 9000;
  EXPECT_EQ(cache_change_size(textures, -300, &items[0]), 9000u);
  EXPECT_EQ(cache_change_size(textures, 10, &items[5]), 0u);
  EXPECT_EQ(recorded_total(textures), 65584 + 1200);

  cache_drop_entry(textures, ground);
  EXPECT_EQ(recorded_total(textures), 65584 + 700);
  EXPECT_EQ(textures->count, 1);

  cache_delete(textures);
  EXPECT_EQ(cache_system->count, 0);
}

TEST_F(CacheTest, SweepShrinksOnlyEntriesIdleForAWholeExpiry) {
  named_cache* objects = cache_new_named("O3d cache", 1500, nullptr);
  cache_set_shrink_callback(objects, record_shrink);
  cache_set_expiry(objects, program_cache_expiry);
  named_cache_entry* used = cache_insert_entry(objects, "./3dobjects/chair.o3d", &items[0], 4000);
  named_cache_entry* idle = cache_insert_entry(objects, "./3dobjects/table.o3d", &items[1], 7000);
  int base = recorded_total(objects) - 11000;

  // Not yet a minute since the top-level cache was made: nothing happens.
  loop_time_ms = 60000;
  cache_sweep_all();
  EXPECT_EQ(used->hits, 1);

  // The first sweep only clears the hits of the insert.
  loop_time_ms = 61000;
  cache_sweep_all();
  EXPECT_EQ(used->hits, 0);
  EXPECT_EQ(idle->hits, 0);
  EXPECT_TRUE(shrunk_items.empty());

  // A use 10 s before the next sweep keeps the chair; the table, unused since 1000 ms,
  // is shrunk by what the callback frees and stays in the cache.
  loop_time_ms = 400000 - 10000;
  cache_lookup_data(objects, "./3dobjects/chair.o3d");
  loop_time_ms = 400000;
  shrink_result = 6000;
  cache_sweep_all();
  EXPECT_EQ(shrunk_items, std::vector<void*>{&items[1]});
  EXPECT_EQ(used->hits, 0);
  EXPECT_EQ(used->size, 4000);
  EXPECT_EQ(idle->size, 1000);
  EXPECT_EQ(idle->last_used, 400000u);
  EXPECT_EQ(objects->count, 2);
  EXPECT_EQ(recorded_total(objects), base + 5000);
  EXPECT_EQ(objects->last_sweep, 400000u);

  // At most one sweep a minute, however often the main loop asks.
  loop_time_ms = 400000 + 59999;
  shrunk_items.clear();
  cache_sweep_all();
  EXPECT_EQ(cache_system->last_sweep, 400000u);
}

TEST_F(CacheTest, SweepIgnoresCachesWithoutExpiryAndTheFirstPass) {
  named_cache* never = cache_new_named("never", 4, nullptr);
  cache_set_shrink_callback(never, record_shrink);
  cache_insert_entry(never, "kept", &items[0], 100);
  loop_time_ms = 0;  // before the first pass of the main loop
  cache_sweep_all();
  loop_time_ms = 10000000;
  cache_sweep_all();
  EXPECT_TRUE(shrunk_items.empty());
  EXPECT_EQ(never->entries[0]->size, 100);
}

TEST_F(CacheTest, DeletingTheTopLevelCacheDeletesEveryRegisteredCache) {
  named_cache* first = cache_new_named("first", 4, record_free);
  named_cache* second = cache_new_named("second", 4, record_free);
  cache_insert_entry(first, "a", &items[0], 1);
  cache_insert_entry(first, "b", &items[1], 1);
  cache_insert_entry(second, "c", &items[2], 1);
  cache_delete(cache_system);
  EXPECT_EQ(cache_system, nullptr);
  // Last to first: "second" is registered after "first", and each drops from the end.
  EXPECT_EQ(freed_items, (std::vector<void*>{&items[2], &items[1], &items[0]}));
  cache_delete(nullptr);
}

TEST(CacheUsage, SizesPickTheirUnitAtTheLimits) {
  struct row {
    unsigned int bytes;
    unsigned int value;
    char unit;
  };
  const row rows[] = {{0, 0, ' '},          {100000, 100000, ' '},     {100001, 97, 'K'},
                      {100000000, 97656, 'K'}, {100000001, 95, 'M'}, {4294967295u, 4095, 'M'}};
  for (const row& r : rows) {
    char unit = '?';
    EXPECT_EQ(cache_size_for_display(r.bytes, &unit), r.value) << r.bytes;
    EXPECT_EQ(unit, r.unit) << r.bytes;
  }
}

}  // namespace
