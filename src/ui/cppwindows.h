// Class-based windows: binding an object to its window, so that the window's click, resize,
// UI-scale and font handlers reach the object's operations, and the bridges by which a
// widget's click, drag and destroy handlers call callables kept as the widget's user data.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "ui/extended_exception.h"
#include "ui/widgets.h"
#include "ui/windows.h"

namespace cppwindows_detail {

template <class T>
int click(ui_window* win, int, int, int flags) {
  auto* object = static_cast<T*>(win->owner_data);
  return object ? object->on_click(flags) : 0;
}
template <class T>
int resize(ui_window* win, int width, int height) {
  auto* object = static_cast<T*>(win->owner_data);
  return object ? object->on_resize(width, height) : 0;
}
template <class T>
int rescale(ui_window* win) {
  auto* object = static_cast<T*>(win->owner_data);
  return object ? object->on_ui_scale() : 0;
}
template <class T>
int font_change(ui_window* win, int category) {
  auto* object = static_cast<T*>(win->owner_data);
  return object ? object->on_font_change(category) : 0;
}

}  // namespace cppwindows_detail

// Binds the object to the window its window_id() names: the object becomes the window's owner
// data and the window's click, resize, UI-scale and font handlers call its on_click (flags),
// on_resize (width, height), on_ui_scale () and on_font_change (category). Throws
// orvane::ExtendedException (invalid_parameter) when the id names no window.
template <class T>
void check_and_set_handlers(T& object) {
  const int id = object.window_id();
  ui_window* win = win_get(id);
  if (!win)
    throw orvane::ExtendedException(orvane::ExtendedException::ec_invalid_parameter,
                                    "Invalid window id " + std::to_string(id), nullptr, __FILE__,
                                    "check_and_set_handlers", __LINE__);
  win->owner_data = &object;
  win_set_handler(id, WHK_CLICK, &cppwindows_detail::click<T>);
  win_set_handler(id, WHK_RESIZE, &cppwindows_detail::resize<T>);
  win_set_handler(id, WHK_RESCALE, &cppwindows_detail::rescale<T>);
  win_set_handler(id, WHK_NEW_FONT, &cppwindows_detail::font_change<T>);
}

// Callables kept as a widget's user data (heap objects the destroy bridges free).
using widget_action = std::function<bool()>;             // a button's
using widget_position_action = std::function<bool(int)>;  // a scrollbar's, given its position

// Click handler: the widget_action's result; wheel steps are not clicks of a button.
int wgt_bridge_click_void(ui_widget* w, int x, int y, int flags, void* user_data);
// Destroy handler: frees the widget_action.
int wgt_bridge_destroy_void(ui_widget* w, void* user_data);
// Click and drag handlers of a scrollbar: the widget_position_action called with the
// scrollbar's position.
int wgt_bridge_click_pos(ui_widget* w, int x, int y, int flags, void* user_data);
int wgt_bridge_drag_pos(ui_widget* w, int x, int y, int flags, int dx, int dy, void* user_data);
// Destroy handler: frees the widget_position_action.
int wgt_bridge_destroy_pos(ui_widget* w, void* user_data);
