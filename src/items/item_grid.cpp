// The item grid helpers: see item_grid.h. They only draw and measure; the windows own the
// grids and their state.
#include "items/item_grid.h"

#include <GL/gl.h>

#include "gfx/two_d.h"
#include "items/inventory.h"

namespace {

// A picture's cell is 50 texels of a 256-texel sheet, read 1/512 inside its edges so that a
// neighbour's texels never bleed in through filtering.
constexpr float PICTURE_SPAN = 50.0f / 256.0f;
constexpr float PICTURE_INSET = 1.0f / 512.0f;
constexpr int PICTURES_PER_ROW = 5;
constexpr float SHADE[3] = {0.4f, 0.2f, 0.2f};

}  // namespace

void draw_item_grid_lines(int columns, int rows, int left, int top, int cell_width, int cell_height) {
  glBegin(GL_LINES);
  for (int r = 0; r <= rows; ++r) {
    glVertex2i(left, top + r * cell_height);
    glVertex2i(left + columns * cell_width, top + r * cell_height);
  }
  for (int c = 0; c <= columns; ++c) {
    glVertex2i(left + c * cell_width, top);
    glVertex2i(left + c * cell_width, top + rows * cell_height);
  }
  glEnd();
}

int grid_cell_at(int x, int y, int columns, int rows, int left, int top, int cell_width, int cell_height) {
  const int dx = x - left, dy = y - top;
  // Rows from the top and cells from the left: the first span that holds the point wins, so a
  // shared edge goes to the upper or left cell.
  for (int r = 0; r < rows; ++r) {
    if (dy < r * cell_height || dy > (r + 1) * cell_height) continue;
    for (int c = 0; c < columns; ++c)
      if (dx >= c * cell_width && dx <= (c + 1) * cell_width) return r * columns + c;
  }
  return -1;
}

void shade_grid_cell(int x, int y, int size) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  glColor3fv(SHADE);
  glBegin(GL_QUADS);
  glVertex2i(x, y);
  glVertex2i(x + size, y);
  glVertex2i(x + size, y + size);
  glVertex2i(x, y + size);
  glEnd();
  glDisable(GL_BLEND);
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
}

item_uv item_icon_uv(int picture) {
  const float u = static_cast<float>(picture % PICTURES_PER_ROW) * PICTURE_SPAN + PICTURE_INSET;
  const float v = static_cast<float>(picture / PICTURES_PER_ROW) * PICTURE_SPAN + PICTURE_INSET;
  return {u, v, u + PICTURE_SPAN, v + PICTURE_SPAN};
}

texture_handle item_texture_for_image(int image_id) {
  if (image_id < 0) return TEXTURE_NONE;
  const int sheet = image_id / ITEM_IMAGES_PER_TEXTURE;
  // An id from the server may name a sheet the client does not have: it draws nothing rather
  // than reading past the table or binding another texture.
  if (sheet >= ITEM_IMAGE_TEXTURES) return TEXTURE_NONE;
  return item_image_textures[sheet];
}

int draw_item_image(int image_id, int x, int y, int size) {
  const texture_handle texture = item_texture_for_image(image_id);
  if (texture == TEXTURE_NONE) return 0;
  const item_uv uv = item_icon_uv(image_id % ITEM_IMAGES_PER_TEXTURE);
  bind_texture_handle(texture);
  glBegin(GL_QUADS);
  emit_textured_quad(x, y, x + size - 1, y + size - 1, uv.u_start, uv.v_start, uv.u_end, uv.v_end);
  glEnd();
  return 1;
}
