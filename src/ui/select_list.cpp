// The select list. Items keep their place as offsets from the list's top-left corner; with
// a scrollbar the first item shown is the item at the scrollbar's position and everything is
// drawn relative to that item's y, down to the last item that fits the list's height. The
// scrollbar is an ordinary widget of the same window, found again by its id each time.
// Main thread only.
#include "ui/select_list.h"

#include <cstdlib>

#include "config/string_utils.h"
#include "core/events.h"
#include "engine/logging.h"
#include "ui/basic_widgets.h"
#include "ui/scrollbar.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

namespace {
// One row of the list. The item keeps its own copy of the text, cut to the size of this array, so
// the caller's string need not outlive the call that adds it.
struct select_item {
  char text[SELECT_ITEM_TEXT_SIZE];
  uint16_t x, y;  // from the list's top-left corner
  int width;
  int height;     // (int)(scale x 30 + 0.5)
  // Not the same as the index: an empty text uses up an id without making an item. Adding "A", ""
  // and "B" leaves ids 0 and 2 at indices 0 and 1.
  int id;
};

// The list's class data. It owns the items block but not the scrollbar, which it knows only by
// widget id. The selection is held as an index, while the selection calls speak in item ids.
struct select_list_data {
  int count;
  int selected;        // index; 0 at creation
  int capacity;
  int next_item_id;    // handed out in order, from 0
  int content_bottom;  // lowest item bottom seen while a maximum height is set
  select_item* items;
  uint16_t max_height;  // 0: none
  int scrollbar;        // widget id, -1 none
  int scrollbar_width;  // (int)(20 x text scale at creation)
  int window_id;
  float fill[3];  // -1 components: the default highlight
};

constexpr float DEFAULT_FILL[3] = {0.32f, 0.23f, 0.15f};
constexpr float DEFAULT_OUTLINE[3] = {0.77f, 0.57f, 0.39f};

// Accepts null and gives null for a widget of another class, so it can be wrapped straight around
// a lookup that may fail.
select_list_data* data_of(ui_widget* w) {
  return w && w->widget_class == &select_list_wclass ? static_cast<select_list_data*>(w->class_data) : nullptr;
}

ui_widget* find_list(int window_id, uint32_t list_id) {
  ui_widget* w = wgt_find(window_id, list_id);
  return data_of(w) ? w : nullptr;
}

// Valid only while scrollbar is not -1; callers test that first.
uint32_t bar_of(const select_list_data* d) { return static_cast<uint32_t>(d->scrollbar); }

// The index of the first item shown: the scrollbar's position, 0 without one.
int first_shown(const select_list_data* d) {
  if (d->scrollbar < 0) return 0;
  int position = wgt_scrollbar_get_pos(d->window_id, bar_of(d));
  // The position reads -1 once the scrollbar widget is gone; the list then shows from its first
  // item.
  return position < 0 ? 0 : position;
}

// Whether an item is shown when the list's content starts at offset t.
bool fits(const ui_widget* w, const select_item& item, int t) { return item.y - t <= w->height - item.height; }

int draw_list(ui_widget* w) {
  select_list_data* d = data_of(w);
  if (!d || !widget_gl_ready()) return 1;
  int first = first_shown(d);
  // Covers an empty list as well as a scroll position past the last item, either of which would
  // index outside the items.
  if (first >= d->count) return 1;
  float outline[3], fill[3];
  for (int k = 0; k < 3; ++k) {
    // Each component falls back to its default separately, so a colour may be only partly set.
    outline[k] = w->colour[k] == -1.0f ? DEFAULT_OUTLINE[k] : w->colour[k];
    fill[k] = d->fill[k] == -1.0f ? DEFAULT_FILL[k] : d->fill[k];
  }
  const int t = d->items[first].y;
  for (int i = first; i < d->count; ++i) {
    const select_item& item = d->items[i];
    // Stops at the first item that does not fit, so items must be added from top to bottom; one
    // placed higher but added later would not be reached. With a list 100 tall, items 24 tall and
    // t = 48, an item at y 124 still fits (76 <= 76) and one at 125 does not.
    if (!fits(w, item, t)) break;
    draw_button_frame(item.text, w->font_category, w->x + item.x, w->y + item.y - t,
                      static_cast<int>(item.width - 30 * w->text_scale), 1, w->text_scale, outline[0], outline[1],
                      outline[2], fill[0], fill[1], fill[2], 0.5f, i == d->selected);
  }
  return 1;
}

int click_list(ui_widget* w, int x, int y, int flags) {
  select_list_data* d = data_of(w);
  if (!d) return 0;
  // The wheel moves the scrollbar by its step, one item. A wheel event without a button then
  // returns 0 below.
  if (d->scrollbar >= 0) {
    if (flags & CLICK_FLAG_WHEEL_DOWN) wgt_scrollbar_step_down(d->window_id, bar_of(d));
    if (flags & CLICK_FLAG_WHEEL_UP) wgt_scrollbar_step_up(d->window_id, bar_of(d));
  }
  if (!(flags & (CLICK_FLAG_LEFT | CLICK_FLAG_RIGHT))) return 0;
  int first = first_shown(d);
  if (first >= d->count) return 0;
  const int t = d->items[first].y;
  for (int i = first; i < d->count; ++i) {
    const select_item& item = d->items[i];
    if (!fits(w, item, t)) break;
    int top = item.y - t;
    // Both edges are excluded: an item at y 48, 24 tall, with t = 24 answers to y 25 to 47. Hits
    // use the same first item and the same stop as drawing, so only items on show can be picked.
    if (top < y && y < top + item.height && item.x < x && x < item.x + item.width) {
      d->selected = i;
      wgt_button_click_sound();
      return 1;
    }
  }
  return 0;
}

// The items block hangs from the class data, so it has to be freed first.
int destroy_list(ui_widget* w) {
  select_list_data* d = data_of(w);
  if (d) free(d->items);
  free(w->class_data);
  w->class_data = nullptr;
  return 1;
}

// The scrollbar is a widget of its own, so the list passes its new colour on.
int colour_change_list(ui_widget* w, float r, float g, float b) {
  select_list_data* d = data_of(w);
  if (d && d->scrollbar >= 0) wgt_set_colour(d->window_id, bar_of(d), r, g, b);
  return 1;
}

// With a maximum height, an item placed below it makes the list scroll: a scrollbar at the
// list's right edge takes its room from the list and from items as wide as the list.
void add_scrollbar(ui_widget* w, select_list_data* d) {
  int bar_width = d->scrollbar_width;
  uint32_t bar = wgt_add_scrollbar_full(d->window_id, wgt_next_free_id(), nullptr, w->x + w->width - bar_width, w->y,
                                        bar_width, d->max_height, 1.0f, 0, 0, 1, 0);
  // If the widget could not be added, scrollbar stays -1 and the next item placed low enough tries
  // again.
  if (!wgt_find(d->window_id, bar)) return;
  d->scrollbar = static_cast<int>(bar);
  wgt_set_colour(d->window_id, bar, w->colour[0], w->colour[1], w->colour[2]);
  // Two units are left between list and bar. A list 200 wide with a bar of 20 shrinks to 178, the
  // bar starts at 180, and items 200 wide become 178. Clearing the list gives the same 22 back.
  int new_width = w->width - (bar_width + 2);
  w->width = static_cast<uint16_t>(new_width < 0 ? 0 : new_width);
  w->height = d->max_height;
  for (int i = 0; i < d->count; ++i)
    if (d->items[i].width > w->width) d->items[i].width -= bar_width + 2;
}
}  // namespace

// The address of this table also marks a widget as a select list; data_of compares against it.
const ui_widget_class select_list_wclass = {nullptr, draw_list, click_list,   nullptr, nullptr, nullptr,
                                            nullptr, destroy_list, nullptr, nullptr, nullptr, colour_change_list};

uint32_t wgt_add_select_list_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                  int width, float text_scale, float fill_r, float fill_g, float fill_b,
                                  int max_height, int initial_capacity) {
  if (!win_get(window_id)) {
    LOG_ERROR("wgt_add_select_list: window %d is not in use", window_id);
    return 0;
  }
  auto* d = static_cast<select_list_data*>(calloc(1, sizeof(select_list_data)));
  ORVANE_ASSERT(d != nullptr);
  // Never 0, because the block grows by doubling.
  d->capacity = initial_capacity > 0 ? initial_capacity : 2;
  d->items = static_cast<select_item*>(calloc(static_cast<size_t>(d->capacity), sizeof(select_item)));
  ORVANE_ASSERT(d->items != nullptr);
  d->max_height = static_cast<uint16_t>(max_height < 0 ? 0 : max_height);
  d->scrollbar = -1;
  d->scrollbar_width = static_cast<int>(20 * text_scale);
  d->window_id = window_id;
  d->fill[0] = fill_r;
  d->fill[1] = fill_g;
  d->fill[2] = fill_b;
  // The height starts at 0 and grows as items are added. From here the widget owns the data, which
  // destroy_list frees.
  return wgt_add(window_id, widget_id, on_init, x, y, width, 0, text_scale, 0, &select_list_wclass, d, nullptr);
}

uint32_t wgt_add_select_list(int window_id, wgt_plain_handler on_init, int x, int y, int width) {
  return wgt_add_select_list_full(window_id, wgt_next_free_id(), on_init, x, y, width, 1.0f, -1.0f, -1.0f, -1.0f, 0,
                                  2);
}

// Returns the new item's index, not its id. Growing may move the items block, so no pointer to an
// item may be kept across this call.
int wgt_select_list_add_item_full(int window_id, uint32_t list_id, int x, int y, int width, const char* text,
                                  float scale, int selected) {
  ui_widget* w = find_list(window_id, list_id);
  select_list_data* d = data_of(w);
  if (!d) {
    LOG_ERROR("wgt_select_list_add_item: window %d has no select list %u", window_id, list_id);
    return -1;
  }
  // An empty text adds nothing but still takes an id, so the ids of later items keep step with the
  // caller's own numbering.
  if (!text || !*text) {
    ++d->next_item_id;
    return d->count;
  }
  int height = static_cast<int>(scale * 30 + 0.5f);
  int bottom = y + height;
  // The height follows the lowest item until a scrollbar fixes it at the maximum.
  if (w->height < bottom && (d->max_height == 0 || w->height != d->max_height))
    w->height = static_cast<uint16_t>(bottom);
  // Drawing uses one scale for the whole list, that of the item added last.
  w->text_scale = scale;
  if (d->max_height != 0 && bottom > d->content_bottom) d->content_bottom = bottom;

  if (d->count == d->capacity) {
    int grown = d->capacity * 2;
    auto* items = static_cast<select_item*>(realloc(d->items, sizeof(select_item) * static_cast<size_t>(grown)));
    ORVANE_ASSERT(items != nullptr);
    d->items = items;
    d->capacity = grown;
  }
  int index = d->count;
  select_item& item = d->items[index];
  strcpy_capped(item.text, text, sizeof(item.text));
  if (selected) d->selected = index;
  item.id = d->next_item_id++;
  item.x = static_cast<uint16_t>(x);
  item.y = static_cast<uint16_t>(y);
  // A width of 0 means as wide as the list, which is already the narrowed width once there is a
  // scrollbar.
  item.width = width != 0 ? width : w->width;
  item.height = height;
  ++d->count;

  // The item's top decides, not its bottom. With a maximum of 100, an item at y 96 adds no
  // scrollbar, while one at 120 does. The new item is already counted, so it is narrowed with the
  // rest.
  if (d->max_height != 0 && d->scrollbar < 0 && y > d->max_height) add_scrollbar(w, d);
  // The last index is the furthest position, so even the last item can be scrolled to the top.
  if (d->scrollbar >= 0) wgt_scrollbar_set_max(window_id, bar_of(d), d->count - 1);
  return index;
}

// At this scale an item is 24 tall (0.785 x 30 + 0.5, cut to a whole number).
int wgt_select_list_add_item(int window_id, uint32_t list_id, int x, int y, const char* text, int selected) {
  return wgt_select_list_add_item_full(window_id, list_id, x, y, 0, text, 0.785f, selected);
}

// Gives the item's id, or -1 when there is no such list or the selected index has no item, as in
// an empty list.
int wgt_select_list_get_selected(int window_id, uint32_t list_id) {
  select_list_data* d = data_of(find_list(window_id, list_id));
  if (!d || d->selected < 0 || d->selected >= d->count) return -1;
  return d->items[d->selected].id;
}

// Takes an id and returns it, or returns -1 and changes nothing when no item has it.
int wgt_select_list_set_selected(int window_id, uint32_t list_id, int item_id) {
  ui_widget* w = find_list(window_id, list_id);
  select_list_data* d = data_of(w);
  if (!d) return -1;
  int index = -1;
  for (int i = 0; i < d->count && index < 0; ++i)
    if (d->items[i].id == item_id) index = i;
  if (index < 0) return -1;
  d->selected = index;
  // Scrolls only when the item is out of view, and then puts it at the top. With a height of 100,
  // rows 24 tall and position 2, rows 2 to 5 are shown: choosing 4 moves nothing, choosing 6 sets
  // the position to 6.
  if (d->scrollbar >= 0) {
    int first = first_shown(d);
    if (first >= d->count) first = d->count - 1;
    if (index < first || !fits(w, d->items[index], d->items[first].y))
      wgt_scrollbar_set_pos(window_id, bar_of(d), index);
  }
  return item_id;
}

int wgt_select_list_get_scroll(int window_id, uint32_t list_id) {
  select_list_data* d = data_of(find_list(window_id, list_id));
  if (!d || d->scrollbar < 0) return -1;
  return wgt_scrollbar_get_pos(window_id, bar_of(d));
}

int wgt_select_list_set_scroll(int window_id, uint32_t list_id, int position) {
  select_list_data* d = data_of(find_list(window_id, list_id));
  if (!d || d->scrollbar < 0) return 0;
  return wgt_scrollbar_set_pos(window_id, bar_of(d), position);
}

// Lasts only until the next item is added, which sets the maximum to the last index again.
int wgt_select_list_set_scroll_max(int window_id, uint32_t list_id, int maximum) {
  select_list_data* d = data_of(find_list(window_id, list_id));
  if (!d || d->scrollbar < 0) return 0;
  return wgt_scrollbar_set_max(window_id, bar_of(d), maximum);
}

int wgt_select_list_height(int window_id, uint32_t list_id) {
  ui_widget* w = find_list(window_id, list_id);
  return w ? w->height : -1;
}

int wgt_select_list_clear(int window_id, uint32_t list_id) {
  ui_widget* w = find_list(window_id, list_id);
  select_list_data* d = data_of(w);
  if (!d) return 0;
  // The items block keeps its capacity for reuse. Ids start again from 0, so an id held from
  // before may now name a different item.
  d->count = 0;
  d->next_item_id = 0;
  if (d->scrollbar >= 0) {
    uint32_t bar = bar_of(d);
    // Forgotten before it is destroyed, so that handlers run by the destruction find a list
    // without a scrollbar.
    d->scrollbar = -1;
    wgt_destroy(window_id, bar);
    // Destroying the scrollbar ran its handlers: the list is looked up again.
    w = find_list(window_id, list_id);
    if (w) w->width = static_cast<uint16_t>(w->width + data_of(w)->scrollbar_width + 2);
  }
  return 1;
}

int wgt_select_list_scrollbar(int window_id, uint32_t list_id) {
  select_list_data* d = data_of(find_list(window_id, list_id));
  return d ? d->scrollbar : -1;
}
