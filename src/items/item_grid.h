// The item grid helpers every item or icon grid of the client uses (inventory, bags, storage,
// trade, manufacture, spells, emotes, item lists, quickbar): grid lines, the cell under the
// mouse, a shaded cell and item pictures. A grid is six integers (columns, rows, left, top,
// cell width, cell height) in window pixels, cells numbered row-major from 0.
//
// Item pictures: image id i is picture i % 25 of "textures/items%d.dds" number i / 25 + 1,
// laid out 5 x 5 in cells of 50/256 of the texture with a 1/512 inset.
//
// Main thread only; the drawing calls run inside a window's drawing with its GL matrix.
#pragma once

#include "gfx/textures.h"

// Draws rows + 1 horizontal and columns + 1 vertical lines in the current colour.
void draw_item_grid_lines(int columns, int rows, int left, int top, int cell_width, int cell_height);

// The cell containing (x, y), or -1. Both ends of a cell's span count, so a point on a shared
// edge belongs to the upper or left cell and the outer right and bottom edges still count;
// rows 0 (or columns 0) gives -1.
int grid_cell_at(int x, int y, int columns, int rows, int left, int top, int cell_width, int cell_height);

// Darkens the square cell at (x, y) of `size` pixels to (0.4, 0.2, 0.2) of its colour: the
// mark of an unusable or refused slot.
void shade_grid_cell(int x, int y, int size);

// The texture coordinates of picture 0-24 of an item texture.
struct item_uv {
  float u_start, v_start, u_end, v_end;
};
item_uv item_icon_uv(int picture);

// The texture handle of an image id's sheet; TEXTURE_NONE when the sheet is past the 32
// textures, the id is negative or the texture file was not found.
texture_handle item_texture_for_image(int image_id);

// Draws the picture of an image id as the quad (x, y)-(x + size - 1, y + size - 1); an image
// id without a texture draws nothing. 1 when drawn.
int draw_item_image(int image_id, int x, int y, int size);
