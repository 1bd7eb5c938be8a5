// What the full-window pre-game screens (opening, language, rules, login) share: hiding the
// windows that must not cover them, and their small drawing steps over the text and texture
// modules. Main thread only.
#pragma once

#include <cstddef>

#include "gfx/textures.h"

// Hides the book windows, the options window and the help window.
void hide_windows_over_pregame();

// One text in a font category at a zoom; halign 0 left, 1 centred on x; max_lines 0 draws
// every line; a null colour keeps the current one. Nothing without a GL context.
void draw_pregame_text(int x, int y, const char* text, size_t length, int category, float zoom, int halign,
                       int max_lines, const float* colour);
// A texture rectangle (left u, top v, right u, bottom v) into the screen rectangle, in white.
void draw_pregame_picture(texture_handle texture, int x1, int y1, int x2, int y2, float u1, float v1, float u2,
                          float v2);
