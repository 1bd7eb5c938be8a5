// Ground height and the per-cell questions over a hand-made 2 x 1 tile map.
#include "world/tile_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

class TileMap : public ::testing::Test {
 protected:
  // A tile is 6 x 6 cells, so two tiles across give 12 columns.
  static constexpr int W6 = 12;  // cells across: 2 tiles
  static constexpr int H6 = 6;   // cells down: 1 tile
  // calloc leaves each cell byte at 0, a hole, so a test sets just the cells it needs.
  void SetUp() override {
    map_width = 2;
    map_height = 1;
    tile_map = static_cast<uint8_t*>(malloc(2));
    tile_map[0] = 7;
    tile_map[1] = 231;
    height_map = static_cast<uint8_t*>(calloc(W6 * H6, 1));
  }
  void TearDown() override { free_tile_map(); }
  // Rows follow one another: cell (4, 3) is byte 3 * 12 + 4 = 40.
  static void set(int cx, int cy, uint8_t byte) { height_map[cy * W6 + cx] = byte; }
};

TEST_F(TileMap, HeightOfAWalkableCellIsItsByteTimesAFifthLessTwoPointTwo) {
  set(4, 3, 40);
  // 40 * 0.2 - 2.2 = 5.8.
  EXPECT_FLOAT_EQ(terrain_height_at(4, 3), 5.8f);
  set(5, 3, 1);
  EXPECT_FLOAT_EQ(terrain_height_at(5, 3), -2.0f);
  set(6, 3, 255);
  EXPECT_FLOAT_EQ(terrain_height_at(6, 3), 48.8f);
  // Constant over the cell: no interpolation.
  EXPECT_EQ(terrain_height_at(4.9f, 3.9f), terrain_height_at(4, 3));
}

TEST_F(TileMap, AHoleTakesTheAverageOfItsWalkableNeighbours) {
  set(3, 2, 30);
  set(5, 4, 40);
  // The two neighbours touch only at corners, so diagonals count: (30 + 40) / 2 = 35.
  EXPECT_FLOAT_EQ(terrain_height_at(4, 3), 35 * 0.2f - 2.2f);  // 4.8
  // A byte of 64 has walkable level 0: its own height is 10.6 but it is no neighbour.
  set(3, 3, 64);
  EXPECT_FLOAT_EQ(terrain_height_at(3, 3), 10.6f);
  // Were the 64 counted, the mean would be 134 / 3 and the height about 6.7.
  EXPECT_FLOAT_EQ(terrain_height_at(4, 3), 4.8f);
  // No walkable neighbour at all.
  EXPECT_FLOAT_EQ(terrain_height_at(9, 1), -2.2f);
}

TEST_F(TileMap, NeighboursOutsideTheMapAreNotCounted) {
  set(1, 0, 20);
  set(0, 1, 10);
  // Dividing by the neighbours found, not by 8: (20 + 10) / 2 = 15.
  EXPECT_FLOAT_EQ(terrain_height_at(0, 0), 15 * 0.2f - 2.2f);
  set(W6 - 2, H6 - 1, 50);
  EXPECT_FLOAT_EQ(terrain_height_at(W6 - 1, H6 - 1), 50 * 0.2f - 2.2f);
}

TEST_F(TileMap, PositionsAreTruncatedTowardZeroAndOutsideGivesZero) {
  set(0, 3, 40);
  // -0.5 becomes cell 0; rounding down would give -1, which is outside.
  EXPECT_FLOAT_EQ(terrain_height_at(-0.5f, 3), 5.8f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN, infinity and 1e30 fit no int, so they must be refused before the conversion.
  const float outside[][2] = {{-1, 3}, {W6, 0}, {0, H6}, {nan, 0}, {0, nan}, {1e30f, 1}, {-1e30f, 1}, {INFINITY, 0}};
  for (const auto& p : outside) EXPECT_EQ(terrain_height_at(p[0], p[1]), 0.0f) << p[0] << ", " << p[1];
}

TEST_F(TileMap, CellQueries) {
  set(2, 2, 64);
  set(3, 2, 65);
  // One byte step apart: 64 is level 0, 65 is level 1.
  EXPECT_EQ(cell_is_walkable(2, 2), 0);
  EXPECT_EQ(cell_is_walkable(3, 2), 1);
  EXPECT_EQ(cell_is_walkable(-1, 2), 0);
  EXPECT_EQ(cell_in_map(W6 - 1, H6 - 1), 1);
  EXPECT_EQ(cell_in_map(W6, 0), 0);
  EXPECT_EQ(cell_in_map(0, -1), 0);
  EXPECT_EQ(tile_at_cell(5, 5), 7);
  // 5 / 6 = 0 but 6 / 6 = 1, so the tile changes here; 231 also shows the byte is read unsigned.
  EXPECT_EQ(tile_at_cell(6, 0), 231);
  EXPECT_EQ(tile_at_cell(12, 0), -1);
  EXPECT_EQ(tile_at_cell(0, 6), -1);
  EXPECT_EQ(tile_at_cell(-1, 0), -1);
}

// This uses no fixture, so the map may already be free when free_tile_map runs.
TEST(TileMapEmpty, WithoutAMapEveryQueryIsEmpty) {
  free_tile_map();
  EXPECT_EQ(map_width, 0);
  EXPECT_EQ(terrain_height_at(0, 0), 0.0f);
  EXPECT_EQ(cell_is_walkable(0, 0), 0);
  EXPECT_EQ(cell_in_map(0, 0), 0);
  EXPECT_EQ(tile_at_cell(0, 0), -1);
  for (texture_handle t : ground_tile_table) EXPECT_EQ(t, TEXTURE_NONE);
}

}  // namespace
