// The vertical scrollbar: position, step and maximum in one heap block that the shared
// destroy operation frees. Its geometry comes from c, a quarter of its width: arrows 3c tall
// at both ends and a thumb 5c tall travelling between them. Owners read the position each
// frame; clicks and drags change it. Main thread only.
#include "ui/scrollbar.h"

#include <cstdlib>

#include "core/events.h"
#include "engine/logging.h"
#include "ui/widget_gl.h"
#include "ui/windows.h"

namespace {
struct scrollbar_data {
  int position;  // 0..maximum
  int step;
  int maximum;
};

scrollbar_data* find_data(int window_id, uint32_t widget_id) {
  ui_widget* w = wgt_find(window_id, widget_id);
  if (!w || w->widget_class != &scrollbar_wclass) return nullptr;
  return static_cast<scrollbar_data*>(w->class_data);
}

void set_clamped(scrollbar_data* data, int position) {
  if (position < 0) position = 0;
  if (position > data->maximum) position = data->maximum;
  data->position = position;
}

int quarter_width(const ui_widget* w) { return static_cast<int>(w->width * 0.25f + 0.5f); }

int draw_scrollbar(ui_widget* w) {
  if (!widget_gl_ready()) return 1;
  auto* data = static_cast<scrollbar_data*>(w->class_data);
  const int c = quarter_width(w);
  const float x = w->x, y = w->y, h = w->height;
  glDisable(GL_TEXTURE_2D);
  apply_widget_colour(w);
  gl_outline(x, y, x + w->width, y + h);
  glBegin(GL_LINE_STRIP);
  glVertex2f(x + c, y + 2 * c);
  glVertex2f(x + 2 * c, y + c);
  glVertex2f(x + 3 * c, y + 2 * c);
  glEnd();
  glBegin(GL_LINE_STRIP);
  glVertex2f(x + c, y + h - 2 * c);
  glVertex2f(x + 2 * c, y + h - c);
  glVertex2f(x + 3 * c, y + h - 2 * c);
  glEnd();

  int maximum = data->maximum;
  if (maximum <= 0) {
    // Nothing to scroll: a dimmed thumb resting at the top.
    if (w->colour[0] != -1.0f) glColor3f(w->colour[0] / 3, w->colour[1] / 3, w->colour[2] / 3);
    maximum = 1;
  }
  float offset = (h - 11 * c) / maximum * data->position;
  float top = 3 * c + (offset > 0 ? offset : 0);
  float bottom = 8 * c + offset;
  if (bottom > h - 3 * c) bottom = h - 3 * c;
  if (bottom > top) {
    int half = static_cast<int>(c / 1.5f + 0.5f);
    gl_filled_rect(x + 2 * c - half, y + top, x + 2 * c + half, y + bottom);
  }
  glEnable(GL_TEXTURE_2D);
  return 1;
}

int click_scrollbar(ui_widget* w, int /*x*/, int y, int flags) {
  auto* data = static_cast<scrollbar_data*>(w->class_data);
  const int c = quarter_width(w);
  int wanted;
  if ((flags & CLICK_FLAG_WHEEL_UP) || y < 3 * c) {
    wanted = data->position - data->step;
  } else if ((flags & CLICK_FLAG_WHEEL_DOWN) || y > w->height - 3 * c) {
    wanted = data->position + data->step;
  } else {
    // The thumb's centre jumps to the pointer. A track too short to hold the thumb, or
    // nothing to scroll, leaves the position where it is instead of dividing by zero.
    float track = static_cast<float>(w->height - 11 * c);
    if (track <= 0 || data->maximum <= 0) return 1;
    wanted = static_cast<int>((y - 5 * c) / (track / data->maximum));
  }
  set_clamped(data, wanted);
  return 1;
}

int drag_scrollbar(ui_widget* w, int x, int y, int flags, int /*dx*/, int /*dy*/) {
  click_scrollbar(w, x, y, flags);
  // A window's own scrollbar is moved at once to where the window's draw will put it, so
  // that the next motion events of this frame meet it in place.
  ui_window* win = win_get(w->window_id);
  if (win && (win->flags & WF_VSCROLL) && win->scrollbar_id == static_cast<int>(w->id)) {
    auto* data = static_cast<scrollbar_data*>(w->class_data);
    int bar_y = win->scroll_top + data->position + ((win->flags & WF_CLOSE_BUTTON) ? win->box_size : 0);
    w->x = static_cast<uint16_t>(win->width - w->width);
    w->y = static_cast<uint16_t>(bar_y);
  }
  return 1;
}
}  // namespace

const ui_widget_class scrollbar_wclass = {nullptr, draw_scrollbar, click_scrollbar,  drag_scrollbar,
                                          nullptr, nullptr,        nullptr,          wclass_free_data,
                                          nullptr, nullptr,        nullptr,          nullptr};

uint32_t wgt_add_scrollbar_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                int width, int height, float text_scale, uint32_t flags, int position, int step,
                                int maximum) {
  if (!win_get(window_id)) {
    LOG_ERROR("wgt_add_scrollbar: window %d is not in use", window_id);
    return 0;
  }
  auto* data = static_cast<scrollbar_data*>(calloc(1, sizeof(scrollbar_data)));
  ORVANE_ASSERT(data != nullptr);
  data->maximum = maximum < 0 ? 0 : maximum;
  data->step = step;
  set_clamped(data, position);
  // From here the widget owns the data: wgt_add frees it should the init handler take the
  // window away.
  return wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, &scrollbar_wclass, data,
                 nullptr);
}

uint32_t wgt_add_scrollbar(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height) {
  return wgt_add_scrollbar_full(window_id, wgt_next_free_id(), on_init, x, y, width, height, 1.0f, 0, 0, 1, height);
}

int wgt_scrollbar_get_pos(int window_id, uint32_t widget_id) {
  scrollbar_data* data = find_data(window_id, widget_id);
  return data ? data->position : -1;
}

int wgt_scrollbar_set_pos(int window_id, uint32_t widget_id, int position) {
  scrollbar_data* data = find_data(window_id, widget_id);
  if (!data) return 0;
  set_clamped(data, position);
  return 1;
}

int wgt_scrollbar_set_step(int window_id, uint32_t widget_id, int step) {
  scrollbar_data* data = find_data(window_id, widget_id);
  if (!data) return 0;
  data->step = step;
  return 1;
}

int wgt_scrollbar_set_max(int window_id, uint32_t widget_id, int maximum) {
  scrollbar_data* data = find_data(window_id, widget_id);
  if (!data) return 0;
  data->maximum = maximum < 0 ? 1 : maximum;
  if (data->position > data->maximum) data->position = data->maximum;
  return 1;
}

int wgt_scrollbar_step_up(int window_id, uint32_t widget_id) {
  scrollbar_data* data = find_data(window_id, widget_id);
  if (!data) return 0;
  set_clamped(data, data->position - data->step);
  return 1;
}

int wgt_scrollbar_step_down(int window_id, uint32_t widget_id) {
  scrollbar_data* data = find_data(window_id, widget_id);
  if (!data) return 0;
  set_clamped(data, data->position + data->step);
  return 1;
}
