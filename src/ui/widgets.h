// The widget framework: the controls inside windows, each a record in its window's list,
// addressed by (window id, widget id), driven by its class's operations and then by the
// handlers its owner installed. The window manager hands drawing and input of its windows
// to the widgets under the pointer through the send steps here. Main thread only.
#pragma once

#include <cstdint>

// General widget flags; classes add their own bits.
constexpr uint32_t WIDGET_DISABLED = 0x40;          // not drawn, not offered clicks
constexpr uint32_t WIDGET_INVISIBLE = 0x80;         // not drawn and offered nothing
constexpr uint32_t WIDGET_CLICK_TRANSPARENT = 0x100;  // not offered clicks

struct ui_widget;

// A widget class: twelve operations, each may be null. Input operations return > 0 when
// taken; -1 keeps the widget's own handler from running and then counts as not taken.
struct ui_widget_class {
  int (*init)(ui_widget* w);
  int (*draw)(ui_widget* w);
  int (*click)(ui_widget* w, int x, int y, int flags);
  int (*drag)(ui_widget* w, int x, int y, int flags, int dx, int dy);
  int (*hover)(ui_widget* w, int x, int y);
  int (*resize)(ui_widget* w, int width, int height);
  int (*key)(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint16_t modifiers);
  int (*destroy)(ui_widget* w);
  int (*move)(ui_widget* w, int x, int y);
  int (*font_change)(ui_widget* w, int category);
  int (*paste)(ui_widget* w, const char* text);
  int (*colour_change)(ui_widget* w, float r, float g, float b);
};

// Per-widget handlers; each gets the widget first and its user data last.
using wgt_plain_handler = int (*)(ui_widget* w, void* user_data);
using wgt_click_handler = int (*)(ui_widget* w, int x, int y, int flags, void* user_data);
using wgt_drag_handler = int (*)(ui_widget* w, int x, int y, int flags, int dx, int dy, void* user_data);
using wgt_hover_handler = int (*)(ui_widget* w, int x, int y, void* user_data);
using wgt_resize_handler = int (*)(ui_widget* w, int width, int height, void* user_data);
using wgt_key_handler = int (*)(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint16_t modifiers,
                                void* user_data);
using wgt_font_handler = int (*)(ui_widget* w, int category, void* user_data);

struct ui_widget {
  uint16_t x, y;  // window (content) coordinates of the top-left corner
  uint16_t width, height;
  uint32_t id;
  int window_id;
  const ui_widget_class* widget_class;  // null: no class operations
  void* user_data;
  uint32_t flags;
  float text_scale;
  float colour[3];  // default 0.77, 0.57, 0.39
  int font_category;
  wgt_plain_handler on_draw;
  wgt_click_handler on_click;
  wgt_drag_handler on_drag;
  wgt_plain_handler on_init;
  wgt_hover_handler on_hover;
  wgt_resize_handler on_resize;
  wgt_key_handler on_key;
  wgt_plain_handler on_destroy;
  wgt_font_handler on_font_change;
  void* class_data;
  ui_widget* next;
};

// The next id of the program-wide counter that starts at 65535; owners choose small ids.
uint32_t wgt_next_free_id();
// The first widget of the window with the id, or null.
ui_widget* wgt_find(int window_id, uint32_t widget_id);
// Appends a widget to a window in use; the widget id, or 0 when the window is not in use.
uint32_t wgt_add(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                 float text_scale, uint32_t flags, const ui_widget_class* widget_class, void* class_data,
                 void* user_data);
// 1; 0 when not found.
int wgt_destroy(int window_id, uint32_t widget_id);
int wgt_move(int window_id, uint32_t widget_id, int x, int y);
int wgt_resize(int window_id, uint32_t widget_id, int width, int height);
int wgt_set_colour(int window_id, uint32_t widget_id, float r, float g, float b);
int wgt_set_flags(int window_id, uint32_t widget_id, uint32_t flags);
int wgt_set_click_handler(int window_id, uint32_t widget_id, wgt_click_handler handler);
int wgt_set_drag_handler(int window_id, uint32_t widget_id, wgt_drag_handler handler);
int wgt_set_key_handler(int window_id, uint32_t widget_id, wgt_key_handler handler);
int wgt_set_hover_handler(int window_id, uint32_t widget_id, wgt_hover_handler handler);
int wgt_set_draw_handler(int window_id, uint32_t widget_id, wgt_plain_handler handler);
// -1 when not found.
int wgt_width(int window_id, uint32_t widget_id);

// Generic send steps: the class operation, then (unless it gave -1) the widget's handler,
// results OR-ed; the step reports a result above 0 as taken, anything else as 0.
int wgt_send_hover(ui_widget* w, int x, int y);
int wgt_send_click(ui_widget* w, int x, int y, int flags);
int wgt_send_drag(ui_widget* w, int x, int y, int flags, int dx, int dy);
int wgt_send_key(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);
// Class draw, then the draw handler.
void wgt_send_draw(ui_widget* w);
// Only for the widget's own category: class font change, then the handler, OR-ed.
int wgt_font_changed(ui_widget* w, int category);
// 1 when the point (window coordinates) lies inside: x < px <= x + width, same for y.
int wgt_contains(const ui_widget* w, int px, int py);
