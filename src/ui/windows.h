// The window manager: window records, z-order and input routing.
#pragma once

#include <cstdint>

// Options of this module, registered in the options table; change them only through
// their change handlers.
extern int use_alpha_border;
extern int windows_on_top;
extern int opaque_window_backgrounds;
extern float ui_scale;
extern int disable_window_scaling_controls;
extern int enable_windows_autoscale;
extern int square_buttons;

// The own scale factor of each managed window, by managed window index; most are bound to a
// window scale option.
constexpr int MANAGED_WINDOW_COUNT = 25;
extern float managed_window_scale[MANAGED_WINDOW_COUNT];

// Re-scales every window whose scale factor is the float at `scale`.
void win_scale_factor_changed(float* scale);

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
