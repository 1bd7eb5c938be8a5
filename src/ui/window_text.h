// The window manager's one road to the text module: metrics for a window's font category
// and drawing of titles and help lines. Main thread only.
#pragma once

// Widest glyph advance and line height of a font category at a zoom, whole pixels.
int win_font_widest_char(int category, float zoom);
int win_font_line_height(int category, float zoom);
// Width of the first len bytes of a text.
int win_font_text_width(const char* text, int len, int category, float zoom);
// Draws one line of text at (x, y) in the current GL matrix in the colour r, g, b; a dark
// box behind it when asked; cut at width_limit pixels when that is above 0.
void win_font_draw(int x, int y, const char* text, int len, int category, float zoom, const float colour[3],
                   int width_limit, int dark_box);
