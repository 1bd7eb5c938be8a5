// The effect atlas's cell layout, shared by the engine (which cuts quads' texture coordinates
// from it) and the demo-data generator (which draws the atlas to fit it). Cells are addressed
// in a space of 2048 x 1024 pixels, whatever the texture's real size: 8 columns 255.75 wide
// from x = 1 and 4 rows 255.5 high from y = 1. Cells 0-15 run down columns 0-3, 16-19 along
// row 0 of columns 4-7, 20-22 down rows 1-3 of column 4, 23-25 along row 1 of columns 5-7;
// 26-29 are the left half of column 5 in four half rows from y = 512, 30 the right half of
// the first of them; 31 (and any other number) is the whole atlas. Header only: the generator
// links nothing of the client.
#pragma once

namespace ec {

constexpr int ATLAS_CELL_COUNT = 32;
constexpr int WHOLE_ATLAS_CELL = 31;
constexpr double ATLAS_SPACE_WIDTH = 2048.0;
constexpr double ATLAS_SPACE_HEIGHT = 1024.0;

struct atlas_rect {
  double x0, y0, x1, y1;  // in the atlas space
};

constexpr atlas_rect atlas_grid_cell(int column, int row) {
  return {1.0 + 255.75 * column, 1.0 + 255.5 * row, 1.0 + 255.75 * (column + 1), 1.0 + 255.5 * (row + 1)};
}

constexpr atlas_rect atlas_cell_rect(int cell) {
  if (cell < 0 || cell >= WHOLE_ATLAS_CELL) return {0.0, 0.0, ATLAS_SPACE_WIDTH, ATLAS_SPACE_HEIGHT};
  if (cell < 16) return atlas_grid_cell(cell / 4, cell % 4);
  if (cell < 20) return atlas_grid_cell(cell - 12, 0);
  if (cell < 23) return atlas_grid_cell(4, cell - 19);
  if (cell < 26) return atlas_grid_cell(cell - 18, 1);
  const atlas_rect column = atlas_grid_cell(5, 2);
  const double half_width = (column.x1 - column.x0) / 2;
  const double half_height = (column.y1 - column.y0) / 2;
  if (cell < 30)
    return {column.x0, column.y0 + half_height * (cell - 26), column.x0 + half_width,
            column.y0 + half_height * (cell - 25)};
  return {column.x0 + half_width, column.y0, column.x1, column.y0 + half_height};
}

}  // namespace ec
