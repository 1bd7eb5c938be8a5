// The vertical scrollbar's state: position, step and maximum in one heap block that the
// class's destroy operation frees.
#include "ui/scrollbar.h"

#include <cstdlib>

#include "engine/logging.h"

namespace {
struct scrollbar_data {
  int position;  // 0..maximum
  int step;
  int maximum;
};

int free_class_data(ui_widget* w) {
  free(w->class_data);
  w->class_data = nullptr;
  return 1;
}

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
}  // namespace

const ui_widget_class scrollbar_wclass = {nullptr, nullptr, nullptr,         nullptr, nullptr, nullptr,
                                          nullptr, free_class_data, nullptr, nullptr, nullptr, nullptr};

uint32_t wgt_add_scrollbar_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                int width, int height, float text_scale, uint32_t flags, int position, int step,
                                int maximum) {
  auto* data = static_cast<scrollbar_data*>(calloc(1, sizeof(scrollbar_data)));
  ORVANE_ASSERT(data != nullptr);
  data->maximum = maximum < 0 ? 0 : maximum;
  data->step = step;
  set_clamped(data, position);
  uint32_t id = wgt_add(window_id, widget_id, on_init, x, y, width, height, text_scale, flags, &scrollbar_wclass,
                        data, nullptr);
  if (id == 0 && !wgt_find(window_id, widget_id)) free(data);
  return id;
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
