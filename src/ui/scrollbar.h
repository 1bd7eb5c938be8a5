// The vertical scrollbar widget class: a position between 0 and a maximum, moved in steps.
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/widgets.h"

extern const ui_widget_class scrollbar_wclass;

uint32_t wgt_add_scrollbar_full(int window_id, uint32_t widget_id, wgt_plain_handler on_init, int x, int y,
                                int width, int height, float text_scale, uint32_t flags, int position, int step,
                                int maximum);
// Next free id; position 0, step 1, maximum = the height.
uint32_t wgt_add_scrollbar(int window_id, wgt_plain_handler on_init, int x, int y, int width, int height);
// -1 when not found.
int wgt_scrollbar_get_pos(int window_id, uint32_t widget_id);
// The setters give 1, 0 when not found.
int wgt_scrollbar_set_pos(int window_id, uint32_t widget_id, int position);
int wgt_scrollbar_set_step(int window_id, uint32_t widget_id, int step);
int wgt_scrollbar_set_max(int window_id, uint32_t widget_id, int maximum);
int wgt_scrollbar_step_up(int window_id, uint32_t widget_id);
int wgt_scrollbar_step_down(int window_id, uint32_t widget_id);
