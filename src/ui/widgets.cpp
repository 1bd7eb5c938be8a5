// Widget records and the generic send steps. A widget lives in its window's list from
// wgt_add until wgt_destroy or the window's destruction; its class data lives as long.
// Handlers may destroy widgets or windows; the walkers of the lists (window_dispatch.cpp)
// check again after every call, so nothing here keeps a record across a handler call.
#include "ui/widgets.h"

#include <cstdlib>

#include "engine/logging.h"
#include "sound/sound.h"
#include "ui/basic_widgets.h"
#include "ui/context_menus.h"
#include "ui/windows.h"

// Per run.
static uint32_t next_free_widget_id = FIRST_FREE_WIDGET_ID;

// This default plays the sound once for each call through the pointer below, which wgt_send_click
// uses.
static void play_button_click() { play_sound_object(find_sound_type_by_name("Button Click"), 0, 0, 1); }
void (*wgt_button_click_sound)() = play_button_click;

// The data must be a single block from malloc or calloc, since it goes back through free. A class
// whose data owns further blocks needs a destroy operation of its own. The pointer is cleared so
// that a second call hands free a null, which it ignores.
int wclass_free_data(ui_widget* w) {
  free(w->class_data);
  w->class_data = nullptr;
  return 1;
}

// The first call gives 65535, the next 65536. One counter serves every window, so ids taken from
// here do not repeat between windows until 32 bits wrap.
uint32_t wgt_next_free_id() { return next_free_widget_id++; }

// The record is valid only until the widget or its window is destroyed, so look it up again after
// anything that may run a handler. When ids are duplicated, the widget added first hides the later
// ones.
ui_widget* wgt_find(int window_id, uint32_t widget_id) {
  ui_window* win = win_get(window_id);
  if (!win) return nullptr;
  for (ui_widget* w = win->widgets; w; w = w->next)
    if (w->id == widget_id) return w;
  return nullptr;
}

// Walking the links rather than the records lets an empty list take the same path as a full one.
// List order matters to the dispatcher: earlier widgets are drawn first, so later ones paint over
// them, yet earlier ones are also offered clicks first.
static void append_to_window(ui_window* win, ui_widget* w) {
  w->next = nullptr;
  ui_widget** tail = &win->widgets;
  while (*tail) tail = &(*tail)->next;
  *tail = w;
}

// The record joins the list only after both init steps, so those must work through the pointer
// they are given: wgt_find and the setters by id cannot reach the new widget yet.
uint32_t wgt_add(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width, int height,
                 float text_scale, uint32_t flags, const ui_widget_class* widget_class, void* class_data,
                 void* user_data) {
  ui_window* win = win_get(window_id);
  if (!win) {
    LOG_ERROR("wgt_add: window %d is not in use", window_id);
    return 0;
  }
  // Zero filling leaves every handler null, which the send steps read as no handler installed.
  auto* w = static_cast<ui_widget*>(calloc(1, sizeof(ui_widget)));
  ORVANE_ASSERT(w != nullptr);
  w->class_data = class_data;
  w->id = widget_id;
  w->window_id = window_id;
  w->flags = flags;
  // Geometry is kept in 16 unsigned bits, so a negative coordinate wraps: -1 is stored as 65535.
  w->x = static_cast<uint16_t>(x);
  w->y = static_cast<uint16_t>(y);
  w->width = static_cast<uint16_t>(width);
  w->height = static_cast<uint16_t>(height);
  w->text_scale = text_scale;
  w->colour[0] = 0.77f;
  w->colour[1] = 0.57f;
  w->colour[2] = 0.39f;
  w->font_category = win->font_category;
  w->user_data = user_data;
  w->on_init = on_init;
  w->widget_class = widget_class;
  // The class init runs once the fields above are filled, so it can read the size, flags and class
  // data, and the owner's handler then sees the widget as the class left it.
  if (widget_class && widget_class->init) widget_class->init(w);
  if (on_init) on_init(w, user_data);
  // The init handler may have destroyed the window; the record then has no list to join.
  ui_window* owner = win_get(window_id);
  if (!owner) {
    // Here the class destroy releases the class data, whereas the earlier return for an unused
    // window leaves it with the caller.
    if (widget_class && widget_class->destroy) widget_class->destroy(w);
    free(w);
    return 0;
  }
  append_to_window(owner, w);
  return widget_id;
}

int wgt_destroy(int window_id, uint32_t widget_id) {
  ui_window* win = win_get(window_id);
  if (!win) return 0;
  for (ui_widget** link = &win->widgets; *link; link = &(*link)->next) {
    ui_widget* w = *link;
    if (w->id != widget_id) continue;
    // Unlinked first: the handlers below may walk or change the list.
    *link = w->next;
    // A handler that follows next from the dying widget stops at once instead of wandering into
    // the live list.
    w->next = nullptr;
    // The owner's handler goes first because it may still need the class data, which the class
    // destroy is free to release.
    if (w->on_destroy) w->on_destroy(w, w->user_data);
    if (w->widget_class && w->widget_class->destroy) w->widget_class->destroy(w);
    // A menu left attached would open on whatever widget later takes this window and id.
    ctxmenu_detach_widget(window_id, static_cast<int>(widget_id));
    free(w);
    return 1;
  }
  return 0;
}

// Value is deduced from both the member pointer and the value, so a setter whose parameter type
// differs from the field's does not compile. No class operation is told about the change.
template <typename Value>
static int set_field(int window_id, uint32_t widget_id, Value ui_widget::*field, Value value) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w) return 0;
  w->*field = value;
  return 1;
}

int wgt_set_draw_handler(int window_id, uint32_t widget_id, wgt_plain_handler handler) {
  return set_field(window_id, widget_id, &ui_widget::on_draw, handler);
}
int wgt_set_click_handler(int window_id, uint32_t widget_id, wgt_click_handler handler) {
  return set_field(window_id, widget_id, &ui_widget::on_click, handler);
}
int wgt_set_drag_handler(int window_id, uint32_t widget_id, wgt_drag_handler handler) {
  return set_field(window_id, widget_id, &ui_widget::on_drag, handler);
}
int wgt_set_hover_handler(int window_id, uint32_t widget_id, wgt_hover_handler handler) {
  return set_field(window_id, widget_id, &ui_widget::on_hover, handler);
}
int wgt_set_key_handler(int window_id, uint32_t widget_id, wgt_key_handler handler) {
  return set_field(window_id, widget_id, &ui_widget::on_key, handler);
}
int wgt_set_destroy_handler(int window_id, uint32_t widget_id, wgt_plain_handler handler) {
  return set_field(window_id, widget_id, &ui_widget::on_destroy, handler);
}
// The old pointer is simply overwritten; whatever it referred to remains the owner's to release.
int wgt_set_user_data(int window_id, uint32_t widget_id, void* user_data) {
  return set_field(window_id, widget_id, &ui_widget::user_data, user_data);
}
// Class bits share this word, so a caller that wants to add one bit must first OR it into the
// current flags.
int wgt_set_flags(int window_id, uint32_t widget_id, uint32_t flags) {
  return set_field(window_id, widget_id, &ui_widget::flags, flags);
}
int wgt_set_text_scale(int window_id, uint32_t widget_id, float scale) {
  return set_field(window_id, widget_id, &ui_widget::text_scale, scale);
}

int wgt_clear_flags(int window_id, uint32_t widget_id, uint32_t flags) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w) return 0;
  // Clearing WIDGET_DISABLED (0x40) from 0xC0 leaves 0x80, so the widget stays invisible.
  w->flags &= ~flags;
  return 1;
}

int wgt_move(int window_id, uint32_t widget_id, int x, int y) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w) return 0;
  w->x = static_cast<uint16_t>(x);
  w->y = static_cast<uint16_t>(y);
  // The class operation receives the full int values and finds the new position already stored in
  // the record.
  if (w->widget_class && w->widget_class->move) return w->widget_class->move(w, x, y);
  return 1;
}

int wgt_move_by(int window_id, uint32_t widget_id, int dx, int dy) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w) return 0;
  // With x at 10, a dx of -5 gives 5; with x at 3 it wraps to 65534.
  w->x = static_cast<uint16_t>(w->x + dx);
  w->y = static_cast<uint16_t>(w->y + dy);
  return 1;
}

// Neither destroy nor init steps run: the same record, with its handlers, flags and class data,
// changes lists, so pointers to it stay valid while its address by window and id changes.
uint32_t wgt_move_to_window(int window_id, uint32_t widget_id, int other_window_id) {
  ui_window* from = win_get(window_id);
  ui_window* to = win_get(other_window_id);
  if (!from || !to || window_id == other_window_id) return 0;
  ui_widget** link = &from->widgets;
  while (*link && (*link)->id != widget_id) link = &(*link)->next;
  ui_widget* w = *link;
  if (!w) return 0;
  *link = w->next;

  // A separate flag is needed because a largest id of 0 could mean either an empty list or a
  // widget whose id is 0.
  bool any = false;
  uint32_t largest = 0;
  for (const ui_widget* other = to->widgets; other; other = other->next) {
    if (!any || other->id > largest) largest = other->id;
    any = true;
  }
  // Ids 1, 4 and 9 in the target give 10, and a largest id of 65535 gives 65536. Once 65536 is
  // present the widget keeps its own id, which may then repeat one in the target.
  uint32_t new_id = !any ? 1 : (largest < 65536 ? largest + 1 : w->id);

  // Menus are attached by window and widget id, both of which change here, so the attachment is
  // remade under the new pair. Menu id 0 counts as valid.
  int64_t menu = ctxmenu_widget_menu(window_id, widget_id);
  if (menu >= 0) {
    ctxmenu_detach_widget(window_id, static_cast<int>(widget_id));
    ctxmenu_attach_widget(menu, other_window_id, static_cast<int>(new_id));
  }
  w->id = new_id;
  w->window_id = other_window_id;
  append_to_window(to, w);
  return new_id;
}

int wgt_resize(int window_id, uint32_t widget_id, int width, int height) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w) return 0;
  w->width = static_cast<uint16_t>(width);
  w->height = static_cast<uint16_t>(height);
  int c = w->widget_class && w->widget_class->resize ? w->widget_class->resize(w, width, height) : 0;
  // Results of 1 and 2 combine to 3, while 1 and -1 combine to -1 and are reported as 0. The class
  // operation must leave the widget alive, because its handler is read from the record afterwards.
  if (c != -1 && w->on_resize) c |= w->on_resize(w, width, height, w->user_data);
  return c > 0 ? c : 0;
}

int wgt_set_colour(int window_id, uint32_t widget_id, float r, float g, float b) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w) return 0;
  w->colour[0] = r;
  w->colour[1] = g;
  w->colour[2] = b;
  if (w->widget_class && w->widget_class->colour_change) w->widget_class->colour_change(w, r, g, b);
  return 1;
}

int wgt_set_font(int window_id, uint32_t widget_id, int category) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w) return 0;
  // The category is stored first because wgt_font_changed ignores a category that differs from the
  // widget's own.
  w->font_category = category;
  wgt_font_changed(w, category);
  return 1;
}

int wgt_width(int window_id, uint32_t widget_id) {
  ui_widget* w = wgt_find(window_id, widget_id);
  return w ? w->width : -1;
}

int wgt_height(int window_id, uint32_t widget_id) {
  ui_widget* w = wgt_find(window_id, widget_id);
  return w ? w->height : -1;
}

// The left and top edges are outside and the right and bottom ones inside: x 10 with width 20
// covers 11 to 30. Widgets placed edge to edge therefore never both claim a point, and a zero
// width contains nothing.
int wgt_contains(const ui_widget* w, int px, int py) {
  return w->x < px && px <= w->x + w->width && w->y < py && py <= w->y + w->height;
}

int wgt_send_hover(ui_widget* w, int x, int y) {
  int c = w->widget_class && w->widget_class->hover ? w->widget_class->hover(w, x, y) : 0;
  // The point stays in window coordinates here, whereas clicks, drags and keys arrive relative to
  // the widget.
  if (c != -1 && w->on_hover) c |= w->on_hover(w, x, y, w->user_data);
  return c > 0 ? c : 0;
}

int wgt_send_click(ui_widget* w, int x, int y, int flags) {
  const ui_widget_class* widget_class = w->widget_class;
  int c = widget_class && widget_class->click ? widget_class->click(w, x, y, flags) : 0;
  if (c != -1 && w->on_click) c |= w->on_click(w, x, y, flags, w->user_data);
  // The class is read before the handlers: they may have destroyed the widget.
  if (c >= 0 && widget_class == &button_wclass) wgt_button_click_sound();
  return c > 0 ? c : 0;
}

int wgt_send_drag(ui_widget* w, int x, int y, int flags, int dx, int dy) {
  int c = w->widget_class && w->widget_class->drag ? w->widget_class->drag(w, x, y, flags, dx, dy) : 0;
  if (c != -1 && w->on_drag) c |= w->on_drag(w, x, y, flags, dx, dy, w->user_data);
  return c > 0 ? c : 0;
}

int wgt_send_key(ui_widget* w, int x, int y, uint32_t key, uint32_t character, uint32_t modifiers) {
  auto mods = static_cast<uint16_t>(modifiers);
  int c = w->widget_class && w->widget_class->key ? w->widget_class->key(w, x, y, key, character, mods) : 0;
  if (c != -1 && w->on_key) c |= w->on_key(w, x, y, key, character, mods, w->user_data);
  return c > 0 ? c : 0;
}

// Unlike the input steps above, a negative class result is passed on unchanged.
int wgt_send_paste(ui_widget* w, const char* text) {
  if (!w->widget_class || !w->widget_class->paste) return 0;
  return w->widget_class->paste(w, text);
}

void wgt_send_draw(ui_widget* w) {
  if (w->widget_class && w->widget_class->draw) w->widget_class->draw(w);
  // The owner's drawing comes second and so lands on top of the class's.
  if (w->on_draw) w->on_draw(w, w->user_data);
}

int wgt_font_changed(ui_widget* w, int category) {
  // This filter lets a caller offer one font change to widgets of differing categories; those
  // using another font are left alone.
  if (category != w->font_category) return 0;
  int c = w->widget_class && w->widget_class->font_change ? w->widget_class->font_change(w, category) : 0;
  if (w->on_font_change) c |= w->on_font_change(w, category, w->user_data);
  return c;
}
