// The item grid helpers without a window: the cell under a point (shared edges to the upper or
// left cell, outer edges still in, no rows no cell), the picture coordinates, which sheet an
// image id draws from, and the cool-down sector's share of the cell and its pulse.
#include "items/item_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "items/inventory.h"
#include "items/inventory_window.h"

namespace {

struct CellCase {
  const char* what;
  int x, y, columns, rows;
  int cell;
};

// A 6 x 6 grid of 33-pixel cells at (10, 20).
const CellCase CELL_CASES[] = {
    {"inside the first cell", 11, 21, 6, 6, 0},
    {"top left corner", 10, 20, 6, 6, 0},
    {"vertical line between cells 0 and 1", 43, 30, 6, 6, 0},
    {"just right of that line", 44, 30, 6, 6, 1},
    {"horizontal line between rows 0 and 1", 30, 53, 6, 6, 0},
    {"just below it", 30, 54, 6, 6, 6},
    {"crossing of four cells", 43, 53, 6, 6, 0},
    {"outer right edge", 208, 30, 6, 6, 5},
    {"outer bottom edge", 11, 218, 6, 6, 30},
    {"outer bottom right corner", 208, 218, 6, 6, 35},
    {"one past the right edge", 209, 30, 6, 6, -1},
    {"one past the bottom edge", 11, 219, 6, 6, -1},
    {"left of the grid", 9, 30, 6, 6, -1},
    {"above the grid", 30, 19, 6, 6, -1},
    {"rows 0", 11, 21, 6, 0, -1},
    {"columns 0", 11, 21, 0, 6, -1},
    {"last cell of a 2 x 4 grid", 70, 130, 2, 4, 7},
};

TEST(ItemGrid, CellAtAPointGivesSharedEdgesToTheUpperOrLeftCell) {
  for (const CellCase& c : CELL_CASES)
    EXPECT_EQ(grid_cell_at(c.x, c.y, c.columns, c.rows, 10, 20, 33, 33), c.cell) << c.what;
}

TEST(ItemGrid, PictureCoordinatesAreFiftyTexelCellsInsetByHalfATexel) {
  struct UvCase {
    int picture;
    float u, v;
  } cases[] = {{0, 0.001953125f, 0.001953125f},
               {1, 0.197265625f, 0.001953125f},
               {4, 0.783203125f, 0.001953125f},
               {5, 0.001953125f, 0.197265625f},
               {12, 0.392578125f, 0.392578125f},
               {24, 0.783203125f, 0.783203125f}};
  for (const UvCase& c : cases) {
    const item_uv uv = item_icon_uv(c.picture);
    EXPECT_FLOAT_EQ(uv.u_start, c.u) << c.picture;
    EXPECT_FLOAT_EQ(uv.v_start, c.v) << c.picture;
    EXPECT_FLOAT_EQ(uv.u_end, c.u + 0.1953125f) << c.picture;
    EXPECT_FLOAT_EQ(uv.v_end, c.v + 0.1953125f) << c.picture;
  }
}

TEST(ItemGrid, AnImageDrawsFromItsSheetOrNotAtAll) {
  texture_handle kept[ITEM_IMAGE_TEXTURES];
  std::copy(std::begin(item_image_textures), std::end(item_image_textures), kept);
  for (texture_handle& t : item_image_textures) t = TEXTURE_NONE;
  item_image_textures[0] = 0;  // a real handle, the first the cache gave
  item_image_textures[1] = 7;
  item_image_textures[31] = 9;
  struct SheetCase {
    int image_id;
    texture_handle texture;
  } cases[] = {{0, 0}, {24, 0}, {25, 7}, {49, 7}, {50, TEXTURE_NONE} /* the third sheet's file is missing */,
               {31 * 25, 9}, {32 * 25 - 1, 9}, {32 * 25, TEXTURE_NONE} /* past the 32 sheets */,
               {65535, TEXTURE_NONE}, {-1, TEXTURE_NONE}};
  for (const SheetCase& c : cases) EXPECT_EQ(item_texture_for_image(c.image_id), c.texture) << c.image_id;
  // Nothing is bound or drawn for an image without its sheet.
  EXPECT_EQ(draw_item_image(32 * 25, 0, 0, 33), 0);
  EXPECT_EQ(draw_item_image(50, 0, 0, 33), 0);
  std::copy(std::begin(kept), std::end(kept), item_image_textures);
}

// The area of a fan of points (centre first), by the shoelace formula.
float fan_area(const float points[][2], int n) {
  float twice = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float* a = points[i];
    const float* b = points[(i + 1) % n];
    twice += a[0] * b[1] - b[0] * a[1];
  }
  return std::fabs(twice) / 2.0f;
}

TEST(ItemGrid, TheCooldownSectorCoversItsShareOfTheCellEndingAtTwelve) {
  struct SectorCase {
    float fraction;
    float covered;  // share of the cell's area
  } cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.25f}, {0.125f, 0.125f},
               // 3 of 10 seconds left: the edge meets the left side below 9 o'clock.
               {0.3f, 0.125f + 0.125f + 0.5f * std::tan(0.05f * 6.2831853f) / 4.0f}};
  for (const SectorCase& c : cases) {
    float points[8][2];
    const int n = cooldown_sector_fan(c.fraction, 50.0f, 50.0f, 25.0f, points);
    ASSERT_GE(n, 3) << c.fraction;
    EXPECT_NEAR(fan_area(points, n) / (50.0f * 50.0f), c.covered, 0.002f) << c.fraction;
    // It ends at 12 o'clock: the last point is the top middle of the cell.
    EXPECT_FLOAT_EQ(points[n - 1][0], 50.0f);
    EXPECT_FLOAT_EQ(points[n - 1][1], 25.0f);
  }
  float points[8][2];
  EXPECT_EQ(cooldown_sector_fan(0.0f, 50.0f, 50.0f, 25.0f, points), 0) << "nothing left to cover";
}

TEST(ItemGrid, TheCooldownColourPulsesAsTheSectorShrinks) {
  float rgba[4];
  cooldown_sector_colour(1.0f, rgba);
  EXPECT_FLOAT_EQ(rgba[0], 0.14f);
  EXPECT_FLOAT_EQ(rgba[1], 0.35f);
  EXPECT_FLOAT_EQ(rgba[2], 0.82f);
  EXPECT_FLOAT_EQ(rgba[3], 0.48f);
  // o = sin(60 pi (1 - G)^4) at its peak, (1 - G)^4 = 1/120.
  const float g = 1.0f - std::pow(1.0f / 120.0f, 0.25f);
  cooldown_sector_colour(g, rgba);
  EXPECT_NEAR(rgba[0], 0.14f - 0.05f, 1e-4f);
  EXPECT_NEAR(rgba[2], 0.82f + 0.125f, 1e-4f);
  EXPECT_NEAR(rgba[3], 0.48f + 1.0f / 15.0f, 1e-4f);
}

}  // namespace
