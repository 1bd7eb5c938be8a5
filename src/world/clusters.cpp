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

namespace {

// The provisional labels and their equivalence table while one grid is labelled.
struct cluster_labeller {
  uint16_t table[CLUSTER_LABEL_TABLE_SIZE] = {};
  int count = 0;

  // A new provisional label; once the table is full, new areas take the last label, so a map
  // of more than 1023 separate starts ends with its last areas joined into one cluster.
  uint16_t new_label() {
    if (count < CLUSTER_LABEL_TABLE_SIZE - 1) {
      ++count;
      table[count] = static_cast<uint16_t>(count);
    }
    return static_cast<uint16_t>(count);
  }

  // One occupied cell of a later row, as the scan defines it. Empty cells hold label 0 and
  // table[0] stays 0, so an empty neighbour needs no test of its own: its value is 0, and no
  // m is below table[0].
  uint16_t label_cell(const uint16_t* up, const uint16_t* row, int x, int width) {
    const uint16_t v0 = x > 0 ? table[up[x - 1]] : uint16_t{0};
    const uint16_t v1 = table[up[x]];
    const uint16_t v2 = x + 1 < width ? table[up[x + 1]] : uint16_t{0};
    const uint16_t v3 = x > 0 ? table[row[x - 1]] : uint16_t{0};
    // Smallest non-zero value: 0 wraps to 65535 before the minimum and back after it.
    const uint16_t m = static_cast<uint16_t>(
        std::min({static_cast<uint16_t>(v0 - 1), static_cast<uint16_t>(v1 - 1), static_cast<uint16_t>(v2 - 1),
                  static_cast<uint16_t>(v3 - 1)}) +
        1);
    if (!m) return new_label();
    // Inside an area every value is 0 or m, and since no entry exceeds its own index the
    // table would not change: skipping the stores keeps the next cell's reads off them.
    const bool uniform = (v0 == 0 || v0 == m) && (v1 == 0 || v1 == m) && (v2 == 0 || v2 == m) && (v3 == 0 || v3 == m);
    if (!uniform)
      for (uint16_t v : {v0, v1, v2, v3})
        if (m < table[v]) table[v] = m;
    return m;
  }

  // The label every cell of the run [a, b) gets when the cell-by-cell scan would give them
  // all one label and change no table entry; 0 when the run needs that scan.
  //  - Nothing above and beside the run: the first cell takes a new label N and the others
  //    N through their left neighbour, when table[N] is N (a full table can break that).
  //  - Every occupied cell above and beside the run stands for one label T with table[T] = T,
  //    and the first cell has one of them: every cell sees T or nothing, and T stays.
  uint16_t whole_run_label(const uint16_t* up, int a, int b, int width) {
    const int from = a > 0 ? a - 1 : a;
    const int to = b < width ? b + 1 : b;
    uint16_t seen = 0;
    // Most runs lie under one run of one label: a plain comparison loop finds that without
    // a table look-up per cell.
    uint16_t differs = 0;
    for (int x = from; x < to; ++x) differs |= static_cast<uint16_t>(up[x] ^ up[from]);
    const int looked_up_to = differs ? to : from + 1;
    for (int x = from; x < looked_up_to; ++x) {
      const uint16_t v = table[up[x]];
      if (!v) continue;
      if (seen && v != seen) return 0;
      seen = v;
    }
    if (!seen) {
      const uint16_t label = new_label();
      if (table[label] == label) return label;
      // The new label was taken: the scan goes on from the second cell, so the run's first
      // cell is handed back through the caller as the label it already has.
      return static_cast<uint16_t>(label | FIRST_CELL_ONLY);
    }
    if (table[seen] != seen) return 0;
    bool first_has_one = false;
    for (int x = from; x <= a + 1 && x < to; ++x) first_has_one |= table[up[x]] != 0;
    return first_has_one ? seen : 0;
  }

  static constexpr uint16_t FIRST_CELL_ONLY = 0x8000;  // above any label the table holds
};

}  // namespace

void label_cluster_grid(const uint8_t* occupancy, int width, int height, uint16_t* out) {
  if (width <= 0 || height <= 0) return;
  cluster_labeller labels;

  // The provisional labels go into out, which the last step maps in place.
  for (int x = 0; x < width; ++x) {
    if (!occupancy[x])
      out[x] = 0;
    else
      out[x] = (x > 0 && occupancy[x - 1]) ? out[x - 1] : labels.new_label();
  }
  // Later rows run by run: a run of empty cells is 0, a run of occupied cells takes one
  // label at once where the scan would give every cell the same, and is scanned cell by cell
  // where neighbours above differ.
  for (int y = 1; y < height; ++y) {
    const uint8_t* occ = occupancy + static_cast<size_t>(y) * width;
    uint16_t* row = out + static_cast<size_t>(y) * width;
    const uint16_t* up = row - width;
    int x = 0;
    while (x < width) {
      const int a = x;
      if (!occ[x]) {
        while (x < width && !occ[x]) ++x;
        std::fill(row + a, row + x, uint16_t{0});
        continue;
      }
      const void* empty = memchr(occ + x, 0, static_cast<size_t>(width - x));
      x = empty ? static_cast<int>(static_cast<const uint8_t*>(empty) - occ) : width;
      const uint16_t whole = labels.whole_run_label(up, a, x, width);
      int next = a;
      if (whole & cluster_labeller::FIRST_CELL_ONLY) {
        row[next++] = static_cast<uint16_t>(whole & ~cluster_labeller::FIRST_CELL_ONLY);
      } else if (whole) {
        std::fill(row + a, row + x, whole);
        continue;
      }
      for (; next < x; ++next) row[next] = labels.label_cell(up, row, next, width);
    }
  }

  uint16_t* table = labels.table;
  uint16_t next = 0;
  bool renumbered = false;
  for (int j = 1; j <= labels.count; ++j) {
    table[j] = table[j] == j ? ++next : table[table[j]];
    renumbered |= table[j] != j;
  }
  // Labels that were never joined keep their numbers: the grid holds its final ids already.
  if (!renumbered) return;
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
