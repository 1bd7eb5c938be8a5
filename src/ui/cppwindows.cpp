// The widget callback bridges. Each call works on a copy of the callable, so that a callable
// whose action destroys its own widget (or window) is not destroyed while it runs.
#include "ui/cppwindows.h"

#include "core/events.h"
#include "ui/scrollbar.h"

int wgt_bridge_click_void(ui_widget*, int, int, int flags, void* user_data) {
  auto* action = static_cast<widget_action*>(user_data);
  if (!action || (flags & (CLICK_FLAG_WHEEL_UP | CLICK_FLAG_WHEEL_DOWN))) return 0;
  widget_action call = *action;
  return call() ? 1 : 0;
}

int wgt_bridge_destroy_void(ui_widget* w, void* user_data) {
  delete static_cast<widget_action*>(user_data);
  if (w) w->user_data = nullptr;
  return 1;
}

int wgt_bridge_click_pos(ui_widget* w, int, int, int, void* user_data) {
  auto* action = static_cast<widget_position_action*>(user_data);
  if (!action || !w) return 0;
  widget_position_action call = *action;
  return call(wgt_scrollbar_get_pos(w->window_id, w->id)) ? 1 : 0;
}

int wgt_bridge_drag_pos(ui_widget* w, int x, int y, int flags, int, int, void* user_data) {
  return wgt_bridge_click_pos(w, x, y, flags, user_data);
}

int wgt_bridge_destroy_pos(ui_widget* w, void* user_data) {
  delete static_cast<widget_position_action*>(user_data);
  if (w) w->user_data = nullptr;
  return 1;
}
