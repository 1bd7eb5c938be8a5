// The triangle reorder is a greedy walk: every step emits the best-scored remaining triangle,
// moves its vertices to the front of a simulated cache and rescores the triangles of every
// vertex the cache holds. Scores favour vertices near the cache's front, so the next triangle
// tends to share the ones just sent. Ties go to the earliest triangle, which makes the result
// depend on the input order only.
#include "render/triangle_order.h"

#include <cmath>
#include <vector>

#include "engine/logging.h"

namespace {

// What a vertex scores on top of its cache position while it still has triangles to emit.
constexpr float VERTEX_BASE_SCORE = 12.0f;
// The three vertices of the triangle just emitted: equal, so their order does not matter.
constexpr float JUST_USED_SCORE = 0.75f;
constexpr float CACHE_DECAY_POWER = 1.5f;
// The cache list holds the newest triangle's vertices on top of the cache's own size.
constexpr uint32_t CACHE_EXTRA = 3;

// Score of each cache position: cache_size + CACHE_EXTRA entries, the last three 0.
std::vector<float> position_scores(uint32_t cache_size) {
  std::vector<float> scores(cache_size + CACHE_EXTRA, 0.0f);
  for (uint32_t p = 0; p < 3; ++p) scores[p] = JUST_USED_SCORE;
  for (uint32_t p = 3; p < cache_size; ++p) {
    const double fraction = static_cast<double>(cache_size - p) / static_cast<double>(cache_size - 3);
    scores[p] = powf(static_cast<float>(fraction), CACHE_DECAY_POWER);
  }
  return scores;
}

}  // namespace

int optimize_triangle_order(uint32_t* indices, uint32_t first, uint32_t index_count, uint32_t cache_size) {
  if (!indices || index_count < 3 || index_count % 3 != 0 || cache_size < 4) return 0;
  uint32_t* list = indices + first;
  uint32_t largest = 0;
  for (uint32_t i = 0; i < index_count; ++i) largest = list[i] > largest ? list[i] : largest;
  if (largest > TRIANGLE_ORDER_MAX_INDEX) {
    LOG_ERROR("Triangle list with vertex index %u not reordered (at most %u)", largest, TRIANGLE_ORDER_MAX_INDEX);
    return 0;
  }
  const uint32_t triangle_count = index_count / 3;
  const uint32_t vertex_count = largest + 1;
  const std::vector<uint32_t> triangles(list, list + index_count);
  const std::vector<float> slot_scores = position_scores(cache_size);

  // Each vertex's triangles, packed: vertex v's are vertex_triangles[start[v] .. start[v] +
  // remaining[v]), the ones still to emit kept in front.
  std::vector<uint32_t> start(vertex_count + 1, 0), remaining(vertex_count, 0);
  for (uint32_t index : triangles) ++remaining[index];
  for (uint32_t v = 0; v < vertex_count; ++v) start[v + 1] = start[v] + remaining[v];
  std::vector<uint32_t> vertex_triangles(index_count);
  std::vector<uint32_t> filled(vertex_count, 0);
  for (uint32_t t = 0; t < triangle_count; ++t)
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t v = triangles[3 * t + k];
      vertex_triangles[start[v] + filled[v]++] = t;
    }

  std::vector<float> vertex_score(vertex_count, VERTEX_BASE_SCORE);
  std::vector<float> triangle_score(triangle_count, 3 * VERTEX_BASE_SCORE);
  std::vector<bool> emitted(triangle_count, false);
  std::vector<int64_t> cache, next_cache;  // vertex indices; the list starts empty
  cache.reserve(cache_size + CACHE_EXTRA);
  next_cache.reserve(cache_size + CACHE_EXTRA);

  for (uint32_t out = 0; out < triangle_count; ++out) {
    // Every remaining triangle scores above 0, so one is always found.
    uint32_t best = 0;
    float best_score = 0.0f;
    for (uint32_t t = 0; t < triangle_count; ++t)
      if (!emitted[t] && triangle_score[t] > best_score) {
        best = t;
        best_score = triangle_score[t];
      }
    const uint32_t* corner = &triangles[3 * best];
    for (uint32_t k = 0; k < 3; ++k) {
      list[3 * out + k] = corner[k];
      const uint32_t v = corner[k];
      uint32_t* own = &vertex_triangles[start[v]];
      for (uint32_t i = 0; i < remaining[v]; ++i)
        if (own[i] == best) {
          own[i] = own[--remaining[v]];
          break;
        }
    }
    emitted[best] = true;

    next_cache.clear();
    for (uint32_t k = 0; k < 3; ++k) next_cache.push_back(corner[k]);
    for (int64_t v : cache) {
      if (next_cache.size() >= cache_size + CACHE_EXTRA) break;
      if (v != corner[0] && v != corner[1] && v != corner[2]) next_cache.push_back(v);
    }
    cache.swap(next_cache);

    for (size_t p = 0; p < cache.size(); ++p) {
      const uint32_t v = static_cast<uint32_t>(cache[p]);
      if (remaining[v] == 0) continue;
      const float score = slot_scores[p] + VERTEX_BASE_SCORE;
      const float change = score - vertex_score[v];
      vertex_score[v] = score;
      for (uint32_t i = 0; i < remaining[v]; ++i) triangle_score[vertex_triangles[start[v] + i]] += change;
    }
  }
  return 1;
}

float average_cache_miss_ratio(const uint32_t* indices, uint32_t first, uint32_t index_count, uint32_t cache_size) {
  if (!indices || cache_size >= index_count || cache_size < 1 || index_count < 3) return -1.0f;
  std::vector<int64_t> cache(cache_size, -1);
  uint32_t next = 0, misses = 0;
  for (uint32_t i = 0; i < index_count; ++i) {
    const int64_t index = indices[first + i];
    bool hit = false;
    for (int64_t held : cache) hit = hit || held == index;
    if (hit) continue;
    cache[next] = index;
    next = (next + 1) % cache_size;
    ++misses;
  }
  return static_cast<float>(misses) / static_cast<float>(index_count / 3);
}
