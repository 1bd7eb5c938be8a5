#include "ui/windows.h"

int use_alpha_border = 1;
int windows_on_top = 0;
int opaque_window_backgrounds = 0;
float ui_scale = 1.0f;
int disable_window_scaling_controls = 0;
int enable_windows_autoscale = 0;
int square_buttons = 1;

float managed_window_scale[MANAGED_WINDOW_COUNT] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

void win_scale_factor_changed(float* scale) { (void)scale; }

void win_show(int window_id) { (void)window_id; }
int win_is_shown(int window_id) {
  (void)window_id;
  return 0;
}
int win_key_all(int x, int y, uint32_t key, uint32_t character, uint32_t modifiers) {
  (void)x;
  (void)y;
  (void)key;
  (void)character;
  (void)modifiers;
  return -1;
}
int win_click_all(int x, int y, int flags) {
  (void)x;
  (void)y;
  (void)flags;
  return 0;
}
int win_drag_frames(int x, int y, int dx, int dy) {
  (void)x;
  (void)y;
  (void)dx;
  (void)dy;
  return -1;
}
int win_drag_all(int x, int y, int flags, int dx, int dy) {
  (void)x;
  (void)y;
  (void)flags;
  (void)dx;
  (void)dy;
  return 0;
}
void win_end_drag_all() {}
void win_draw_all() {}
void mwin_rescale_positions(float ratio_x, float ratio_y) {
  (void)ratio_x;
  (void)ratio_y;
}
