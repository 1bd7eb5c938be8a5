// Until the text module is in, metrics are those of the built-in bitmap face (a 19-pixel
// line and an 11-pixel widest advance at zoom 1, times the category's size option) and
// nothing is drawn.
#include "ui/window_text.h"

#include <cmath>

#include "gfx/fonts.h"

static float category_zoom(int category, float zoom) {
  if (category < 0 || category >= FONT_CATEGORY_COUNT) return zoom;
  return zoom * font_category_scale[category];
}

int win_font_widest_char(int category, float zoom) {
  return static_cast<int>(std::lround(11.0 * category_zoom(category, zoom)));
}

int win_font_line_height(int category, float zoom) {
  return static_cast<int>(std::lround(19.0 * category_zoom(category, zoom)));
}

int win_font_text_width(const char* text, int len, int category, float zoom) {
  (void)text;
  return len * win_font_widest_char(category, zoom);
}

void win_font_draw(int x, int y, const char* text, int len, int category, float zoom, const float colour[3],
                   int width_limit, int dark_box) {
  (void)x;
  (void)y;
  (void)text;
  (void)len;
  (void)category;
  (void)zoom;
  (void)colour;
  (void)width_limit;
  (void)dark_box;
}
