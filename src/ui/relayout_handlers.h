// Window handlers shared by windows that lay themselves out again whenever their scale or the
// user-interface font changes: instantiate them with the window's own layout function.
#pragma once

#include "gfx/fonts.h"
#include "ui/windows.h"

// WHK_RESCALE: lays the window out for its new scale.
template <void (*lay_out)(ui_window*)>
int relayout_on_rescale(ui_window* win) {
  lay_out(win);
  return 1;
}

// WHK_NEW_FONT: lays the window out when the user-interface font changed; other fonts are
// left to whoever uses them.
template <void (*lay_out)(ui_window*)>
int relayout_on_ui_font(ui_window* win, int category) {
  if (category != FONT_CATEGORY_UI) return 0;
  lay_out(win);
  return 1;
}
