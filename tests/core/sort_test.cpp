// String sorting toolkit: byte-order sorting through accessors, search, stable merging and
// the batch-sorted table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/sort.h"

namespace {

// The array argument is the address of the vector itself, not of its first element. The returned
// pointer belongs to the string at that index, so it must not be kept across a swap.
const char* key_of(const void* array, size_t index) {
  return (*static_cast<const std::vector<std::string>*>(array))[index].c_str();
}
void swap_of(void* array, size_t i, size_t j) { std::swap((*static_cast<std::vector<std::string>*>(array))[i], (*static_cast<std::vector<std::string>*>(array))[j]); }

// Taking the keys by value leaves the caller's vector untouched, so a test can sort it again by
// other means.
std::vector<std::string> sorted(std::vector<std::string> keys) {
  sort_strings_multikey(&keys, key_of, swap_of, static_cast<unsigned>(keys.size()));
  return keys;
}

TEST(StringSort, SortsIntoByteOrder) {
  struct {
    std::vector<std::string> keys;
    std::vector<std::string> expected;
  } cases[] = {
      {{"b", "ab", "a", "ab"}, {"a", "ab", "ab", "b"}},
      {{}, {}},
      {{"z"}, {"z"}},
      {{"b", "a"}, {"a", "b"}},
      {{"", "abc", "ab", "", "a"}, {"", "", "a", "ab", "abc"}},
      {{"\xE9t\xE9", "zoo", "Zoo", "z"}, {"Zoo", "z", "zoo", "\xE9t\xE9"}},  // high bytes last
      {{"same", "same", "same"}, {"same", "same", "same"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted(c.keys), c.expected);
}

TEST(StringSort, AgreesWithByteComparisonOnManyKeys) {
  std::mt19937 random(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 2000; ++i) {
    std::string key(random() % 6, ' ');
    // The index stays within 0 to 5 and so never picks the literal's closing zero byte, which
    // would cut the key short in c_str(). With at most five characters from six, the 2000 keys
    // include many duplicates and shared prefixes.
    for (char& ch : key) ch = static_cast<char>("abAB\x80\xFF"[random() % 6]);
    keys.push_back(key);
  }
  std::vector<std::string> expected = keys;
  // strcmp compares bytes as unsigned, so \x80 and \xFF sort after the letters even where char is
  // signed.
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) { return strcmp(a.c_str(), b.c_str()) < 0; });
  EXPECT_EQ(sorted(keys), expected);
}

TEST(StringSort, SearchFindsOnlyWholeKeys) {
  std::vector<std::string> keys{"a", "abc", "b"};
  // "ab" lies between "a" and "abc" and is a prefix of the latter, yet a partial match must not
  // count.
  EXPECT_EQ(search_sorted_strings(&keys, key_of, 3, "ab"), -1);
  EXPECT_EQ(search_sorted_strings(&keys, key_of, 3, "abc"), 1);
  EXPECT_EQ(search_sorted_strings(&keys, key_of, 3, "a"), 0);
  EXPECT_EQ(search_sorted_strings(&keys, key_of, 3, "b"), 2);
  EXPECT_EQ(search_sorted_strings(&keys, key_of, 3, "c"), -1);
  // The count bounds the search, not the vector: "a" is at index 0 but a count of 0 hides it.
  EXPECT_EQ(search_sorted_strings(&keys, key_of, 0, "a"), -1);
}

// The run number takes no part in the comparison; it only shows in the merged output which run an
// equal key came from.
struct tagged {
  const char* key;
  int run;
};

TEST(StringSort, MergeKeepsTheFirstRunAheadOnEqualKeys) {
  std::vector<tagged> source{{"a", 1}, {"c", 1}, {"c", 1}, {"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}};
  std::vector<tagged> target(source.size());
  // The lengths 3 and 4 split the source into two runs, each already sorted: indexes 0 to 2 and 3
  // to 6. On the tie at "c", both entries of run 1 go out before the one of run 2.
  merge_sorted_strings(
      source.data(), target.data(), [](const void* a, size_t i) { return static_cast<const tagged*>(a)[i].key; },
      [](const void* s, size_t si, void* t, size_t ti) { static_cast<tagged*>(t)[ti] = static_cast<const tagged*>(s)[si]; },
      3, 4);
  std::string merged;
  for (const auto& t : target) merged += std::string(t.key) + std::to_string(t.run) + " ";
  EXPECT_EQ(merged, "a1 a2 b2 c1 c1 c2 d2 ");
}

TEST(SortedTable, FindsOnlyCommittedPairsAndRefusesOverflow) {
  sorted_string_table* table = sorted_table_new(4);
  ASSERT_NE(table, nullptr);
  int x = 0, a = 0, m = 0, b = 0;
  ASSERT_EQ(sorted_table_add(table, "x", &x), 1);
  ASSERT_EQ(sorted_table_add(table, "a", &a), 1);
  // Added pairs stay invisible to the search until a commit sorts them in.
  EXPECT_EQ(sorted_table_find(table, "x"), nullptr);
  EXPECT_EQ(sorted_table_find(table, "a"), nullptr);
  EXPECT_EQ(sorted_table_commit(table), 2);
  ASSERT_NE(sorted_table_find(table, "x"), nullptr);
  // The search returns a pointer to the stored value, itself a pointer, hence the extra
  // dereference.
  EXPECT_EQ(*sorted_table_find(table, "x"), &x);
  EXPECT_EQ(*sorted_table_find(table, "a"), &a);

  sorted_table_add(table, "m", &m);
  sorted_table_add(table, "b", &b);
  // Two committed and two pending pairs fill the capacity of 4, so pending ones count towards it
  // too.
  EXPECT_EQ(sorted_table_add(table, "full", &b), 0);
  // The lambda captures nothing and can reach the list only because it is static; clearing it
  // keeps a repeated run correct.
  static std::vector<void*> visited;
  visited.clear();
  sorted_table_for_each(table, [](void* value) { visited.push_back(value); });
  // The committed part comes first in key order, then the pending pairs in the order they were
  // added.
  EXPECT_EQ(visited, (std::vector<void*>{&a, &x, &m, &b}));

  EXPECT_EQ(sorted_table_commit(table), 2);
  // With nothing pending, a commit reports 0 and leaves the table as it was.
  EXPECT_EQ(sorted_table_commit(table), 0);
  EXPECT_EQ(table->sorted_count, 4);
  std::vector<std::string> order;
  for (int i = 0; i < table->sorted_count; ++i) order.push_back(table->entries[i].key);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "m", "x"}));
  EXPECT_EQ(*sorted_table_find(table, "m"), &m);
  sorted_table_free(table);
  EXPECT_EQ(sorted_table_new(0), nullptr);
}

}  // namespace
