// Cluster labelling of occupancy grids and the look-up of the cluster map.
#include "world/clusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "world/tile_map.h"

namespace {

// Grids drawn as text: '#' occupied, '.' empty.
std::vector<uint16_t> label(const std::vector<std::string>& rows) {
  // The width comes from the first row, so the drawing needs at least one row and rows of equal
  // length.
  const int width = static_cast<int>(rows[0].size());
  const int height = static_cast<int>(rows.size());
  std::vector<uint8_t> grid;
  for (const std::string& row : rows)
    for (char c : row) grid.push_back(c == '#');
  // Starting from 0xffff makes a cell that the labelling leaves unwritten differ from the expected
  // ids, also where 0 is expected.
  std::vector<uint16_t> out(grid.size(), 0xffff);
  label_cluster_grid(grid.data(), width, height, out.data());
  return out;
}

// The expected ids are listed row by row, in the order the grid's cells are stored.
struct label_case {
  const char* what;
  std::vector<std::string> grid;
  std::vector<uint16_t> ids;
};

TEST(Clusters, EightConnectedAreasGetConsecutiveIds) {
  const label_case cases[] = {
      {"all empty", {"...", "..."}, {0, 0, 0, 0, 0, 0}},
      {"corner contact joins", {"#..", ".#.", "..#"}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"two separate blocks", {"##..#", "##..#"}, {1, 1, 0, 0, 2, 1, 1, 0, 0, 2}},
      // A U shape: the arms start as two labels and are joined at the bottom row.
      {"arms joined later", {"#.#", "#.#", "###"}, {1, 0, 1, 1, 0, 1, 1, 1, 1}},
      {"row 0 runs", {"#.##.#"}, {1, 0, 2, 2, 0, 3}},
      {"one column", {"#", ".", "#"}, {1, 0, 2}},
  };
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(label(c.grid), c.ids);
  }
}

TEST(Clusters, MoreStartsThanTheTableHoldsStayInsideIt) {
  // Isolated cells in a checkerboard of every other row and column: 50 x 50 = 2500 starts.
  std::vector<std::string> rows;
  for (int y = 0; y < 100; ++y) {
    std::string row;
    for (int x = 0; x < 100; ++x) row += (x % 2 == 0 && y % 2 == 0) ? '#' : '.';
    rows.push_back(row);
  }
  const std::vector<uint16_t> ids = label(rows);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[2], 2);
  uint16_t highest = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    // The grid is 100 cells wide, so i % 100 is the column and i / 100 the row.
    const bool occupied = (i % 100) % 2 == 0 && (i / 100) % 2 == 0;
    EXPECT_EQ(ids[i] != 0, occupied);
    if (ids[i] > highest) highest = ids[i];
  }
  // Once the table is full, further starts share its last label, so the highest id stops there
  // instead of reaching 2500.
  EXPECT_EQ(highest, CLUSTER_LABEL_TABLE_SIZE - 1);
}

// The labelling as written: every cell in turn, with the four neighbours' table values.
std::vector<uint16_t> label_cell_by_cell(const std::vector<uint8_t>& grid, int width, int height) {
  // Empty cells are skipped below and must already read as 0, because later cells use them as
  // neighbours.
  std::vector<uint16_t> out(grid.size(), 0);
  std::vector<uint16_t> table(CLUSTER_LABEL_TABLE_SIZE, 0);
  int count = 0;
  // Entry 0 is kept for empty cells, so labels run from 1 to the table size less one. After that
  // the last label is handed out again and no entry is added.
  auto new_label = [&]() -> uint16_t {
    if (count < CLUSTER_LABEL_TABLE_SIZE - 1) {
      ++count;
      table[count] = static_cast<uint16_t>(count);
    }
    return static_cast<uint16_t>(count);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      if (!grid[i]) continue;
      // Row 0 has no row above to read. No labels have been joined yet either, so the left cell's
      // label can be copied without the table.
      if (y == 0) {
        out[i] = x > 0 && grid[i - 1] ? out[i - 1] : new_label();
        continue;
      }
      // Upper left, above, upper right and left. Neighbours past a side edge count as 0, and an
      // empty one gives table[0], which is 0.
      const uint16_t v[4] = {x > 0 ? table[out[i - width - 1]] : uint16_t{0}, table[out[i - width]],
                             x + 1 < width ? table[out[i - width + 1]] : uint16_t{0},
                             x > 0 ? table[out[i - 1]] : uint16_t{0}};
      uint16_t m = 0;
      for (uint16_t value : v)
        if (value && (!m || value < m)) m = value;
      if (!m) {
        out[i] = new_label();
        continue;
      }
      out[i] = m;
      // Joining lowers the entries of the neighbours' values to the smallest one. In the U shape,
      // the middle cell of the bottom row sees 1 and 2, so table[2] becomes 1.
      for (uint16_t value : v)
        if (value) table[value] = std::min(m, table[value]);
    }
  uint16_t next = 0;
  // An entry is never above its own index, so going upwards finds the lower entry already turned
  // into its final id. Entries 1, 1, 3 become 1, 1, 2, which leaves no gap in the ids.
  for (int j = 1; j <= count; ++j) table[j] = table[j] == j ? ++next : table[table[j]];
  for (uint16_t& id : out) id = table[id];
  return out;
}

TEST(Clusters, RunsGetTheIdsTheCellByCellScanGives) {
  struct grid_case {
    const char* what;
    int width, height;
    int blobs;      // filled rectangles and discs
    int noise;      // per mille of cells flipped at random
    bool lattice;   // isolated cells every other row and column, past the table's size
  };
  const grid_case cases[] = {
      {"large areas", 300, 200, 40, 0, false},
      {"areas with ragged edges", 300, 200, 60, 30, false},
      {"speckle", 200, 200, 0, 450, false},
      {"dense speckle", 200, 120, 0, 700, false},
      {"more starts than the table holds", 160, 160, 10, 20, true},
      {"one column", 1, 300, 3, 300, false},
      {"one row", 400, 1, 5, 300, false},
  };
  // The fixed seed repeats the same grids on each run. The generator runs on through the cases, so
  // adding or reordering one changes the grids after it.
  std::mt19937 random(2024);
  for (const grid_case& c : cases)
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(testing::Message() << c.what << " round " << round);
      const int w = c.width, h = c.height;
      std::vector<uint8_t> grid(static_cast<size_t>(w) * h, 0);
      for (int b = 0; b < c.blobs; ++b) {
        const int cx = static_cast<int>(random() % w), cy = static_cast<int>(random() % h);
        const int r = 1 + static_cast<int>(random() % 25);
        const bool disc = random() % 2;
        for (int y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
          for (int x = std::max(0, cx - r); x < std::min(w, cx + r); ++x)
            if (!disc || (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) grid[static_cast<size_t>(y) * w + x] = 1;
      }
      // At 160 x 160 this sets 80 x 80 = 6400 cells, before the noise flips some.
      if (c.lattice)
        for (int y = 0; y < h; y += 2)
          for (int x = 0; x < w; x += 2) grid[static_cast<size_t>(y) * w + x] = 1;
      for (uint8_t& cell : grid)
        if (static_cast<int>(random() % 1000) < c.noise) cell = !cell;
      std::vector<uint16_t> out(grid.size(), 0xffff);
      label_cluster_grid(grid.data(), w, h, out.data());
      ASSERT_EQ(out, label_cell_by_cell(grid, w, h));
    }
}

TEST(Clusters, LookUpOutsideTheMapOrWithoutAMapGivesZero) {
  // One tile is 6 x 6 cells, hence the 36 occupancy bytes and 5 as the last valid coordinate.
  map_width = 1;
  map_height = 1;
  std::vector<uint8_t> occupancy(36, 1);
  compute_cluster_map(occupancy.data());
  EXPECT_EQ(cluster_at_cell(0, 0), 1);
  EXPECT_EQ(cluster_at_cell(5, 5), 1);
  EXPECT_EQ(cluster_at_cell(-1, 0), 0);
  EXPECT_EQ(cluster_at_cell(6, 0), 0);
  EXPECT_EQ(cluster_at_cell(0, 6), 0);
  // The map state moving on does not make a look-up read past the cluster map.
  map_width = 100;
  // Cell 50 lies within 100 tiles but beyond the 6 cells the cluster map was computed for.
  EXPECT_EQ(cluster_at_cell(50, 0), 0);
  free_cluster_map();
  EXPECT_EQ(cluster_at_cell(0, 0), 0);
  // The map size is global, so it is put back to zero for the tests that follow.
  map_width = map_height = 0;
}

}  // namespace
