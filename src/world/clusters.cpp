#include "world/clusters.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "actors/actors.h"
#include "world/tile_map.h"

uint16_t* cluster_map = nullptr;

namespace {

// Size of the cluster map, kept with it so that a later change of the map size cannot make a
// look-up read outside it.
int cluster_width = 0;
int cluster_height = 0;

bool allocate_cluster_map() {
  free_cluster_map();
  const size_t cells = static_cast<size_t>(CELLS_PER_TILE) * map_width * CELLS_PER_TILE * map_height;
  if (cells == 0) return false;
  cluster_map = static_cast<uint16_t*>(malloc(cells * sizeof(uint16_t)));
  if (!cluster_map) return false;
  cluster_width = CELLS_PER_TILE * map_width;
  cluster_height = CELLS_PER_TILE * map_height;
  return true;
}

}  // namespace

void label_cluster_grid(const uint8_t* occupancy, int width, int height, uint16_t* out) {
  if (width <= 0 || height <= 0) return;
  uint16_t table[CLUSTER_LABEL_TABLE_SIZE] = {};
  int count = 0;
  // A new provisional label; once the table is full, new areas take the last label, so a map
  // of more than 1023 separate starts ends with its last areas joined into one cluster.
  auto new_label = [&]() -> uint16_t {
    if (count < CLUSTER_LABEL_TABLE_SIZE - 1) {
      ++count;
      table[count] = static_cast<uint16_t>(count);
    }
    return static_cast<uint16_t>(count);
  };

  // The provisional labels go into out, which the last step maps in place. Empty cells hold
  // label 0 and table[0] stays 0, so an empty neighbour needs no test of its own: its value is
  // 0, and no m is below table[0].
  for (int x = 0; x < width; ++x) {
    if (!occupancy[x])
      out[x] = 0;
    else
      out[x] = (x > 0 && occupancy[x - 1]) ? out[x - 1] : new_label();
  }
  for (int y = 1; y < height; ++y) {
    const uint8_t* occ = occupancy + static_cast<size_t>(y) * width;
    uint16_t* row = out + static_cast<size_t>(y) * width;
    const uint16_t* up = row - width;
    for (int x = 0; x < width; ++x) {
      if (!occ[x]) {
        row[x] = 0;
        continue;
      }
      const uint16_t v0 = x > 0 ? table[up[x - 1]] : uint16_t{0};
      const uint16_t v1 = table[up[x]];
      const uint16_t v2 = x + 1 < width ? table[up[x + 1]] : uint16_t{0};
      const uint16_t v3 = x > 0 ? table[row[x - 1]] : uint16_t{0};
      // Smallest non-zero value: 0 wraps to 65535 before the minimum and back after it.
      const uint16_t m = static_cast<uint16_t>(
          std::min({static_cast<uint16_t>(v0 - 1), static_cast<uint16_t>(v1 - 1), static_cast<uint16_t>(v2 - 1),
                    static_cast<uint16_t>(v3 - 1)}) +
          1);
      if (!m) {
        row[x] = new_label();
        continue;
      }
      row[x] = m;
      // Inside an area every value is 0 or m, and since no entry exceeds its own index the
      // table would not change: skipping the stores keeps the next cell's reads off them.
      const bool uniform = (v0 == 0 || v0 == m) && (v1 == 0 || v1 == m) && (v2 == 0 || v2 == m) && (v3 == 0 || v3 == m);
      if (uniform) continue;
      for (uint16_t v : {v0, v1, v2, v3})
        if (m < table[v]) table[v] = m;
    }
  }

  uint16_t next = 0;
  for (int j = 1; j <= count; ++j) table[j] = table[j] == j ? ++next : table[table[j]];
  const size_t cells = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < cells; ++i) out[i] = table[out[i]];
}

void load_cluster_map(const uint8_t* file_data) {
  static_assert(std::endian::native == std::endian::little, "cluster ids are stored little-endian");
  if (!file_data || !allocate_cluster_map()) return;
  memcpy(cluster_map, file_data, static_cast<size_t>(cluster_width) * cluster_height * sizeof(uint16_t));
}

void compute_cluster_map(const uint8_t* occupancy) {
  if (!occupancy || !allocate_cluster_map()) return;
  label_cluster_grid(occupancy, cluster_width, cluster_height, cluster_map);
}

uint16_t cluster_at_cell(int cx, int cy) {
  if (!cluster_map || cx < 0 || cy < 0 || cx >= cluster_width || cy >= cluster_height) return 0;
  return cluster_map[static_cast<size_t>(cy) * cluster_width + cx];
}

void free_cluster_map() {
  free(cluster_map);
  cluster_map = nullptr;
  cluster_width = cluster_height = 0;
}

uint16_t your_actor_cluster() {
  actor_record* you = nullptr;
  actor_registry_token token = acquire_registry_your_actor(&you);
  if (!token) return 0;
  const uint16_t cluster = you->cluster;
  release_actor_registry(token);
  return cluster;
}
