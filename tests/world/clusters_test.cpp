// Cluster labelling of occupancy grids and the look-up of the cluster map.
#include "world/clusters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/tile_map.h"

namespace {

// Grids drawn as text: '#' occupied, '.' empty.
std::vector<uint16_t> label(const std::vector<std::string>& rows) {
  const int width = static_cast<int>(rows[0].size());
  const int height = static_cast<int>(rows.size());
  std::vector<uint8_t> grid;
  for (const std::string& row : rows)
    for (char c : row) grid.push_back(c == '#');
  std::vector<uint16_t> out(grid.size(), 0xffff);
  label_cluster_grid(grid.data(), width, height, out.data());
  return out;
}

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
    const bool occupied = (i % 100) % 2 == 0 && (i / 100) % 2 == 0;
    EXPECT_EQ(ids[i] != 0, occupied);
    if (ids[i] > highest) highest = ids[i];
  }
  EXPECT_EQ(highest, CLUSTER_LABEL_TABLE_SIZE - 1);
}

TEST(Clusters, LookUpOutsideTheMapOrWithoutAMapGivesZero) {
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
  EXPECT_EQ(cluster_at_cell(50, 0), 0);
  free_cluster_map();
  EXPECT_EQ(cluster_at_cell(0, 0), 0);
  map_width = map_height = 0;
}

}  // namespace
