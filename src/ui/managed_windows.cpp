// The managed-window table: the live window id, anchor and default-place flag of each of the
// 25 entries, and their scale factors (managed_window_scale, bound to the scale options).
#include "ui/managed_windows.h"

#include "gfx/gl_window.h"

namespace {
struct managed_window {
  int window_id;    // -1 when the window does not exist
  int anchor;       // 0 none; 1..9 a 3 x 3 grid from the top left; above 9 centred
  int default_pos;  // sits at its anchor place
};

// Anchors and default-place flags by index.
managed_window managed_windows[MANAGED_WINDOW_COUNT] = {
    {-1, 5, 1}, {-1, 4, 1}, {-1, 8, 1}, {-1, 5, 1}, {-1, 6, 1}, {-1, 2, 1}, {-1, 6, 1}, {-1, 5, 1}, {-1, 5, 1},
    {-1, 6, 1}, {-1, 5, 1}, {-1, 5, 1}, {-1, 1, 1}, {-1, 5, 1}, {-1, 0, 0}, {-1, 5, 1}, {-1, 0, 0}, {-1, 0, 0},
    {-1, 5, 1}, {-1, 3, 1}, {-1, 2, 1}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 5, 0},
};

bool valid(int index) { return index >= 0 && index < MANAGED_WINDOW_COUNT; }
}  // namespace

int mwin_get_id(int index) { return valid(index) ? managed_windows[index].window_id : -1; }

void mwin_set_id(int index, int window_id) {
  if (valid(index)) managed_windows[index].window_id = window_id;
}

int mwin_find_by_window(int window_id) {
  if (window_id < 0) return MANAGED_WINDOW_COUNT;
  for (int i = 0; i < MANAGED_WINDOW_COUNT; ++i)
    if (managed_windows[i].window_id == window_id) return i;
  return MANAGED_WINDOW_COUNT;
}

int mwin_uses_default_pos(int index) { return valid(index) ? managed_windows[index].default_pos : 0; }

void mwin_set_default_pos(int index, int on) {
  if (valid(index)) managed_windows[index].default_pos = on != 0;
}

float* mwin_scale_ptr(int index) { return valid(index) ? &managed_window_scale[index] : nullptr; }

void mwin_attach_scale(int window_id, int index) {
  ui_window* win = win_get(window_id);
  if (!win || !valid(index)) return;
  win->scale_factor = &managed_window_scale[index];
  win_apply_ui_scale(win, ui_scale);
  win_call_plain(win, WHK_RESCALE, 0);
}

void mwin_place_default(int index) {
  if (!valid(index)) return;
  ui_window* win = win_get(managed_windows[index].window_id);
  int anchor = managed_windows[index].anchor;
  if (!win || anchor == 0) return;
  // The HUD's bars are not kept free here yet: the whole screen is the anchor grid.
  int w = window_width, h = window_height;
  int x, y;
  if (anchor == 1 || anchor == 4 || anchor == 7)
    x = w / 5 - win->width / 2;
  else if (anchor == 3 || anchor == 6 || anchor == 9)
    x = 4 * w / 5 - win->width / 2;
  else
    x = (w - win->width) / 2;
  if (x < 0) x = 0;
  if (x > window_width - win->width) x = window_width - win->width;
  if (anchor >= 1 && anchor <= 3)
    y = h / 5 - win->height / 2;
  else if (anchor >= 7 && anchor <= 9)
    y = 4 * h / 5 - win->height / 2;
  else
    y = (h - win->height) / 2;
  if (y > window_height - win->height) y = window_height - win->height;
  int top = (win->flags & WF_TITLE) ? win->title_height : 0;
  if (y < top) y = top;
  win_move(win->id, win->parent, win->position_kind, x, y);
}

void mwin_rescale_positions(float ratio_x, float ratio_y) {
  (void)ratio_x;
  (void)ratio_y;
}
