// The tab set. Its class data holds the row's measures and a growing array of tab records;
// the tab windows are children of the tab set's window and are destroyed with that window,
// not with the widget. The row is laid out at each draw from the first visible tag on, and
// the last tag that fitted is remembered for the clicks and keys that follow. Handlers of a
// tab window may run while a tab is closed, so the records are looked up again afterwards.
// Main thread only.
#include "ui/tab_set.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "config/string_utils.h"
#include "core/events.h"
#include "core/key_bindings.h"
#include "engine/logging.h"
#include "gfx/text.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

namespace {
struct tab_record {
  char label[TAB_LABEL_SIZE];
  int window_id;          // the tab's child window; -1 in records holding no tab
  uint16_t tag_width;     // pixels
  uint16_t fixed_width;   // 0: fitted to the label
  float label_colour[3];  // red -1: the widget colour
  uint8_t closable;       // the tag shows a close box
};

struct tabset_data {
  int tag_height;    // 2 x the line height of the widget's font at its text scale
  int arrow_size;    // edge of the two scroll arrows
  int right_margin;  // unscaled pixels kept free at the row's right end
  int count;
  int capacity;      // records allocated, at least 2
  int selected;      // -1 once the last tab is closed
  int first_visible;
  int last_visible;  // of the last frame
  tab_record* tabs;
};

constexpr int BUTTON_FLAGS = CLICK_FLAG_LEFT | CLICK_FLAG_MIDDLE | CLICK_FLAG_RIGHT;

tabset_data* data_of(ui_widget* w) {
  return w && w->widget_class == &tabset_wclass ? static_cast<tabset_data*>(w->class_data) : nullptr;
}

ui_widget* find_tabset(int window_id, uint32_t tabset_id) {
  ui_widget* w = wgt_find(window_id, tabset_id);
  return data_of(w) ? w : nullptr;
}

void clear_records(tab_record* first, int n) {
  memset(first, 0, sizeof(tab_record) * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) first[i].window_id = -1;
}

int line_height_of(int category, float scale) { return font_line_height(category, scale); }

int fitted_width(const ui_widget* w, const tabset_data* d, const tab_record& tab) {
  int label = font_text_width(reinterpret_cast<const unsigned char*>(tab.label), strlen(tab.label),
                              w->font_category, w->text_scale);
  return static_cast<int>(w->text_scale * 11 + label + (tab.closable ? d->tag_height : 0));
}

// Tag height and arrow size from the widget's font; fitted tags grow to their labels.
void measure_tags(ui_widget* w, tabset_data* d) {
  int line = line_height_of(w->font_category, w->text_scale);
  d->tag_height = 2 * line;
  d->arrow_size = line * 18 / 10;
  for (int i = 0; i < d->count; ++i) {
    tab_record& tab = d->tabs[i];
    int fitted = fitted_width(w, d, tab);
    if (tab.fixed_width < fitted) tab.tag_width = static_cast<uint16_t>(fitted);
  }
}

float window_scale(const ui_widget* w) {
  const ui_window* win = win_get(w->window_id);
  return win ? win->scale : 1.0f;
}

void hide_tab(const tabset_data* d, int index) {
  if (index >= 0 && index < d->count) win_hide(d->tabs[index].window_id);
}

// Brings the selected tag into the row: leftwards at once, rightwards by advancing the first
// visible tag until the tags up to the selected one fit.
void update_visible_range(const ui_widget* w, tabset_data* d) {
  if (d->selected < 0 || d->selected >= d->count) return;
  if (d->selected < d->first_visible) {
    d->first_visible = d->selected;
  } else if (d->selected > d->last_visible) {
    int room = w->width - d->tag_height - (d->selected != d->count - 1 ? d->tag_height : 0);
    while (d->first_visible < d->selected) {
      int sum = 0;
      for (int i = d->first_visible; i <= d->selected; ++i) sum += d->tabs[i].tag_width;
      if (sum < room) break;
      ++d->first_visible;
    }
  }
}

int close_tab(int window_id, uint32_t tabset_id, int index) {
  ui_widget* w = find_tabset(window_id, tabset_id);
  tabset_data* d = data_of(w);
  if (!d || index < 0 || index >= d->count) return -1;
  win_destroy(d->tabs[index].window_id);
  // The tab window's destroy handlers may have changed or removed the tab set.
  w = find_tabset(window_id, tabset_id);
  d = data_of(w);
  if (!d || index >= d->count) return -1;
  bool was_last = index == d->count - 1;
  memmove(&d->tabs[index], &d->tabs[index + 1], sizeof(tab_record) * static_cast<size_t>(d->count - index - 1));
  --d->count;
  clear_records(&d->tabs[d->count], 1);
  if (index < d->selected || (index == d->selected && was_last)) --d->selected;
  if (index < d->first_visible || (index == d->first_visible && was_last)) --d->first_visible;
  // With the only tab gone the row starts over at the first tag to come.
  if (d->first_visible < 0) d->first_visible = 0;
  return d->selected;
}

// --- Drawing ---

void chevron(float x0, float x1, float l) {
  // A "<" when x0 > x1, a ">" when x0 < x1, l to 3l high.
  glBegin(GL_LINE_STRIP);
  glVertex2f(x0, l);
  glVertex2f(x1, 2 * l);
  glVertex2f(x0, 3 * l);
  glEnd();
}

void draw_arrow(float left, float a, bool pointing_left) {
  float l = a / 4;
  gl_outline(left, 0, left + a, a);
  if (pointing_left) {
    chevron(left + 2 * l, left + l, l);
    chevron(left + 3 * l, left + 2 * l, l);
  } else {
    chevron(left + 2 * l, left + 3 * l, l);
    chevron(left + l, left + 2 * l, l);
  }
}

void strip(std::initializer_list<float> xy) {
  glBegin(GL_LINE_STRIP);
  for (auto it = xy.begin(); it != xy.end(); it += 2) glVertex2f(it[0], it[1]);
  glEnd();
}

void draw_tag(const ui_widget* w, const tabset_data* d, int index, float tx) {
  const tab_record& tab = d->tabs[index];
  const float T = static_cast<float>(d->tag_height), v = T / 5, tw = tab.tag_width;
  apply_widget_colour(w);
  if (index == d->selected)
    strip({tx, T, tx, v, tx + v, 0, tx + tw - v, 0, tx + tw, v, tx + tw, T});
  else if (index < d->selected)
    strip({tx, T, tx, v, tx + v, 0, tx + tw + v, 0});
  else
    strip({tx + tw, T, tx + tw, v, tx + tw - v, 0, tx - v, 0});
  if (tab.closable) {
    gl_outline(tx + v, v, tx + T - v, T - v);
    glBegin(GL_LINES);
    glVertex2f(tx + v, v);
    glVertex2f(tx + T - v, T - v);
    glVertex2f(tx + T - v, v);
    glVertex2f(tx + v, T - v);
    glEnd();
  }
  if (tab.label_colour[0] != -1.0f) glColor3fv(tab.label_colour);
  glEnable(GL_TEXTURE_2D);
  int x = static_cast<int>(tx) + static_cast<int>(w->text_scale * 11 * 0.5f) + (tab.closable ? d->tag_height : 0);
  render_text(x, d->tag_height / 2, tab.label, strlen(tab.label), w->font_category, TEXT_OPTION_SCALE,
              static_cast<double>(w->text_scale), TEXT_OPTION_VALIGN, 3, TEXT_OPTION_LIST_END);
  glDisable(GL_TEXTURE_2D);
}

// Lays the row out from the first visible tag and remembers the last one that fitted; the
// drawing itself needs a GL context, showing the selected tab's window does not.
int draw_tabset(ui_widget* w) {
  tabset_data* d = data_of(w);
  if (!d) return 1;
  const bool gl = widget_gl_ready();
  const float T = static_cast<float>(d->tag_height), v = T / 5, m = d->right_margin * window_scale(w);
  const float a = static_cast<float>(d->arrow_size), width = w->width, height = w->height;
  if (d->first_visible >= d->count) d->first_visible = d->count > 0 ? d->count - 1 : 0;

  if (gl) {
    glPushMatrix();
    glTranslatef(w->x, w->y, 0);
    glDisable(GL_TEXTURE_2D);
    apply_widget_colour(w);
    if (d->first_visible >= 1) draw_arrow(0, a, true);
  }
  float x = d->first_visible >= 1 ? T : 0;
  float selected_x = -1;
  int last_drawn = d->first_visible - 1;
  for (int i = d->first_visible; i < d->count; ++i) {
    float tw = d->tabs[i].tag_width;
    float end_limit = width - m - (i < d->count - 1 ? T : 0);
    if (i > d->first_visible && x + tw > end_limit) {
      if (gl) {
        apply_widget_colour(w);
        strip({x - 2 * v, 0, width - m - T, 0});
      }
      break;
    }
    if (gl) draw_tag(w, d, i, x);
    if (i == d->selected) selected_x = x;
    last_drawn = i;
    x += tw;
  }
  d->last_visible = last_drawn;
  if (gl) {
    apply_widget_colour(w);
    if (d->last_visible < d->count - 1) draw_arrow(width - m - a, a, false);
    if (selected_x >= 0) {
      float right = selected_x + d->tabs[d->selected].tag_width;
      strip({right, T, width, T, width, height, 0, height, 0, T, selected_x, T});
    } else {
      gl_outline(0, T, width, height);
    }
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
  }
  if (d->selected >= 0 && d->selected < d->count) win_show(d->tabs[d->selected].window_id);
  return 1;
}

// --- Input ---

int click_tabset(ui_widget* w, int x, int y, int flags) {
  tabset_data* d = data_of(w);
  if (!d || !(flags & BUTTON_FLAGS)) return 0;
  const int a = d->arrow_size, T = d->tag_height;
  const float m = d->right_margin * window_scale(w);
  if (d->first_visible > 0 && x >= 0 && x <= a && y >= 0 && y <= a) {
    --d->first_visible;
    return 1;
  }
  if (d->last_visible < d->count - 1 && x >= w->width - a - m && x <= w->width - m && y >= 0 && y <= a) {
    if (d->first_visible < d->count - 1) ++d->first_visible;
    return 1;
  }
  if (y >= T || d->count == 0 || d->last_visible < d->first_visible) return 0;

  int start = d->first_visible > 0 ? T : 0;
  int hit = -1;
  for (int i = d->first_visible; i <= d->last_visible && i < d->count; ++i) {
    if (x >= start && x < start + d->tabs[i].tag_width) {
      hit = i;
      break;
    }
    start += d->tabs[i].tag_width;
  }
  if (hit < 0) return 0;

  const float v = T / 5.0f;
  if (d->tabs[hit].closable && x > start + v && x < start + T - v && y > v && y < T - v) {
    wgt_button_click_sound();
    close_tab(w->window_id, w->id, hit);
    return 1;
  }
  if (hit != d->selected) {
    hide_tab(d, d->selected);
    d->selected = hit;
    win_show(d->tabs[hit].window_id);
    wgt_button_click_sound();
  }
  return 1;
}

int key_tabset(ui_widget* w, int /*x*/, int /*y*/, uint32_t key, uint32_t /*character*/, uint16_t modifiers) {
  tabset_data* d = data_of(w);
  if (!d || !(modifiers & KMOD_SHIFT)) return 0;
  bool next = key_binding_matches(get_key_value("#K_ROTATERIGHT"), key, modifiers) != 0;
  bool previous = !next && key_binding_matches(get_key_value("#K_ROTATELEFT"), key, modifiers) != 0;
  if (!next && !previous) return 0;
  if (d->count > 1) {
    hide_tab(d, d->selected);
    int current = d->selected < 0 ? 0 : d->selected;
    d->selected = next ? (current + 1) % d->count : (current + d->count - 1) % d->count;
  }
  update_visible_range(w, d);
  return 1;
}

int resize_tabset(ui_widget* w, int width, int height) { return wgt_tabset_resize_tabs(w, width, height); }

int destroy_tabset(ui_widget* w) {
  tabset_data* d = data_of(w);
  if (d) free(d->tabs);
  free(w->class_data);
  w->class_data = nullptr;
  return 1;
}

int font_change_tabset(ui_widget* w, int /*category*/) {
  tabset_data* d = data_of(w);
  if (!d) return 0;
  measure_tags(w, d);
  return 1;
}
}  // namespace

const ui_widget_class tabset_wclass = {nullptr,       draw_tabset,    click_tabset, nullptr,
                                       nullptr,       resize_tabset,  key_tabset,   destroy_tabset,
                                       nullptr,       font_change_tabset, nullptr,  nullptr};

int wgt_tabset_tag_height(int font_category, float scale) { return 2 * line_height_of(font_category, scale); }

uint32_t wgt_add_tabset_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y, int width,
                             int height, float text_scale, uint32_t flags, int initial_capacity, int right_margin) {
  ui_window* win = win_get(window_id);
  if (!win) {
    LOG_ERROR("wgt_add_tabset: window %d is not in use", window_id);
    return 0;
  }
  auto* d = static_cast<tabset_data*>(calloc(1, sizeof(tabset_data)));
  ORVANE_ASSERT(d != nullptr);
  int line = line_height_of(win->font_category, text_scale);
  d->tag_height = 2 * line;
  d->arrow_size = line * 18 / 10;
  d->right_margin = right_margin;
  d->capacity = initial_capacity > 0 ? initial_capacity : 2;
  if (d->capacity < 2) d->capacity = 2;
  d->tabs = static_cast<tab_record*>(malloc(sizeof(tab_record) * static_cast<size_t>(d->capacity)));
  ORVANE_ASSERT(d->tabs != nullptr);
  clear_records(d->tabs, d->capacity);
  return wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, &tabset_wclass, d, nullptr);
}

uint32_t wgt_add_tabset(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height) {
  return wgt_add_tabset_full(window_id, wgt_next_free_id(), on_init, x, y, width, height, 1.0f, 0, 2, 0);
}

int wgt_tabset_add_tab(int window_id, uint32_t tabset_id, const char* label, int tag_width, int closable,
                       uint32_t window_flags) {
  ui_widget* w = find_tabset(window_id, tabset_id);
  if (!w) return 0;
  int content_height = w->height - data_of(w)->tag_height;
  int tab_window = win_create("", window_id, 0, w->x, w->y + data_of(w)->tag_height, w->width,
                              content_height < 0 ? 0 : content_height, window_flags);
  if (tab_window < 0) return -1;
  // Creating the window ran its handlers: look the tab set up again.
  w = find_tabset(window_id, tabset_id);
  tabset_data* d = data_of(w);
  if (!d) {
    win_destroy(tab_window);
    return 0;
  }
  if (d->count == d->capacity) {
    int grown = d->capacity * 2;
    auto* tabs = static_cast<tab_record*>(realloc(d->tabs, sizeof(tab_record) * static_cast<size_t>(grown)));
    ORVANE_ASSERT(tabs != nullptr);
    clear_records(&tabs[d->capacity], grown - d->capacity);
    d->tabs = tabs;
    d->capacity = grown;
  }
  tab_record& tab = d->tabs[d->count];
  strcpy_capped(tab.label, label ? label : "", sizeof(tab.label));
  tab.window_id = tab_window;
  tab.closable = closable ? 1 : 0;
  tab.fixed_width = static_cast<uint16_t>(tag_width > 0 ? tag_width : 0);
  tab.tag_width = tag_width > 0 ? tab.fixed_width : static_cast<uint16_t>(fitted_width(w, d, tab));
  tab.label_colour[0] = tab.label_colour[1] = tab.label_colour[2] = -1.0f;
  ++d->count;
  // A set whose tabs were all closed selects the first tab that comes.
  if (d->selected < 0) d->selected = 0;
  return tab_window;
}

int wgt_tabset_get_selected(int window_id, uint32_t tabset_id) {
  tabset_data* d = data_of(find_tabset(window_id, tabset_id));
  return d ? d->selected : -1;
}

int wgt_tabset_selected_window(int window_id, uint32_t tabset_id) {
  tabset_data* d = data_of(find_tabset(window_id, tabset_id));
  if (!d || d->selected < 0 || d->selected >= d->count) return -1;
  return d->tabs[d->selected].window_id;
}

int wgt_tabset_find_window(int window_id, uint32_t tabset_id, int tab_window_id) {
  tabset_data* d = data_of(find_tabset(window_id, tabset_id));
  if (!d) return -1;
  for (int i = 0; i < d->count; ++i)
    if (d->tabs[i].window_id == tab_window_id) return i;
  return -1;
}

int wgt_tabset_select(int window_id, uint32_t tabset_id, int index) {
  ui_widget* w = find_tabset(window_id, tabset_id);
  tabset_data* d = data_of(w);
  if (!d || index < 0 || index >= d->count) return -1;
  if (index != d->selected) {
    hide_tab(d, d->selected);
    d->selected = index;
  }
  // A tag scrolled out of the row would leave the selected tab without its tag.
  update_visible_range(w, d);
  return index;
}

int wgt_tabset_close_tab(int window_id, uint32_t tabset_id, int index) { return close_tab(window_id, tabset_id, index); }

int wgt_tabset_set_tab_colour(int window_id, uint32_t tabset_id, int tab_window_id, float r, float g, float b) {
  tabset_data* d = data_of(find_tabset(window_id, tabset_id));
  int index = wgt_tabset_find_window(window_id, tabset_id, tab_window_id);
  if (!d || index < 0) return -1;
  d->tabs[index].label_colour[0] = r;
  d->tabs[index].label_colour[1] = g;
  d->tabs[index].label_colour[2] = b;
  return tab_window_id;
}

int wgt_tabset_resize_tabs(ui_widget* tabset, int width, int height) {
  tabset_data* d = data_of(tabset);
  if (!d) return 0;
  measure_tags(tabset, d);
  for (int i = 0; i < d->count; ++i) win_resize(d->tabs[i].window_id, width, height);
  return 1;
}

int wgt_tabset_move_tabs(ui_widget* tabset, int x, int y) {
  tabset_data* d = data_of(tabset);
  if (!d) return 0;
  for (int i = 0; i < d->count; ++i) win_move(d->tabs[i].window_id, tabset->window_id, 0, x, y);
  return 1;
}

int wgt_tabset_count(int window_id, uint32_t tabset_id) {
  tabset_data* d = data_of(find_tabset(window_id, tabset_id));
  return d ? d->count : -1;
}

int wgt_tabset_visible_range(int window_id, uint32_t tabset_id, int* first, int* last) {
  tabset_data* d = data_of(find_tabset(window_id, tabset_id));
  if (!d) return 0;
  if (first) *first = d->first_visible;
  if (last) *last = d->last_visible;
  return 1;
}

int wgt_tabset_tag_width(int window_id, uint32_t tabset_id, int index) {
  tabset_data* d = data_of(find_tabset(window_id, tabset_id));
  if (!d || index < 0 || index >= d->count) return -1;
  return d->tabs[index].tag_width;
}
