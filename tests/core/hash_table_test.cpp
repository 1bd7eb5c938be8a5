// Hash tables: lookups, duplicate keys, removal, iteration order, freeing, and the fixed
// values of the two name hashes (names are ordered by them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/hash_table.h"

namespace {

// Checks the hash table through its C-style interface. The fixture gives each of its tests a fresh
// table of four buckets whose keys are their own hashes, so small integers pick their bucket: 6
// and 2 both land in bucket 2. A freeing callback only counts its calls, in a global that the
// setup resets, so tests can tell how many values were released without owning heap memory. The
// remaining tests build their own tables for text keys and for absent arguments.
TEST(HashNames, StringKeyHashHasItsFixedValues) {
  struct {
    const char* text;
    uint64_t hash;
  } cases[] = {
      {"", 5380},
      {"a", 177669},
      {"\xE9", 177549},  // high bytes count as negative
      {"harvest", 229468090010593ull},
  };
  for (const auto& c : cases) EXPECT_EQ(hash_string_key(text_key(c.text)), c.hash) << c.text;
}

// The length is passed separately, so the two-byte case still hashes its NUL although the failure
// text printed from the same pointer stops there.
TEST(HashNames, NameBytesHashHasItsFixedValues) {
  struct {
    const char* bytes;
    size_t length;
    uint32_t hash;
  } cases[] = {
      {"", 0, 0x811C9DC5u},
      {"a", 1, 0x7AA25FC2u},
      {"textures/sky.dds", 16, 0x4E0259B2u},
      {"\xFF\0", 2, 0xD1449A84u},  // every byte counts, NUL included
  };
  for (const auto& c : cases) EXPECT_EQ(hash_name_bytes(c.bytes, c.length), c.hash) << c.bytes;
}

int freed_values = 0;
void count_free(void*) { freed_values++; }

class HashTable : public testing::Test {
 protected:
  void SetUp() override {
    // The teardown of an earlier test also runs the callback, so the count has to start again
    // here.
    freed_values = 0;
    table = alloc_hash_table(4, hash_key_identity, hash_keys_equal, count_free);
    ASSERT_NE(table, nullptr);
  }
  void TearDown() override { destroy_hash_table(table); }

  // The position of the walk is kept inside the table, so only one walk can be under way at a
  // time; beginning again restarts it.
  std::vector<uint64_t> walk() {
    std::vector<uint64_t> keys;
    hash_table_iter_begin(table);
    while (hash_entry* e = hash_table_iter_next(table)) keys.push_back(e->key);
    return keys;
  }

  hash_table* table = nullptr;
  // Only the addresses matter: they show which of two entries with the same key was found.
  int values[4] = {};
};

TEST_F(HashTable, SameKeyTwiceKeepsBothFindsNewerRemovesBoth) {
  ASSERT_EQ(hash_table_insert(table, 6, &values[0]), 1);
  ASSERT_EQ(hash_table_insert(table, 2, &values[1]), 1);  // same bucket, other key
  ASSERT_EQ(hash_table_insert(table, 6, &values[2]), 1);
  EXPECT_EQ(table->entry_count, 3);
  ASSERT_NE(hash_table_find(table, 6), nullptr);
  EXPECT_EQ(hash_table_find(table, 6)->value, &values[2]);
  // 10 also falls in bucket 2 (10 mod 4), so the search must reject both 6 and 2 by comparing
  // keys.
  EXPECT_EQ(hash_table_find(table, 10), nullptr);

  // The result is the number of entries removed, and the callback runs once for each of them.
  EXPECT_EQ(hash_table_remove(table, 6), 2);
  EXPECT_EQ(freed_values, 2);
  EXPECT_EQ(table->entry_count, 1);
  EXPECT_EQ(hash_table_find(table, 6), nullptr);
  EXPECT_EQ(hash_table_find(table, 2)->value, &values[1]);
  EXPECT_EQ(hash_table_remove(table, 6), 0);
}

TEST_F(HashTable, IteratesInBucketOrderNewestFirst) {
  EXPECT_TRUE(walk().empty());
  // A finished walk leaves the bucket position one past the last bucket.
  EXPECT_EQ(table->iter_bucket, table->bucket_count);

  for (uint64_t key : {5, 1, 2, 9}) hash_table_insert(table, key, nullptr);
  EXPECT_EQ(walk(), (std::vector<uint64_t>{9, 1, 5, 2}));  // bucket 0 empty
  hash_table_insert(table, 4, nullptr);
  hash_table_insert(table, 8, nullptr);
  EXPECT_EQ(walk(), (std::vector<uint64_t>{8, 4, 9, 1, 5, 2}));
  EXPECT_EQ(hash_table_iter_next(table), nullptr);
}

TEST_F(HashTable, DestroyFreesEveryValue) {
  for (uint64_t key = 0; key < 10; ++key) hash_table_insert(table, key, nullptr);
  EXPECT_EQ(destroy_hash_table(table), 1);
  // The teardown destroys whatever this pointer holds, so it must be null to avoid freeing the
  // table twice.
  table = nullptr;
  EXPECT_EQ(freed_values, 10);
  EXPECT_EQ(destroy_hash_table(nullptr), 0);
}

TEST(HashTableText, TextKeysMatchByContentNotAddress) {
  hash_table* table = alloc_hash_table(16, hash_string_key, string_keys_equal, nullptr);
  ASSERT_NE(table, nullptr);
  int value = 0;
  hash_table_insert(table, text_key("harvest"), &value);
  // A local array has a different address from the literal used on insertion, so only a comparison
  // of the characters can match.
  char lookup[] = "harvest";
  ASSERT_NE(hash_table_find(table, text_key(lookup)), nullptr);
  EXPECT_EQ(hash_table_find(table, text_key(lookup))->value, &value);
  EXPECT_EQ(hash_table_find(table, text_key("harves")), nullptr);
  destroy_hash_table(table);
}

TEST(HashTableText, MissingPiecesAreRefusedNotCrashed) {
  EXPECT_EQ(alloc_hash_table(0, hash_key_identity, hash_keys_equal, nullptr), nullptr);
  EXPECT_EQ(hash_table_insert(nullptr, 1, nullptr), 0);
  EXPECT_EQ(hash_table_find(nullptr, 1), nullptr);
  EXPECT_EQ(hash_table_remove(nullptr, 1), 0);
  hash_table* no_equal = alloc_hash_table(2, hash_key_identity, nullptr, nullptr);
  // Inserting needs no comparison function, while finding and removing do and report nothing
  // without one.
  ASSERT_EQ(hash_table_insert(no_equal, 1, nullptr), 1);
  EXPECT_EQ(hash_table_find(no_equal, 1), nullptr);
  EXPECT_EQ(hash_table_remove(no_equal, 1), 0);
  destroy_hash_table(no_equal);
}

}  // namespace
