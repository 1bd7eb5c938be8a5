// The widget framework: the controls inside windows, each a record in its window's list,
// addressed by (window id, widget id), driven by its class's operations and then by the
// handlers its owner installed. The window manager hands drawing and input of its windows
// to the widgets under the pointer through the send steps here. There is no focus in this
// layer: keys reach the widget under the pointer. Main thread only.
#pragma once

#include <cstdint>

// General widget flags; classes add their own bits.
constexpr uint32_t WIDGET_DISABLED = 0x40;            // not drawn, not offered clicks
constexpr uint32_t WIDGET_INVISIBLE = 0x80;           // not drawn and offered nothing
constexpr uint32_t WIDGET_CLICK_TRANSPARENT = 0x100;  // not offered clicks

// The id counter of the next-free-id operations starts here; owners choose small ids, so
// the two ranges do not meet. Nothing enforces unique ids.
constexpr uint32_t FIRST_FREE_WIDGET_ID = 65535;

struct ui_widget;

// A widget class: twelve operations in this order, each may be null. Input operations
// (click, drag, hover, resize, key) return > 0 when they took the event; -1 keeps the
// widget's own handler from running, and the event then counts as not taken. Classes of
// other modules use the same descriptor.
struct ui_widget_class {
  int (*init)(ui_widget* w);      // run by wgt_add before the init handler
  int (*draw)(ui_widget* w);      // result ignored
  int (*click)(ui_widget* w, int x, int y, int flags);                  // widget-relative
  int (*drag)(ui_widget* w, int x, int y, int flags, int dx, int dy);   // widget-relative
  int (*hover)(ui_widget* w, int x, int y);                             // window coordinates
  int (*resize)(ui_widget* w, int width, int height);
  int (*key)(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint16_t modifiers);
  int (*destroy)(ui_widget* w);   // frees the class data
  int (*move)(ui_widget* w, int x, int y);  // its result is wgt_move's
  int (*font_change)(ui_widget* w, int category);
  int (*paste)(ui_widget* w, const char* text);  // UTF-8 already converted by the caller
  int (*colour_change)(ui_widget* w, float r, float g, float b);  // result ignored
};

// Per-widget handlers; each gets the widget first and its user data (null included) last.
using wgt_plain_handler = int (*)(ui_widget* w, void* user_data);  // draw, init, destroy
using wgt_click_handler = int (*)(ui_widget* w, int x, int y, int flags, void* user_data);
using wgt_drag_handler = int (*)(ui_widget* w, int x, int y, int flags, int dx, int dy, void* user_data);
using wgt_hover_handler = int (*)(ui_widget* w, int x, int y, void* user_data);
using wgt_resize_handler = int (*)(ui_widget* w, int width, int height, void* user_data);
using wgt_key_handler = int (*)(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint16_t modifiers,
                                void* user_data);
using wgt_font_handler = int (*)(ui_widget* w, int category, void* user_data);

struct ui_widget {
  uint16_t x, y;  // top-left corner in window (content) coordinates
  uint16_t width, height;
  uint32_t id;
  int window_id;
  const ui_widget_class* widget_class;  // null: no class operations
  void* user_data;  // the owner's, passed to every handler
  uint32_t flags;   // general bits above plus class bits
  float text_scale;
  float colour[3];  // default 0.77, 0.57, 0.39
  int font_category;  // the window's at creation
  wgt_plain_handler on_draw;
  wgt_click_handler on_click;
  wgt_drag_handler on_drag;
  wgt_plain_handler on_init;
  wgt_hover_handler on_hover;
  wgt_resize_handler on_resize;  // no setter: owners store it here directly
  wgt_key_handler on_key;
  wgt_plain_handler on_destroy;
  wgt_font_handler on_font_change;
  void* class_data;  // made by the class's add operation, freed by its destroy operation
  ui_widget* next;   // the window's list runs in creation order
};

// The shared destroy operation of classes whose data is one heap block: frees it; 1.
int wclass_free_data(ui_widget* w);

// The next id of the program-wide counter that starts at FIRST_FREE_WIDGET_ID.
uint32_t wgt_next_free_id();

// Every operation below that takes (window id, widget id) changes nothing and gives its
// not-found value (0, or -1 for the sizes) when the window id is not a window in use or no
// widget of it has the id; the first widget with the id in list order is the one meant.

// The widget record, or null.
ui_widget* wgt_find(int window_id, uint32_t widget_id);
// Makes a zero-filled record with the default colour and the window's font category, runs
// the class init and the init handler, and appends it to the window's list; the widget id.
// A window id that is not in use is logged and gives 0 (the class data stays the caller's).
uint32_t wgt_add(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                 float text_scale, uint32_t flags, const ui_widget_class* widget_class, void* class_data,
                 void* user_data);
// Unlinks the widget, runs its destroy handler and then its class destroy, and frees it. 1.
int wgt_destroy(int window_id, uint32_t widget_id);

// Handler setters: 1.
int wgt_set_draw_handler(int window_id, uint32_t widget_id, wgt_plain_handler handler);
int wgt_set_click_handler(int window_id, uint32_t widget_id, wgt_click_handler handler);
int wgt_set_drag_handler(int window_id, uint32_t widget_id, wgt_drag_handler handler);
int wgt_set_hover_handler(int window_id, uint32_t widget_id, wgt_hover_handler handler);
int wgt_set_key_handler(int window_id, uint32_t widget_id, wgt_key_handler handler);
int wgt_set_destroy_handler(int window_id, uint32_t widget_id, wgt_plain_handler handler);
int wgt_set_user_data(int window_id, uint32_t widget_id, void* user_data);

// Stores the position; the class move result when the class has one, else 1.
int wgt_move(int window_id, uint32_t widget_id, int x, int y);
// Adds the offsets in 16-bit arithmetic, without a class call; 1.
int wgt_move_by(int window_id, uint32_t widget_id, int dx, int dy);
// Carries the widget to the end of another window's list (both windows in use and
// different). It takes the largest id of that window plus one (1 for an empty window) while
// that largest id is below 65536, else keeps its own; a context menu attached to it moves
// along. The widget's new id; 0 on failure.
uint32_t wgt_move_to_window(int window_id, uint32_t widget_id, int other_window_id);
// Stores the size, then the class resize and the resize handler as in the send steps; their
// combined result when above 0, else 0.
int wgt_resize(int window_id, uint32_t widget_id, int width, int height);
// Replaces all flags; 1.
int wgt_set_flags(int window_id, uint32_t widget_id, uint32_t flags);
// Clears the given bits; 1.
int wgt_clear_flags(int window_id, uint32_t widget_id, uint32_t flags);
int wgt_set_text_scale(int window_id, uint32_t widget_id, float scale);
// Stores the colour and runs the class colour change; 1.
int wgt_set_colour(int window_id, uint32_t widget_id, float r, float g, float b);
// Stores the category and runs wgt_font_changed with it; 1.
int wgt_set_font(int window_id, uint32_t widget_id, int category);
// -1 when not found.
int wgt_width(int window_id, uint32_t widget_id);
int wgt_height(int window_id, uint32_t widget_id);

// What the clicks of rounded buttons and check boxes play ("Button Click"); tests replace it.
extern void (*wgt_button_click_sound)();

// Generic send steps: the class operation (0 without one), then unless it gave -1 the
// widget's handler, results OR-ed; a result above 0 is reported, anything else as 0. A
// rounded button's click plays "Button Click" unless the combined result is negative.
int wgt_send_hover(ui_widget* w, int x, int y);
int wgt_send_click(ui_widget* w, int x, int y, int flags);
int wgt_send_drag(ui_widget* w, int x, int y, int flags, int dx, int dy);
int wgt_send_key(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers);
// The class paste result; 0 without a paste operation.
int wgt_send_paste(ui_widget* w, const char* text);
// Class draw, then the draw handler.
void wgt_send_draw(ui_widget* w);
// Only for the widget's own category: class font change, then the handler (a -1 from the
// class does not stop it), results OR-ed; else 0.
int wgt_font_changed(ui_widget* w, int category);
// 1 when the point (window coordinates) lies inside: x < px <= x + width, same for y.
int wgt_contains(const ui_widget* w, int px, int py);
