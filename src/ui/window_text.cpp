// The window manager's text goes through the text module: metrics of the category's face and
// one render_text call per line.
#include "ui/window_text.h"

#include "gfx/text.h"

int win_font_widest_char(int category, float zoom) { return font_widest_char_width(category, zoom); }

int win_font_line_height(int category, float zoom) { return font_line_height(category, zoom); }

int win_font_text_width(const char* text, int len, int category, float zoom) {
  // A null text or a length of zero or less measures 0, which also keeps a negative length from
  // becoming a huge size_t in the cast below.
  if (!text || len <= 0) return 0;
  return font_text_width(reinterpret_cast<const unsigned char*>(text), static_cast<size_t>(len), category, zoom);
}

void win_font_draw(int x, int y, const char* text, int len, int category, float zoom, const float colour[3],
                   int width_limit, int dark_box) {
  if (!text || len <= 0) return;
  // A null colour draws white. The options follow as tags with their values, the colour tag taking
  // three of them, and TEXT_OPTION_LIST_END has to stay last because it closes the list.
  const double r = colour ? colour[0] : 1.0, g = colour ? colour[1] : 1.0, b = colour ? colour[2] : 1.0;
  render_text(x, y, text, static_cast<size_t>(len), category, TEXT_OPTION_SCALE, static_cast<double>(zoom),
              TEXT_OPTION_TEXT_COLOUR, r, g, b, TEXT_OPTION_WIDTH_LIMIT, width_limit, TEXT_OPTION_DARK_BOX, dark_box,
              TEXT_OPTION_LIST_END);
}
