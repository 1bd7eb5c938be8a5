// The window manager: window records, z-order and input routing.
#pragma once

#include <cstdint>

void win_show(int window_id);
int win_is_shown(int window_id);
// Offers a key to the windows; returns the window that took it, or -1.
int win_key_all(int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);
int win_click_all(int x, int y, int flags);
int win_drag_frames(int x, int y, int dx, int dy);
int win_drag_all(int x, int y, int flags, int dx, int dy);
void win_end_drag_all();
void win_draw_all();
// Moves the saved positions of the managed windows by the ratios of a window size change.
void mwin_rescale_positions(float ratio_x, float ratio_y);
