// The triangle reorder and the FIFO miss measure: the reorders of small lists worked out by
// hand, the refusals that leave a list untouched, the measure's edges, and a shuffled grid
// that the reorder must make cheaper for a real cache without losing or turning a triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "render/triangle_order.h"

namespace {

struct reorder_case {
  const char* what;
  std::vector<uint32_t> input;
  uint32_t first;
  uint32_t cache_size;
  int result;
  std::vector<uint32_t> output;
};

const reorder_case reorder_cases[] = {
    {"two triangles keep their order and corners", {0, 1, 2, 2, 1, 3}, 0, 4, 1, {0, 1, 2, 2, 1, 3}},
    {"the neighbour of the first comes before a stranger", {0, 1, 2, 3, 4, 5, 2, 1, 6}, 0, 4, 1,
     {0, 1, 2, 2, 1, 6, 3, 4, 5}},
    {"a higher score beats an earlier triangle", {7, 8, 9, 0, 1, 2, 3, 4, 5, 9, 8, 2}, 0, 6, 1,
     {7, 8, 9, 9, 8, 2, 0, 1, 2, 3, 4, 5}},
    {"only the part from first is touched", {9, 9, 9, 0, 1, 2, 3, 4, 5, 2, 1, 6}, 3, 4, 1,
     {9, 9, 9, 0, 1, 2, 2, 1, 6, 3, 4, 5}},
    {"four indices", {0, 1, 2, 3}, 0, 4, 0, {0, 1, 2, 3}},
    {"two indices", {0, 1}, 0, 4, 0, {0, 1}},
    {"a cache of 3", {0, 1, 2, 3, 4, 5, 2, 1, 6}, 0, 3, 0, {0, 1, 2, 3, 4, 5, 2, 1, 6}},
    {"a stray huge index", {0, 1, 2, 3, 4, 0xFFFFFFF0u}, 0, 8, 0, {0, 1, 2, 3, 4, 0xFFFFFFF0u}},
    {"the largest index allowed", {TRIANGLE_ORDER_MAX_INDEX, 1, 2}, 0, 4, 1, {TRIANGLE_ORDER_MAX_INDEX, 1, 2}},
};

class ReorderCase : public testing::TestWithParam<reorder_case> {};

TEST_P(ReorderCase, GivesTheWorkedOutOrder) {
  const reorder_case& c = GetParam();
  std::vector<uint32_t> list = c.input;
  EXPECT_EQ(optimize_triangle_order(list.data(), c.first, static_cast<uint32_t>(list.size()) - c.first, c.cache_size),
            c.result);
  EXPECT_EQ(list, c.output);
}

INSTANTIATE_TEST_SUITE_P(TriangleOrder, ReorderCase, testing::ValuesIn(reorder_cases),
                         [](const testing::TestParamInfo<reorder_case>& info) {
                           std::string name = info.param.what;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !isalnum(ch); }, '_');
                           return name;
                         });

struct ratio_case {
  const char* what;
  std::vector<uint32_t> list;
  uint32_t cache_size;
  float ratio;
};

const ratio_case ratio_cases[] = {
    {"one triangle, cache of 2", {0, 1, 2}, 2, 3.0f},
    {"one triangle, cache of 3", {0, 1, 2}, 3, -1.0f},
    {"one triangle, cache of 4", {0, 1, 2}, 4, -1.0f},
    {"a strip reuses two of three", {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}, 4, 6.0f / 4},
    {"a hit does not keep an entry longer", {0, 1, 2, 0, 3, 4, 0, 5, 6}, 4, 8.0f / 3},
    {"no cache", {0, 1, 2}, 0, -1.0f},
};

TEST(TriangleOrder, MeasuresMissesPerTriangle) {
  for (const ratio_case& c : ratio_cases)
    EXPECT_FLOAT_EQ(average_cache_miss_ratio(c.list.data(), 0, static_cast<uint32_t>(c.list.size()), c.cache_size),
                    c.ratio)
        << c.what;
}

// A grid of quads, each two triangles, listed in a shuffled order with each triangle's
// corners in their own winding.
std::vector<uint32_t> shuffled_grid(int side, unsigned seed) {
  std::vector<std::array<uint32_t, 3>> triangles;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint32_t a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
      triangles.push_back({a, b, c});
      triangles.push_back({b, d, c});
    }
  std::mt19937 random(seed);
  std::shuffle(triangles.begin(), triangles.end(), random);
  std::vector<uint32_t> list;
  for (const auto& t : triangles) list.insert(list.end(), t.begin(), t.end());
  return list;
}

// Each triangle as its corners rotated so the smallest leads: the winding stays visible.
std::vector<std::array<uint32_t, 3>> triangle_set(const std::vector<uint32_t>& list) {
  std::vector<std::array<uint32_t, 3>> set;
  for (size_t i = 0; i < list.size(); i += 3) {
    std::array<uint32_t, 3> t = {list[i], list[i + 1], list[i + 2]};
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    set.push_back(t);
  }
  std::sort(set.begin(), set.end());
  return set;
}

TEST(TriangleOrder, ReorderedGridMissesLessAndKeepsEveryTriangle) {
  constexpr uint32_t CACHE = 16;
  std::vector<uint32_t> list = shuffled_grid(24, 67);
  const uint32_t count = static_cast<uint32_t>(list.size());
  const float before = average_cache_miss_ratio(list.data(), 0, count, CACHE);
  const auto triangles = triangle_set(list);
  ASSERT_EQ(optimize_triangle_order(list.data(), 0, count, CACHE), 1);
  const float after = average_cache_miss_ratio(list.data(), 0, count, CACHE);
  EXPECT_EQ(triangle_set(list), triangles);
  // A shuffled grid misses about twice a triangle; a good order under one.
  EXPECT_GT(before, 1.5f);
  EXPECT_LT(after, 1.0f);
}

}  // namespace
