// Vertex-cache ordering of indexed triangle lists: a reorder that lets consecutive triangles
// reuse the vertices a post-transform cache still holds, and the measure of how well a list
// does with a first-in-first-out cache. Both work in place on 32-bit indices and keep no
// state, so any thread may call them; meant for 3D object data as it is loaded or prepared.
#pragma once

#include <cstdint>

// The largest vertex index the reorder accepts: its per-vertex tables are sized by the
// largest index, and a stray huge index must not make them gigabytes.
constexpr uint32_t TRIANGLE_ORDER_MAX_INDEX = (1u << 22) - 1;

// Reorders the index_count indices from position first, whole triangles at a time, keeping
// each triangle's vertex order. 1 when reordered; 0 and the array untouched when index_count
// is below 3 or not a multiple of 3, cache_size is below 4, or an index is above
// TRIANGLE_ORDER_MAX_INDEX (logged).
int optimize_triangle_order(uint32_t* indices, uint32_t first, uint32_t index_count, uint32_t cache_size);

// Cache misses per triangle when the index_count indices from position first feed a FIFO
// cache of cache_size entries that starts empty; -1 when cache_size is not smaller than
// index_count, or there is no whole triangle or no cache to measure.
float average_cache_miss_ratio(const uint32_t* indices, uint32_t first, uint32_t index_count, uint32_t cache_size);
